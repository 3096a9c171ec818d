#pragma once

#include <QProgressDialog>
#include <QString>

#include <atomic>
#include <functional>

class QWidget;

// What the progress dialog of a long job says.
struct TProgressTexts {
    QString ObjectName; // for tests that press its cancel button
    QString Title;
    QString Label;
};

// A long job with a window-modal progress dialog (shown once the job takes a
// moment) that counts up to total and offers to cancel, while the window
// keeps painting.
class TWorkProgress {
public:
    TWorkProgress(QWidget* parent, const TProgressTexts& texts, qint64 total);

    // Between steps of work done on this thread: shows the count and runs
    // the events. False once the user has cancelled. Whatever the step works
    // on must not change while the events run.
    bool Step(qint64 done);
    // Work on a thread of its own; it reports with step(done), which answers
    // false once the user has cancelled, and then stops as soon as it can.
    // Answers what work answers. An exception of the work is raised here,
    // after its thread has ended. The work must touch only what nothing in
    // the window can change or free while the events run.
    bool OnWorker(const std::function<bool(const std::function<bool(qint64 done)>& step)>& work);
    bool Cancelled() const { return FCancelled; }

private:
    QProgressDialog FDialog;
    std::atomic<bool> FCancelled{false};
};

// A job done wholly on a worker thread (TWorkProgress::OnWorker).
bool RunWithProgress(QWidget* parent, const TProgressTexts& texts, qint64 total,
                     const std::function<bool(const std::function<bool(qint64 done)>& step)>& work);
