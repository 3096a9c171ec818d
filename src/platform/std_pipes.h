#pragma once

#include <QByteArray>
#include <QtGlobal>

// The process's standard input and output as the ends of a pipe channel to
// the program that started it. Handles are file descriptors on Linux and
// HANDLEs on Windows; they are not owned.
namespace Platform {

class PipeReader {
public:
    explicit PipeReader(qintptr handle) : FHandle(handle) {}
    static qintptr StdInHandle();

    // Bytes that can be read now without blocking; 0 when none or the check fails.
    qint64 Available() const;
    // The writing end is gone and nothing is left to read.
    bool HungUp() const;
    // Reads exactly n bytes (fewer only when the pipe fails).
    QByteArray Read(qint64 n);

private:
    qintptr FHandle;
};

class PipeWriter {
public:
    explicit PipeWriter(qintptr handle) : FHandle(handle) {}
    static qintptr StdOutHandle();

    // Writes all bytes; false when the pipe fails. A reader that went away
    // makes the write fail and never ends the program.
    bool Write(const QByteArray& bytes);

private:
    qintptr FHandle;
};

} // namespace Platform
