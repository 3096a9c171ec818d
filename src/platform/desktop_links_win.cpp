#ifdef _WIN32
#include "platform/desktop_links.h"

#include <QDir>
#include <QFileInfo>

#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <stdexcept>

#include <windows.h>

namespace Platform {

namespace {

// A plain standard error: this layer knows nothing of the program's own
// exception classes; the text reaches the error box all the same.
class EComError : public std::runtime_error {
public:
    explicit EComError(HRESULT hr)
        : std::runtime_error(
              QStringLiteral("COM 错误 0x%1").arg(quint32(hr), 8, 16, QLatin1Char('0')).toStdString()) {}
};

void check(HRESULT hr) {
    if (FAILED(hr))
        throw EComError(hr);
}

LPCWSTR wide(const QString& s) {
    return reinterpret_cast<LPCWSTR>(s.utf16());
}

// Releases a COM interface on every exit path.
template <typename T> struct ComPtr {
    T* p = nullptr;
    ~ComPtr() {
        if (p)
            p->Release();
    }
};

} // namespace

QString SpecialFolder(LinkFolder folder) {
    wchar_t buf[MAX_PATH] = {};
    const int csidl = folder == LinkFolder::Desktop ? CSIDL_DESKTOPDIRECTORY : CSIDL_STARTUP;
    if (!SHGetSpecialFolderPathW(nullptr, buf, csidl, FALSE))
        return QString();
    QString path = QDir::fromNativeSeparators(QString::fromWCharArray(buf));
    return path.endsWith('/') ? path : path + '/';
}

bool LinksNameIconFile() {
    return false;
}

QString LinkFileName(const QString& title) {
    return title + QStringLiteral(".lnk");
}

void CreateShellLink(const TShellLink& link, const QString& linkFile) {
    // The calling thread may have COM already; only a successful call here is undone.
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    struct Uninit {
        bool on;
        ~Uninit() {
            if (on)
                CoUninitialize();
        }
    } uninit{SUCCEEDED(init)};

    ComPtr<IShellLinkW> shellLink;
    check(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                           reinterpret_cast<void**>(&shellLink.p)));
    ComPtr<IPersistFile> file;
    check(shellLink.p->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file.p)));
    const QString target = QDir::toNativeSeparators(link.Target);
    check(shellLink.p->SetPath(wide(target)));
    if (!link.Arguments.isEmpty())
        check(shellLink.p->SetArguments(wide(link.Arguments)));
    if (!link.WorkingDir.isEmpty()) {
        const QString dir = QDir::toNativeSeparators(link.WorkingDir);
        check(shellLink.p->SetWorkingDirectory(wide(dir)));
    }
    if (!link.Description.isEmpty())
        check(shellLink.p->SetDescription(wide(link.Description)));
    const QString native = QDir::toNativeSeparators(linkFile);
    const QFileInfo existing(linkFile);
    if (existing.exists() && !existing.isDir())
        DeleteFileW(wide(native));
    check(file.p->Save(wide(native), FALSE));
}

// The file itself: Qt takes a .lnk for a link and asks after its target, and
// its remove() fails where the target does not resolve (seen under Wine).
bool RemoveShellLink(const QString& linkFile) {
    const QString native = QDir::toNativeSeparators(linkFile);
    return DeleteFileW(wide(native)) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

} // namespace Platform
#endif
