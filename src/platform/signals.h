#pragma once

#include <functional>

class QObject;

namespace Platform {

// Requests from outside to end the program (a logout, a shutdown, `kill`,
// the display going away) reach onQuit on the thread of context, through its
// event loop, never inside the signal itself. On Linux these are SIGTERM and
// SIGHUP; on Windows the console's close, logoff and shutdown events.
// Installing again replaces the handler; the context's destruction removes it.
//
// The end of the desktop session on Windows (a logoff or shutdown: the
// messages WM_QUERYENDSESSION and WM_ENDSESSION, which a window program gets
// instead of console events) does not wait for the event loop: Windows ends
// the process as soon as the message has been answered. onSessionEnd then
// runs at once, inside the message, on the thread of context, and must
// finish what has to be written; onQuit is not called for it. (A hidden
// top-level window of its own receives the messages, whatever Qt platform
// runs.) Linux has no such message: its logout arrives as SIGTERM or SIGHUP.
void InstallQuitRequestHandler(QObject* context, std::function<void(int signal)> onQuit,
                               std::function<void()> onSessionEnd = {});
void RemoveQuitRequestHandler();

} // namespace Platform
