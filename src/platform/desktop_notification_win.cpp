/*
 * Shows notices as balloons of a single tray icon. The first Notify creates a message-only window
 * and adds the icon, later ones only change the balloon, and the destructor removes both. FWindow
 * and FIconAdded record how far the setup got, so a notice after a failure resumes at the missing
 * step.
 */
#include "platform/desktop_notification.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>

namespace Platform {

namespace {

constexpr UINT IconID = 1;

// Copies as much of the text as the fixed field holds, always terminated.
template <size_t N> void copyField(wchar_t (&field)[N], const QString& text) {
    const std::wstring w = text.toStdWString();
    // One place is kept for the terminator: a field of 64 takes at most 63 units and the rest is
    // cut.
    const size_t n = std::min(w.size(), N - 1);
    std::copy_n(w.c_str(), n, field);
    field[n] = L'\0';
}

} // namespace

TDesktopNotifications::TDesktopNotifications() = default;

TDesktopNotifications::~TDesktopNotifications() {
    // The icon goes first, while the window that identifies it still exists.
    if (FIconAdded) {
        NOTIFYICONDATAW nid = {};
        nid.cbSize = sizeof(nid);
        nid.hWnd = static_cast<HWND>(FWindow);
        nid.uID = IconID;
        Shell_NotifyIconW(NIM_DELETE, &nid);
    }
    if (FWindow)
        DestroyWindow(static_cast<HWND>(FWindow));
}

void TDesktopNotifications::failed(const QString& reason) {
    if (OnFailure)
        OnFailure(reason);
}

void TDesktopNotifications::Notify(const QString& title, const QString& body) {
    if (!FWindow) {
        // A message-only window owns the tray icon; it is never shown.
        FWindow = CreateWindowExW(0, L"STATIC", L"Merolan", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        if (!FWindow) {
            failed(QStringLiteral("CreateWindowExW failed: %1").arg(GetLastError()));
            return;
        }
    }
    NOTIFYICONDATAW nid = {};
    nid.cbSize = sizeof(nid);
    // Window and IconID together identify the icon, so adding, changing and deleting must use the
    // same pair.
    nid.hWnd = static_cast<HWND>(FWindow);
    nid.uID = IconID;
    if (!FIconAdded) {
        nid.uFlags = NIF_ICON | NIF_TIP;
        // The program's own icon (first icon resource), else the system's warning sign.
        nid.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
        if (!nid.hIcon)
            nid.hIcon = LoadIconW(nullptr, IDI_WARNING);
        copyField(nid.szTip, QStringLiteral("Merolan"));
        if (!Shell_NotifyIconW(NIM_ADD, &nid)) {
            failed(QStringLiteral("Shell_NotifyIconW(NIM_ADD) failed"));
            return;
        }
        nid.uVersion = NOTIFYICON_VERSION_4;
        Shell_NotifyIconW(NIM_SETVERSION, &nid);
        // Set only once the add has succeeded, so that the next notice retries a failed one.
        FIconAdded = true;
    }
    // Replaces the flags of the add, so icon and tip stay untouched.
    nid.uFlags = NIF_INFO;
    nid.dwInfoFlags = NIIF_WARNING;
    copyField(nid.szInfoTitle, title);
    copyField(nid.szInfo, body);
    if (!Shell_NotifyIconW(NIM_MODIFY, &nid))
        failed(QStringLiteral("Shell_NotifyIconW(NIM_MODIFY) failed"));
}

} // namespace Platform
