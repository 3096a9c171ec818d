/*
 * Drives the child through a single QProcess, which owns the three pipes and buffers output until
 * a read call takes it. The constructor starts the child and waits for the outcome; the destructor
 * makes sure it is gone.
 */
#include "users/pipes_parent.h"

#include <QCoreApplication>
#include <QProcess>

// QProcess gives the child pipe(2) pipes: the anonymous pipes a launcher uses.
struct TPipesParent::TImpl {
    QProcess P;
};

TPipesParent::TPipesParent(const QStringList& args) : F(std::make_unique<TImpl>()) {
    F->P.start(QCoreApplication::applicationDirPath() + QStringLiteral("/pipes_child"), args);
    F->P.waitForStarted();
}

TPipesParent::~TPipesParent() {
    if (F->P.state() != QProcess::NotRunning) {
        F->P.kill();
        // Reaps the killed child before the QProcess itself is destroyed.
        F->P.waitForFinished();
    }
}

bool TPipesParent::Started() const {
    // A child that ran and already ended is also NotRunning, so only the FailedToStart error means
    // it never started.
    return F->P.state() != QProcess::NotRunning || F->P.error() != QProcess::FailedToStart;
}

QByteArray TPipesParent::ReadStdErr() {
    return F->P.readAllStandardError();
}

QByteArray TPipesParent::ReadStdOut() {
    return F->P.readAllStandardOutput();
}

bool TPipesParent::Write(const QByteArray& bytes) {
    // QProcess only queues the bytes; the wait pushes them into the pipe.
    return F->P.write(bytes) == bytes.size() && F->P.waitForBytesWritten();
}

void TPipesParent::CloseWrite() {
    F->P.closeWriteChannel();
}

// waitForFinished answers false for a child that has already ended.
bool TPipesParent::WaitFinished(int ms) {
    return F->P.state() == QProcess::NotRunning || F->P.waitForFinished(ms);
}

bool TPipesParent::Running() {
    return F->P.state() != QProcess::NotRunning;
}

int TPipesParent::ExitCode() {
    return F->P.exitCode();
}

bool TPipesParent::NormalExit() {
    return F->P.exitStatus() == QProcess::NormalExit;
}
