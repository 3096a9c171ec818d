#pragma once

#include <functional>

class QObject;

namespace Platform {

// Requests from outside to end the program (a logout, a shutdown, `kill`,
// the display going away) reach onQuit on the thread of context, through its
// event loop, never inside the signal itself. On Linux these are SIGTERM and
// SIGHUP; on Windows the console's close, logoff and shutdown events.
// Installing again replaces the handler; the context's destruction removes it.
void InstallQuitRequestHandler(QObject* context, std::function<void(int signal)> onQuit);
void RemoveQuitRequestHandler();

} // namespace Platform
