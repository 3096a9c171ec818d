// A stand-in for the program in the upgrade hand-off tests: it does exactly
// what the program does around HandleUpgradeOptions and RunUpgrade, without a
// window. Started plainly it upgrades itself from the test database through
// StartUpgrade, with the launcher channel when given --enable_pipes; started
// with --upgraded it reports how it was started and ends.
//   MEROLAN_PROBE_REPORT   file the report is appended to
//   MEROLAN_PROBE_DB       database of the test server (MEROLAN_TEST_DB_*)
//   MEROLAN_PROBE_PUBKEY   trusted key, hexadecimal
//   MEROLAN_PROBE_AWAIT_CLOSE  set: wait (bounded) until the launcher channel has ended
#include "config/command_line.h"
#include "config/exception.h"
#include "deploy/release_signature.h"
#include "deploy/upgrade.h"
#include "platform/program_paths.h"
#include "support/test_db.h"
#include "users/pipes_manager.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

namespace {
void report(const QString& line) {
    QFile f(qEnvironmentVariable("MEROLAN_PROBE_REPORT"));
    if (f.open(QIODevice::Append))
        f.write(line.toUtf8() + '\n');
}
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (HandleUpgradeOptions([](const QString& text) { report(QStringLiteral("error box: ") + text); }))
        return 0;
    if (HasOption(QStringLiteral("upgraded"))) {
        report(QStringLiteral("running: ") + Platform::ProgramFilePath());
        for (const QString& a : CommandLine().mid(1))
            report(QStringLiteral("arg: ") + a);
        return 0;
    }
    try {
        SetTrustedPublicKey(QByteArray::fromHex(qgetenv("MEROLAN_PROBE_PUBKEY")));
        auto db = TestServer::FromEnvironment().Connect(qEnvironmentVariable("MEROLAN_PROBE_DB"));
        CreatePipesManager();
        if (qEnvironmentVariableIsSet("MEROLAN_PROBE_AWAIT_CLOSE")) {
            QDeadlineTimer deadline(20000);
            while (PipesManager->IsActive() && !deadline.hasExpired())
                QThread::msleep(5);
        }
        const bool viaLauncher = PipesManager->IsActive();
        StartUpgrade(db.get());
        report(viaLauncher ? QStringLiteral("asked the launcher") : QStringLiteral("handed over"));
    } catch (const std::exception& e) {
        report(QStringLiteral("error box: ") + QString::fromUtf8(e.what()));
    }
    FreePipesManager();
    return 0;
}
