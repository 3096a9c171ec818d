/*
 * Ends worker threads in an orderly way and lets them run work on the main thread. Synchronize
 * queues the work with a HandOver, the state both threads share, and sleeps until it is done or
 * abandoned. Terminate sets the flag and abandons the pending HandOver, which wakes the sleeper.
 */
#include "users/worker_thread.h"

#include <QCoreApplication>

namespace {
constexpr uint StackSize = 4 * 1024 * 1024;
}

struct TWorkerThread::HandOver {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Done = false;
    bool Abandoned = false;
};

TWorkerThread::TWorkerThread() {
    setStackSize(StackSize);
}

TWorkerThread::~TWorkerThread() {
    // A subclass whose run() uses its own members must do this in its own destructor, as they are
    // destroyed before this one runs.
    TerminateAndWait();
}

void TWorkerThread::Terminate() {
    // Set before FPending is read, while Synchronize tests the flag under FHandOverLock before
    // publishing: either it sees the flag or this call sees its hand-over.
    FTerminated = true;
    requestInterruption();
    std::shared_ptr<HandOver> pending;
    {
        std::lock_guard<std::mutex> g(FHandOverLock);
        pending = FPending;
    }
    if (pending) {
        std::lock_guard<std::mutex> g(pending->Lock);
        pending->Abandoned = true;
        pending->Changed.notify_all();
    }
}

void TWorkerThread::TerminateAndWait() {
    Terminate();
    // A thread cannot wait for its own end.
    if (QThread::currentThread() != this)
        wait();
}

bool TWorkerThread::Synchronize(std::function<void()> fn) {
    if (QThread::currentThread() == FMainThreadContext.thread()) {
        fn();
        return true;
    }
    auto h = std::make_shared<HandOver>();
    {
        std::lock_guard<std::mutex> g(FHandOverLock);
        if (FTerminated)
            return false;
        FPending = h;
    }
    // Dropped by Qt when the context goes with this object before it ran.
    QMetaObject::invokeMethod(
        &FMainThreadContext,
        [h, fn = std::move(fn)] {
            {
                std::lock_guard<std::mutex> g(h->Lock);
                if (h->Abandoned)
                    return;
            }
            // Run without the lock, so fn may itself call Terminate(), which takes it.
            fn();
            std::lock_guard<std::mutex> g(h->Lock);
            h->Done = true;
            h->Changed.notify_all();
        },
        Qt::QueuedConnection);
    bool done;
    {
        std::unique_lock<std::mutex> g(h->Lock);
        h->Changed.wait(g, [&] { return h->Done || h->Abandoned; });
        done = h->Done;
        // The main thread must not start fn once this thread has given up on it.
        h->Abandoned = !done;
    }
    std::lock_guard<std::mutex> g(FHandOverLock);
    FPending.reset();
    return done;
}
