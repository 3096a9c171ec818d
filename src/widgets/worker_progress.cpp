/*
 * Runs a long job behind a progress dialog that can cancel it. In OnWorker the job's thread leaves
 * its count in an atomic, which a timer on the calling thread copies into the dialog. The thread
 * is joined before the job's result or exception is read.
 */
#include "widgets/worker_progress.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <exception>
#include <thread>

TWorkProgress::TWorkProgress(QWidget* parent, const TProgressTexts& texts, qint64 total)
    : FDialog(texts.Label, QStringLiteral("取消"), 0, int(total), parent) {
    FDialog.setObjectName(texts.ObjectName);
    FDialog.setWindowTitle(texts.Title);
    FDialog.setWindowModality(Qt::WindowModal);
    FDialog.setMinimumDuration(300);
    // Otherwise the dialog would reset and close itself as soon as the count reached total, with
    // the job perhaps still running.
    FDialog.setAutoReset(false);
    FDialog.setAutoClose(false);
    FDialog.setValue(0);
    QObject::connect(&FDialog, &QProgressDialog::canceled, &FDialog, [this] { FCancelled = true; });
}

bool TWorkProgress::Step(qint64 done) {
    FDialog.setValue(int(done));
    QCoreApplication::processEvents();
    return !FCancelled;
}

bool TWorkProgress::OnWorker(const std::function<bool(const std::function<bool(qint64 done)>& step)>& work) {
    std::atomic<qint64> done{FDialog.value()};
    std::atomic<bool> finished{false};
    std::exception_ptr failure;
    bool result = false;
    QEventLoop loop;
    std::thread worker([&] {
        try {
            result = work([&](qint64 n) {
                done = n;
                return !FCancelled;
            });
        } catch (...) {
            failure = std::current_exception();
        }
        finished = true;
        // Queued, so the quit runs on the thread that owns the loop, and one posted just before
        // exec() starts still ends it.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // Whatever ends the wait (the worker, a quit request ending every loop,
    // an exception), the worker is stopped and joined before its results are
    // read or what it reads let go.
    const auto stop = [&] {
        // Only an unfinished worker is told to cancel, so a job that ran to its end is not marked
        // as cancelled here.
        if (!finished)
            FCancelled = true;
        if (worker.joinable())
            worker.join();
    };
    struct Join {
        const decltype(stop)& Stop;
        ~Join() { Stop(); }
    } join{stop};
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &FDialog, [&] { FDialog.setValue(int(done.load())); });
    tick.start(100);
    if (!finished)
        loop.exec();
    tick.stop();
    stop();
    FDialog.setValue(int(done.load()));
    if (failure)
        std::rethrow_exception(failure);
    return result;
}

bool RunWithProgress(QWidget* parent, const TProgressTexts& texts, qint64 total,
                     const std::function<bool(const std::function<bool(qint64 done)>& step)>& work) {
    TWorkProgress progress(parent, texts, total);
    return progress.OnWorker(work);
}
