#include "platform/signals.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <windows.h>

namespace Platform {

namespace {

QPointer<QObject> g_context;
std::function<void(int)> g_onQuit;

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

} // namespace

void InstallQuitRequestHandler(QObject* context, std::function<void(int)> onQuit) {
    RemoveQuitRequestHandler();
    g_context = context;
    g_onQuit = std::move(onQuit);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

void RemoveQuitRequestHandler() {
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    g_context = nullptr;
    g_onQuit = nullptr;
}

} // namespace Platform
