/*
 * Polls the launcher's pipe on a worker thread and passes each text to the main thread's handler,
 * while other threads may write back. FLock covers both pipes and the filling of FMessage. The
 * thread ends on the closing message, on a hang-up or when told to from outside.
 */
#include "users/pipes_manager.h"

#include "base/format.h"
#include "config/log.h"
#include "config/command_line.h"

namespace {
const QString ClosedMessage = QStringLiteral("Pipes Closed");
}

TPipesManager::TPipesManager()
    : TPipesManager(Platform::PipeReader::StdInHandle(), Platform::PipeWriter::StdOutHandle(),
                    HasOption(QStringLiteral("enable_pipes"))) {}

TPipesManager::TPipesManager(qintptr inHandle, qintptr outHandle, bool enabled)
    : FInPipe(std::make_unique<Platform::PipeReader>(inHandle)),
      FOutPipe(std::make_unique<Platform::PipeWriter>(outHandle)) {
    // Told to end before it starts, run() leaves its loop at the first test; IsActive() is then
    // false although PipesClosed() is false too.
    if (!enabled)
        Terminate(); // the thread then ends without reading
    start();
}

TPipesManager::~TPipesManager() {
    // Must happen here, not just in the base destructor: run() uses the pipes and FMessage, which
    // are gone by then.
    TerminateAndWait();
}

void TPipesManager::WriteMessage(const QString& text) {
    std::lock_guard<std::mutex> g(FLock);
    FOutPipe->Write(text.toUtf8()); // failures are not reported
}

void TPipesManager::SendFmt(const QString& format, const QString& arg) {
    WriteMessage(Fmt(format, arg));
}

bool TPipesManager::ReadMessage(QString& text) {
    text.clear();
    const qint64 n = FInPipe->Available();
    if (n == 0)
        return false;
    text = QString::fromUtf8(FInPipe->Read(n));
    return true;
}

void TPipesManager::run() {
    while (!Terminated()) {
        bool hungUp = false;
        {
            std::lock_guard<std::mutex> g(FLock);
            FMessage.clear();
            // The hang-up is looked for only when nothing is waiting, so text sent just before it
            // is still delivered.
            if (!ReadMessage(FMessage))
                hungUp = FInPipe->HungUp();
        }
        if (hungUp) {
            // The launcher went away without saying so: the channel is closed
            // all the same, so nothing is written into a dead pipe later.
            LogInfo(QStringLiteral("Launcher pipe hung up; channel closed"));
            FPipesClosed = true;
            Terminate();
        } else if (!FMessage.isEmpty()) {
            if (FMessage == ClosedMessage) {
                FPipesClosed = true;
                Terminate();
            } else {
                // FLock is released by now: a handler that answers with WriteMessage takes it on
                // the main thread, while this thread waits for the handler.
                Synchronize([this] { DoMessage(); });
            }
        }
        msleep(1);
    }
}

void TPipesManager::DoMessage() {
    if (FOnMessage)
        FOnMessage(FMessage);
}
