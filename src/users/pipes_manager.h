#pragma once

#include "platform/std_pipes.h"
#include "users/worker_thread.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>

// The channel to the family's launcher over standard input and output,
// active only when the launcher passed --enable_pipes. The thread reads
// everything available at one poll as one message and hands it to the main
// thread; "Pipes Closed", or the launcher's end hanging up, ends it.
// Start-up makes the program's one channel and hands it on in the module
// context; its destruction tells the thread to end and waits for it.
class TPipesManager : public TWorkerThread {
public:
    using MessageHandler = std::function<void(const QString& text)>;

    // On the process's standard input and output; active with --enable_pipes.
    TPipesManager();
    // On the given pipe handles (not owned).
    TPipesManager(qintptr inHandle, qintptr outHandle, bool enabled);
    ~TPipesManager() override;

    // True while the thread has not been told to end.
    bool IsActive() const { return !Terminated(); }
    // True after "Pipes Closed" arrived or the launcher hung up.
    bool PipesClosed() const { return FPipesClosed.load(); }
    void WriteMessage(const QString& text);
    void SendFmt(const QString& format, const QString& arg);

    // Set by the main window at its creation and cleared at its destruction;
    // called on the main thread only.
    void SetOnMessage(MessageHandler handler) { FOnMessage = std::move(handler); }
    bool HasOnMessage() const { return bool(FOnMessage); }

protected:
    void run() override;

private:
    bool ReadMessage(QString& text);
    void DoMessage();

    std::unique_ptr<Platform::PipeReader> FInPipe;
    std::unique_ptr<Platform::PipeWriter> FOutPipe;
    std::mutex FLock;
    QString FMessage;
    MessageHandler FOnMessage;
    std::atomic<bool> FPipesClosed{false};
};
