/*
 * Keeps a log in one Win32 handle that Open obtains, Write appends through and Close gives back; a
 * null handle means closed throughout.
 */
#include "platform/log_file.h"

#include <QDir>

#include <windows.h>

namespace Platform {

namespace {
// Call it right after the failure: another API call may overwrite the code GetLastError returns.
QString lastErrorText() {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, GetLastError(), 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    const QString s = n ? QString::fromWCharArray(text, int(n)).trimmed() : QString();
    // Still null when formatting failed, which LocalFree accepts.
    LocalFree(text);
    return s;
}
} // namespace

bool TLogFile::Open(const QString& path) {
    Close();
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    // Others may read while the run lasts, but not write.
    HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    // A log another process holds for writing fails here with a sharing violation, before
    // CREATE_ALWAYS can empty it.
    if (h == INVALID_HANDLE_VALUE) {
        FErrorText = lastErrorText();
        return false;
    }
    FHandle = h;
    FErrorText.clear();
    return true;
}

bool TLogFile::IsOpen() const {
    return FHandle != nullptr;
}

void TLogFile::Write(const QByteArray& bytes) {
    if (!FHandle)
        return;
    DWORD written = 0;
    SetFilePointer(FHandle, 0, nullptr, FILE_END);
    WriteFile(FHandle, bytes.constData(), DWORD(bytes.size()), &written, nullptr);
}

void TLogFile::Close() {
    if (FHandle)
        CloseHandle(FHandle);
    // Makes a repeated Close, such as the destructor's, do nothing.
    FHandle = nullptr;
}

} // namespace Platform
