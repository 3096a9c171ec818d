// A stand-in for the program in the upgrade hand-off tests: it does exactly
// what the program does around HandleUpgradeOptions and RunUpgrade, without a
// window. Started plainly it upgrades itself from the test database through
// StartUpgrade, with the launcher channel when given --enable_pipes; after a
// finished hand-off it reports how it was started and ends.
//   MEROLAN_PROBE_REPORT   file the report is appended to
//   MEROLAN_PROBE_DB       database of the test server (MEROLAN_TEST_DB_*)
//   MEROLAN_PROBE_PUBKEY   trusted key, hexadecimal
//   MEROLAN_PROBE_AWAIT_CLOSE  set: wait (bounded) until the launcher channel has ended
//   MEROLAN_PROBE_FAIL     "<role>:<step>[:<round>]": the step fails in the process of that role
//                          ("old": the one that downloads, "handoff": the staged copy), in the
//                          given hand-off round only (default 1); every step is reported with
//                          the checksum of the program file being replaced
//   MEROLAN_PROBE_RETRY    set: a staged copy whose hand-off failed upgrades again
//   MEROLAN_PROBE_ROUNDS   number of upgrades to do one after the other (default 1)
//   MEROLAN_PROBE_HELLO    set: report "hello" and end
//   MEROLAN_PROBE_NO_UPGRADE  set: a plain start acknowledges a hand-over, reports
//                          "started: <program file>" and "bytes: <checksum of the running file>",
//                          and ends ("ended itself" when the acknowledgement came too late)
//   MEROLAN_PROBE_SWAP     file renamed over the per-user copy right after it was checked
//   MEROLAN_PROBE_ACK      a copy started by a hand-over reports "copy pid: <its id>", then: "exit"
//                          ends at once ("copy exits"), "late" acknowledges only once the installed
//                          program reports "started: " (which then may not end it), "hang" never
//                          acknowledges (a minute at most)
//   MEROLAN_PROBE_ACK_WAIT milliseconds the installed program waits for the acknowledgement
#include "base/exception.h"
#include "config/app_cfg.h"
#include "config/command_line.h"
#include "config/module_consts.h"
#include "deploy/release_signature.h"
#include "deploy/upgrade.h"
#include "platform/process.h"
#include "platform/program_paths.h"
#include "support/test_db.h"
#include "users/pipes_manager.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <memory>

namespace {
QString reportPath() {
    return qEnvironmentVariable("MEROLAN_PROBE_REPORT");
}

void report(const QString& line) {
    QFile f(reportPath());
    if (f.open(QIODevice::Append))
        f.write(line.toUtf8() + '\n');
}

int reportCount(const QString& prefix) {
    QFile f(reportPath());
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    int n = 0;
    for (const QByteArray& l : f.readAll().split('\n'))
        n += QString::fromUtf8(l).startsWith(prefix) ? 1 : 0;
    return n;
}

QString checksum(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("missing");
    return QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex());
}

// Steps are reported (with what the replaced file holds at that moment) and
// fail as MEROLAN_PROBE_FAIL asks.
void installStepHook(const QString& role, const QString& replaced, int round) {
    const QStringList fail = qEnvironmentVariable("MEROLAN_PROBE_FAIL").split(':');
    Platform::SetStepHook([=](const QString& step) {
        report(QStringLiteral("step: %1 %2 %3").arg(role, step, checksum(replaced)));
        const bool failing = fail.size() >= 2 && fail[0] == role && fail[1] == step &&
                             (fail.size() < 3 ? 1 : fail[2].toInt()) == round;
        if (failing)
            report(QStringLiteral("failing: ") + step);
        return !failing;
    });
}

void upgrade() {
    std::unique_ptr<TPipesManager> pipes;
    try {
        auto db = TestServer::FromEnvironment().Connect(qEnvironmentVariable("MEROLAN_PROBE_DB"));
        pipes = std::make_unique<TPipesManager>();
        if (qEnvironmentVariableIsSet("MEROLAN_PROBE_AWAIT_CLOSE")) {
            QDeadlineTimer deadline(20000);
            while (pipes->IsActive() && !deadline.hasExpired())
                QThread::msleep(5);
        }
        const bool viaLauncher = pipes->IsActive();
        installStepHook(QStringLiteral("old"), UpgradeTargetPath(), reportCount(QStringLiteral("handing over")) + 1);
        report(QStringLiteral("handing over"));
        StartUpgrade(db.get(), pipes.get());
        report(viaLauncher ? QStringLiteral("asked the launcher") : QStringLiteral("handed over"));
    } catch (const std::exception& e) {
        report(QStringLiteral("error box: ") + QString::fromUtf8(e.what()));
    }
    pipes.reset();
}
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("MEROLAN_PROBE_HELLO")) {
        report(QStringLiteral("hello"));
        return 0;
    }
    AdoptReleasePlace();
    const QString ack = qEnvironmentVariable("MEROLAN_PROBE_ACK");
    const bool handedTo = HasOption(QStringLiteral("handover_ack"));
    if (handedTo && !ack.isEmpty())
        report(QStringLiteral("copy pid: %1").arg(QCoreApplication::applicationPid()));
    if (handedTo && ack == QLatin1String("hang")) {
        // As a copy stuck before its main window.
        QThread::sleep(60);
        report(QStringLiteral("copy still there"));
        return 1;
    }
    if (handedTo && ack == QLatin1String("exit")) {
        // As a copy that cannot run: it ends before its start-up is done.
        report(QStringLiteral("copy exits"));
        return 1;
    }
    if (qEnvironmentVariableIsSet("MEROLAN_PROBE_ACK_WAIT"))
        SetHandOverWait(qEnvironmentVariableIntValue("MEROLAN_PROBE_ACK_WAIT"));
    // The names the program sets at start: they make its per-user folder.
    SetVendorName(VendorNameConst);
    SetApplicationName(ApplicationNameConst);
    // The late copy must live to find the refusal: as where the system
    // refuses to end it.
    if (!handedTo && ack == QLatin1String("late"))
        Platform::SetStepHook([](const QString& step) { return step != QLatin1String("end copy"); });
    const QString swap = qEnvironmentVariable("MEROLAN_PROBE_SWAP");
    if (!swap.isEmpty() && !handedTo)
        Platform::SetStepHook([swap](const QString& step) {
            if (step == QLatin1String("checked")) {
                const QString copy = GetModuleConfigDir() + QFileInfo(Platform::ProgramFilePath()).fileName();
                report(Platform::RenameOver(swap, copy) ? QStringLiteral("swapped")
                                                        : QStringLiteral("not swapped"));
            }
            return true;
        });
    // The key the program has built in.
    SetTrustedPublicKey(QByteArray::fromHex(qgetenv("MEROLAN_PROBE_PUBKEY")));
    const bool handOff = HasOption(QStringLiteral("upgrading"));
    if (handOff)
        installStepHook(QStringLiteral("handoff"), OptionValue(QStringLiteral("upgrading"), CommandLine()),
                        reportCount(QStringLiteral("handing over")));
    if (HandleUpgradeOptions([](const QString& text) { report(QStringLiteral("error box: ") + text); }))
        return 0;
    if (UpgradeSucceeded()) {
        report(QStringLiteral("success box"));
        report(QStringLiteral("running: ") + Platform::ProgramFilePath());
        for (const QString& a : CommandLine().mid(1))
            report(QStringLiteral("arg: ") + a);
        if (reportCount(QStringLiteral("success box")) < qEnvironmentVariableIntValue("MEROLAN_PROBE_ROUNDS"))
            upgrade();
        return 0;
    }
    if (handOff) {
        // The hand-off failed: the program runs on from where it is.
        report(QStringLiteral("running on: ") + Platform::ProgramFilePath());
        for (const QString& a : CommandLine().mid(1))
            report(QStringLiteral("arg on: ") + a);
        if (qEnvironmentVariableIsSet("MEROLAN_PROBE_RETRY"))
            upgrade();
        return 0;
    }
    if (qEnvironmentVariableIsSet("MEROLAN_PROBE_NO_UPGRADE")) {
        if (handedTo && ack == QLatin1String("late")) {
            QDeadlineTimer deadline(60000);
            while (reportCount(QStringLiteral("started: ")) == 0 && !deadline.hasExpired())
                QThread::msleep(20);
        }
        // The file that runs, read while the installed program still waits
        // for it (its folder goes once it has acknowledged).
        const QString bytes = checksum(Platform::ExecutableFilePath());
        // Where the program has shown its main window.
        if (!AcknowledgeHandOver()) {
            report(QStringLiteral("ended itself"));
            return 0;
        }
        report(QStringLiteral("started: ") + Platform::ProgramFilePath());
        report(QStringLiteral("bytes: ") + bytes);
        return 0;
    }
    upgrade();
    return 0;
}
