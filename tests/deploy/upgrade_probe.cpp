// A stand-in for the program in the upgrade hand-off tests: it does exactly
// what the program does around HandleUpgradeOptions and RunUpgrade, without a
// window. Started plainly it upgrades itself from the test database; started
// with --upgraded it reports how it was started and ends.
//   MEROLAN_PROBE_REPORT   file the report is appended to
//   MEROLAN_PROBE_DB       database of the test server (MEROLAN_TEST_DB_*)
//   MEROLAN_PROBE_PUBKEY   trusted key, hexadecimal
#include "config/exception.h"
#include "deploy/release_signature.h"
#include "deploy/upgrade.h"
#include "platform/program_paths.h"
#include "config/command_line.h"
#include "support/test_db.h"

#include <QCoreApplication>
#include <QFile>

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
        RunUpgrade(db.get());
        report(QStringLiteral("handed over"));
    } catch (const std::exception& e) {
        report(QStringLiteral("error box: ") + QString::fromUtf8(e.what()));
    }
    return 0;
}
