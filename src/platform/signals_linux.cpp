/*
 * Turns SIGTERM and SIGHUP into an ordinary callback on the event loop. The signal handler writes
 * the signal's number into a pipe as one byte, and a notifier owned by the context reads it and
 * calls the stored function. Pipe, notifier and function are process-wide, so one installation
 * exists at a time.
 */
#include "platform/signals.h"

#include <QObject>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace Platform {

namespace {

// The self-pipe: the handler may only write a byte; the event loop reads it.
int g_pipe[2] = {-1, -1};
QPointer<QSocketNotifier> g_notifier;
std::function<void(int)> g_onQuit;
constexpr int QuitSignals[] = {SIGTERM, SIGHUP};

void onSignal(int sig) {
    // write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const unsigned char b = static_cast<unsigned char>(sig);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &b, 1);
    errno = saved;
}

void restoreDefaults() {
    for (int sig : QuitSignals) {
        struct sigaction sa {};
        sa.sa_handler = SIG_DFL;
        sigemptyset(&sa.sa_mask);
        ::sigaction(sig, &sa, nullptr);
    }
}

} // namespace

void InstallQuitRequestHandler(QObject* context, std::function<void(int)> onQuit, std::function<void()>) {
    RemoveQuitRequestHandler();
    // Non-blocking at both ends: the handler cannot hang on a full pipe, and the read loop below
    // stops once the pipe is empty.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return; // the default action (ending at once) stays
    }
    g_onQuit = std::move(onQuit);
    g_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, context);
    QObject::connect(g_notifier, &QSocketNotifier::activated, g_notifier, [] {
        unsigned char b = 0;
        // Signals waiting together give one call with the last number: bytes 15 and 1 lead to
        // g_onQuit(1).
        int last = 0;
        while (::read(g_pipe[0], &b, 1) == 1)
            last = b;
        if (last && g_onQuit)
            g_onQuit(last);
    });
    QObject::connect(g_notifier, &QObject::destroyed, [] {
        // The context went first: back to the default action.
        restoreDefaults();
        g_onQuit = nullptr;
    });
    for (int sig : QuitSignals) {
        struct sigaction sa {};
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        ::sigaction(sig, &sa, nullptr);
    }
}

void RemoveQuitRequestHandler() {
    // Comes first, so that onSignal no longer runs when the descriptors are closed below.
    restoreDefaults();
    delete g_notifier.data();
    g_onQuit = nullptr;
    for (int& fd : g_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

} // namespace Platform
