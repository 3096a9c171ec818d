#pragma once

#include <QByteArray>
#include <QString>

namespace Platform {

// A log file held by one process: opened empty, other processes may read it
// but not write it, each Write goes to its end at once.
class TLogFile {
public:
    TLogFile() = default;
    ~TLogFile() { Close(); }
    TLogFile(const TLogFile&) = delete;
    TLogFile& operator=(const TLogFile&) = delete;

    // Creates the file or empties it once it is held; false with ErrorText
    // (the system's reason) when it cannot be created or is held elsewhere.
    bool Open(const QString& path);
    bool IsOpen() const;
    // One write of the bytes; a failure loses them silently.
    void Write(const QByteArray& bytes);
    void Close();
    const QString& ErrorText() const { return FErrorText; }

private:
    QString FErrorText;
#ifdef _WIN32
    void* FHandle = nullptr;
#else
    int FFd = -1;
#endif
};

} // namespace Platform
