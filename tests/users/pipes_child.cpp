// A stand-in for the module as the launcher sees it: the one TPipesManager on
// this process's standard input and output. It reports on standard error:
//   active <0|1>            at start
//   message <hex>           each text handed to the main thread
//   sent <stdout broken>    (--break-stdout: standard output is a pipe nobody reads)
//      after "send" made it call SendFmt(--send-format, --send-arg)
//   ended closed=<0|1> active=<0|1>, then leftover <hex> (the rest of standard input up to its end)
#include "config/command_line.h"
#include "platform/std_pipes.h"
#include "users/pipes_child_stdout.h"
#include "users/pipes_manager.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {
void report(const QString& line) {
    fprintf(stderr, "%s\n", line.toUtf8().constData());
    fflush(stderr);
}
QString option(const QString& name) {
    for (const QString& a : QCoreApplication::arguments())
        if (a.startsWith("--" + name + "="))
            return a.mid(name.size() + 3);
    return QString();
}
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (QCoreApplication::arguments().contains(QStringLiteral("--break-stdout"))) {
        // Standard output becomes a pipe whose reading end is gone, as when the launcher quit reading.
        if (!BreakStdout())
            return 2;
    }
    // As start-up makes it: on standard input and output, active with --enable_pipes.
    auto pipes = std::make_unique<TPipesManager>();
    TPipesManager* const channel = pipes.get();
    report(QStringLiteral("active %1").arg(channel->IsActive()));
    channel->SetOnMessage([channel](const QString& text) {
        report("message " + QString::fromLatin1(text.toUtf8().toHex()));
        if (text == QLatin1String("send")) {
            const bool broken = StdoutBroken();
            channel->SendFmt(option("send-format"), option("send-arg"));
            report(QStringLiteral("sent %1").arg(broken));
        }
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!channel->isFinished())
            return;
        poll.stop();
        report(QStringLiteral("ended closed=%1 active=%2")
                   .arg(channel->PipesClosed())
                   .arg(channel->IsActive()));
        QByteArray rest;
        Platform::PipeReader in(Platform::PipeReader::StdInHandle());
        for (;;) {
            const qint64 n = in.Available();
            if (n > 0)
                rest += in.Read(n);
            else if (in.HungUp())
                break;
            else
                QThread::msleep(5);
        }
        report("leftover " + QString::fromLatin1(rest.toHex()));
        pipes.reset();
        app.quit();
    });
    poll.start(10);
    return app.exec();
}
