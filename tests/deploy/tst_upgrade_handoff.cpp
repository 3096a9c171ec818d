#include "db/trans_query.h"
#include "deploy/release_signature.h"
#include "deploy/upgrade.h"
#include "config/module_consts.h"
#include "support/test_db.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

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

    // Starts the old program and waits (bounded) until the report holds a last line.
    bool start(Run& run, const QByteArray& oldProgram, const QStringList& args, const QString& lastPrefix) {
        run.Old = run.Dir.filePath(QStringLiteral("app dir/merolan"));
        run.Temp = run.Dir.filePath(QStringLiteral("tmp"));
        run.Report = run.Dir.filePath(QStringLiteral("report.txt"));
        QDir().mkpath(run.Dir.filePath(QStringLiteral("app dir")));
        QDir().mkpath(run.Temp);
        if (!writeFile(run.Old, oldProgram))
            return false;
        QFile::setPermissions(run.Old, QFile::permissions(run.Old) | QFile::ExeOwner);
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("TEMP"));
        env.remove(QStringLiteral("TMP"));
        env.insert(QStringLiteral("TMPDIR"), run.Temp);
        env.insert(QStringLiteral("MEROLAN_PROBE_REPORT"), run.Report);
        env.insert(QStringLiteral("MEROLAN_PROBE_DB"), DbName);
        env.insert(QStringLiteral("MEROLAN_PROBE_PUBKEY"), QString::fromLatin1(FKeys.Public.toHex()));
        p.setProcessEnvironment(env);
        p.start(run.Old, args);
        if (!p.waitForFinished(60000))
            return false;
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
        FServer.RecreateDatabase(DbName);
        FServer.LoadFile(DbName, FServer.SqlDir + QStringLiteral("/schema.sql"));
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
        QVERIFY(QFile::permissions(run.Old) & QFile::ExeOwner);
        QDeadlineTimer deadline(10000);
        while (!QDir(run.Temp).isEmpty() && !deadline.hasExpired())
            QThread::msleep(50);
        QCOMPARE(QDir(run.Temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
        QVERIFY(!QFile::exists(run.Old + QStringLiteral(".upgrading")));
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
