#pragma once

#include <QObject>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// A thread object of the program's own: created on the main thread, it runs
// until told to end and hands work to the main thread, waiting until the
// main thread has run it. Telling it to end also wakes a hand-over that the
// main thread has not run yet, so ending never waits on a busy main thread.
class TWorkerThread : public QThread {
public:
    TWorkerThread();
    ~TWorkerThread() override;

    // Tells the thread to end (it ends after its current pass).
    void Terminate();
    bool Terminated() const { return FTerminated.load(); }
    // Tells the thread to end and waits until it has.
    void TerminateAndWait();

protected:
    // Runs fn on the main thread and waits for it; false when the thread was
    // told to end before the main thread got to it (fn then never runs).
    bool Synchronize(std::function<void()> fn);

private:
    struct HandOver;
    QObject FMainThreadContext; // lives on the creating (main) thread
    std::atomic<bool> FTerminated{false};
    std::mutex FHandOverLock;
    std::shared_ptr<HandOver> FPending;
};
