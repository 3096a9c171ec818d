#include "platform/signals.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <windows.h>

namespace Platform {

namespace {

QPointer<QObject> g_context;
std::function<void(int)> g_onQuit;
std::function<void()> g_onSessionEnd;
HWND g_sessionWindow = nullptr;
const wchar_t SessionWindowClass[] = L"MerolanSessionEnd";

// Runs on a thread of the system's: hand the request to the context's
// thread and let the program end there, the normal way.
BOOL WINAPI onConsoleEvent(DWORD kind) {
    switch (kind) {
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        break;
    default:
        return FALSE;
    }
    QObject* context = g_context.data();
    if (!context)
        return FALSE;
    const int code = int(kind);
    QMetaObject::invokeMethod(
        context,
        [code] {
            if (g_onQuit)
                g_onQuit(code);
        },
        Qt::QueuedConnection);
    return TRUE;
}

// The session's end comes to every top-level window, hidden ones included,
// through the thread's message loop (Qt's event dispatcher pumps it).
LRESULT CALLBACK sessionWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        // wParam false: another program refused, the session goes on.
        if (wParam && g_onSessionEnd) {
            const std::function<void()> onEnd = std::move(g_onSessionEnd);
            g_onSessionEnd = nullptr;
            onEnd();
        }
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

void createSessionWindow() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = sessionWindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = SessionWindowClass;
    RegisterClassW(&wc); // fails harmlessly when registered before
    // Not a message-only window: those get no broadcast of the session's end.
    g_sessionWindow = CreateWindowExW(0, SessionWindowClass, L"Merolan", WS_OVERLAPPED, 0, 0, 0, 0, nullptr,
                                      nullptr, instance, nullptr);
}

} // namespace

void InstallQuitRequestHandler(QObject* context, std::function<void(int)> onQuit,
                               std::function<void()> onSessionEnd) {
    RemoveQuitRequestHandler();
    g_context = context;
    g_onQuit = std::move(onQuit);
    g_onSessionEnd = std::move(onSessionEnd);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    if (g_onSessionEnd)
        createSessionWindow();
}

void RemoveQuitRequestHandler() {
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    if (g_sessionWindow) {
        DestroyWindow(g_sessionWindow);
        g_sessionWindow = nullptr;
    }
    g_context = nullptr;
    g_onQuit = nullptr;
    g_onSessionEnd = nullptr;
}

} // namespace Platform
