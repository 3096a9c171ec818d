/*
 * Serves the standard handles as pipe ends through Win32 calls, peeking to learn without waiting
 * what can be read, and looping over reads and writes until the requested bytes are through or a
 * call fails.
 */
#ifdef _WIN32
#include "platform/std_pipes.h"

#include <windows.h>

namespace Platform {

qintptr PipeReader::StdInHandle() {
    return qintptr(GetStdHandle(STD_INPUT_HANDLE));
}

qint64 PipeReader::Available() const {
    DWORD avail = 0;
    // Peeking without a buffer takes nothing out of the pipe and only fills in the byte count.
    if (!PeekNamedPipe(HANDLE(FHandle), nullptr, 0, nullptr, &avail, nullptr))
        return 0;
    return qint64(avail);
}

bool PipeReader::HungUp() const {
    DWORD avail = 0;
    if (PeekNamedPipe(HANDLE(FHandle), nullptr, 0, nullptr, &avail, nullptr))
        return false;
    // Unread data is still returned after the writer closed; only an empty
    // pipe without a writer reports the broken pipe.
    return GetLastError() == ERROR_BROKEN_PIPE;
}

QByteArray PipeReader::Read(qint64 n) {
    QByteArray buf(n, Qt::Uninitialized);
    qint64 got = 0;
    // One ReadFile may bring less than asked: with n = 10 and a first read of 4, the next asks for
    // 6 at offset 4.
    while (got < n) {
        DWORD r = 0;
        if (!ReadFile(HANDLE(FHandle), buf.data() + got, DWORD(n - got), &r, nullptr) || r == 0)
            break;
        got += r;
    }
    buf.truncate(got);
    return buf;
}

qintptr PipeWriter::StdOutHandle() {
    return qintptr(GetStdHandle(STD_OUTPUT_HANDLE));
}

bool PipeWriter::Write(const QByteArray& bytes) {
    qint64 done = 0;
    while (done < bytes.size()) {
        DWORD w = 0;
        if (!WriteFile(HANDLE(FHandle), bytes.constData() + done, DWORD(bytes.size() - done), &w, nullptr) ||
            w == 0)
            return false;
        done += w;
    }
    return true;
}

} // namespace Platform
#endif
