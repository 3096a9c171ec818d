#include "config/module_consts.h"
#include "db/trans_query.h"
#include "deploy/release_signature.h"
#include "deploy/upgrade.h"
#include "support/test_db.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <functional>

namespace {
const QString DbName = QStringLiteral("merolan_t_handoff");

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
bool writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}
} // namespace

// The whole hand-off with real processes: the old program downloads the
// release and starts it with --upgrading, which replaces the old file and
// starts it with --upgraded, which deletes the downloaded copy.
class tst_upgrade_handoff : public QObject {
    Q_OBJECT
    TestServer FServer = TestServer::FromEnvironment();
    std::unique_ptr<TSQLConnection> FDb;
    ReleaseSignature::TKeyPair FKeys = ReleaseSignature::GenerateKeyPair();
    QByteArray FProbe; // the probe program, unsigned

    void storeRelease(const QByteArray& program) {
        TSQLTransaction t(FDb.get());
        StoreReleaseStream(FDb.get(), &t, PackBytes(program));
        t.Commit();
    }

    struct Run {
        QTemporaryDir Dir;
        QString Old, Temp, Report;
        QStringList lines() const {
            return QString::fromUtf8(readAll(Report)).split('\n', Qt::SkipEmptyParts);
        }
    };

    // Starts the old program and waits (bounded) until the report holds a last
    // line. launcher, when given, plays the launcher's end of the channel:
    // it may write to the program's standard input after the start; the
    // program's standard output is collected into launcherGot.
    bool start(Run& run, const QByteArray& oldProgram, const QStringList& args, const QString& lastPrefix,
               const std::function<void(QProcess&)>& launcher = {}, QByteArray* launcherGot = nullptr,
               bool awaitClose = false) {
        run.Old = run.Dir.filePath(QStringLiteral("app dir/merolan"));
        run.Temp = run.Dir.filePath(QStringLiteral("tmp"));
        run.Report = run.Dir.filePath(QStringLiteral("report.txt"));
        QDir().mkpath(run.Dir.filePath(QStringLiteral("app dir")));
        QDir().mkpath(run.Temp);
        if (!writeFile(run.Old, oldProgram))
            return false;
        // Installed for a group: everyone may read and run it.
        QFile::setPermissions(run.Old, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                           QFile::ExeOther);
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("TEMP"));
        env.remove(QStringLiteral("TMP"));
        env.insert(QStringLiteral("TMPDIR"), run.Temp);
        env.insert(QStringLiteral("MEROLAN_PROBE_REPORT"), run.Report);
        env.insert(QStringLiteral("MEROLAN_PROBE_DB"), DbName);
        env.insert(QStringLiteral("MEROLAN_PROBE_PUBKEY"), QString::fromLatin1(FKeys.Public.toHex()));
        if (awaitClose)
            env.insert(QStringLiteral("MEROLAN_PROBE_AWAIT_CLOSE"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        p.start(run.Old, args);
        if (launcher && p.waitForStarted())
            launcher(p);
        if (!p.waitForFinished(60000))
            return false;
        if (launcherGot)
            *launcherGot = p.readAllStandardOutput();
        // The later steps run detached; wait for their report.
        QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired()) {
            const QStringList l = run.lines();
            if (!l.isEmpty() &&
                std::any_of(l.begin(), l.end(), [&](const QString& s) { return s.startsWith(lastPrefix); }))
                return true;
            QThread::msleep(50);
        }
        return false;
    }

private slots:
    void initTestCase() {
        REQUIRE_TEST_SERVER(FServer);
        FServer.CreateAppDatabase(DbName);
        FDb = FServer.Connect(DbName);
        FProbe = readAll(QStringLiteral(MEROLAN_UPGRADE_PROBE));
        QVERIFY(!FProbe.isEmpty());
    }

    void handOff() {
        const QByteArray release = ReleaseSignature::Sign(FProbe, FKeys.Secret);
        storeRelease(release);
        Run run;
        const QStringList own{QStringLiteral("--admin"), QStringLiteral("--note=a b \"c\""),
                              QStringLiteral("x--upgrading-y")};
        QVERIFY(start(run, FProbe, own, QStringLiteral("arg: --note")));
        const QStringList lines = run.lines();
        // The final process runs at the old place with --upgraded first and
        // the own options, except the one containing "--upgrading".
        QCOMPARE(lines.value(0), QStringLiteral("handed over"));
        QCOMPARE(lines.value(1), QStringLiteral("running: ") + run.Old);
        QVERIFY2(lines.value(2).startsWith(QStringLiteral("arg: --upgraded=\"") + run.Temp + '/'),
                 qPrintable(lines.value(2)));
        QCOMPARE(lines.mid(3),
                 (QStringList{QStringLiteral("arg: --admin"), QStringLiteral("arg: --note=a b \"c\"")}));
        // The old file is the release now, runnable; the download and its
        // private folder are gone.
        QCOMPARE(readAll(run.Old), release);
        // Runnable by everyone who could run the old program.
        const QFileDevice::Permissions rights = QFile::permissions(run.Old);
        QVERIFY((rights & QFile::ExeOwner) && (rights & QFile::ExeGroup) && (rights & QFile::ExeOther));
        QDeadlineTimer deadline(10000);
        while (!QDir(run.Temp).isEmpty() && !deadline.hasExpired())
            QThread::msleep(50);
        QCOMPARE(QDir(run.Temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
        QVERIFY(!QFile::exists(run.Old + QStringLiteral(".upgrading")));
    }

    // StartUpgrade under the launcher: while the channel is active only
    // "Upgrade" goes to the launcher, and nothing is downloaded or started;
    // once the channel has ended (or without it) the module upgrades itself.
    void startUpgradeLauncher_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("toLauncher"); // written to the program's standard input; "EOF" closes it
        QTest::addColumn<bool>("viaLauncher");
        QTest::newRow("channel active") << QStringList{QStringLiteral("--enable_pipes")} << QString() << true;
        QTest::newRow("no channel") << QStringList{} << QString() << false;
        QTest::newRow("channel ended by Pipes Closed")
            << QStringList{QStringLiteral("--enable_pipes")} << QStringLiteral("Pipes Closed") << false;
        QTest::newRow("launcher hung up")
            << QStringList{QStringLiteral("--enable_pipes")} << QStringLiteral("EOF") << false;
    }
    void startUpgradeLauncher() {
        QFETCH(QStringList, args);
        QFETCH(QString, toLauncher);
        QFETCH(bool, viaLauncher);
        const QByteArray release = ReleaseSignature::Sign(FProbe, FKeys.Secret);
        storeRelease(release);
        Run run;
        QByteArray got;
        const auto launcher = [&](QProcess& p) {
            if (toLauncher == QLatin1String("EOF"))
                p.closeWriteChannel();
            else if (!toLauncher.isEmpty())
                p.write(toLauncher.toUtf8());
        };
        QVERIFY(start(run, FProbe, args,
                      viaLauncher ? QStringLiteral("asked the launcher") : QStringLiteral("arg: "), launcher,
                      &got, !toLauncher.isEmpty()));
        if (viaLauncher) {
            QCOMPARE(got, QByteArray("Upgrade"));
            QCOMPARE(run.lines(), QStringList{QStringLiteral("asked the launcher")});
            QCOMPARE(readAll(run.Old), FProbe);
            QCOMPARE(QDir(run.Temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                     QStringList());
        } else {
            QCOMPARE(got, QByteArray());
            const QStringList lines = run.lines();
            QCOMPARE(lines.value(0), QStringLiteral("handed over"));
            QCOMPARE(lines.value(1), QStringLiteral("running: ") + run.Old);
            QCOMPARE(readAll(run.Old), release);
        }
    }

    // A release that fails the check starts nothing and leaves everything as it was.
    void refused_data() {
        QTest::addColumn<QByteArray>("release");
        const QByteArray good = ReleaseSignature::Sign(FProbe, FKeys.Secret);
        QByteArray flipped = good;
        flipped[good.size() / 2] = char(flipped[good.size() / 2] ^ 0x01);
        QTest::newRow("unsigned") << FProbe;
        QTest::newRow("foreign key") << ReleaseSignature::Sign(FProbe,
                                                               ReleaseSignature::GenerateKeyPair().Secret);
        QTest::newRow("one flipped byte") << flipped;
        QTest::newRow("cut short") << good.left(good.size() - 100);
    }
    void refused() {
        QFETCH(QByteArray, release);
        storeRelease(release);
        Run run;
        QVERIFY(start(run, FProbe, {QStringLiteral("--admin")}, QStringLiteral("error box: ")));
        const QString report = QString::fromUtf8(readAll(run.Report));
        QVERIFY2(report.startsWith(QStringLiteral("error box: ")) &&
                     report.contains(QStringLiteral("已被拒绝")),
                 qPrintable(report));
        QVERIFY(!report.contains(QStringLiteral("handed over")));
        QVERIFY(!report.contains(QStringLiteral("running: ")));
        QCOMPARE(readAll(run.Old), FProbe);
        QCOMPARE(QDir(run.Temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    }
};

QTEST_GUILESS_MAIN(tst_upgrade_handoff)
#include "tst_upgrade_handoff.moc"
