#include "db/trans_query.h"
#include "deploy/release_signature.h"
#include "deploy/upgrade.h"
#include "config/module_consts.h"
#include "support/test_db.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString DbName = QStringLiteral("merolan_t_upgrade");

QByteArray randomBytes(qsizetype n, quint32 seed) {
    QRandomGenerator g(seed);
    QByteArray b(n, '\0');
    for (auto& c : b)
        c = char(g.bounded(256));
    return b;
}
} // namespace

class tst_upgrade : public QObject {
    Q_OBJECT
    TestServer FServer = TestServer::FromEnvironment();
    std::unique_ptr<TSQLConnection> FDb;

    QString scalar(const QString& sql) { return ScalarQuery(*FDb, sql); }
    void exec(const QString& sql) { FDb->ExecuteDirect(sql.toUtf8()); }

    void store(const QByteArray& stream) {
        TSQLTransaction t(FDb.get());
        StoreReleaseStream(FDb.get(), &t, stream);
        t.Commit();
    }

private slots:
    void initTestCase() {
        REQUIRE_TEST_SERVER(FServer);
        FServer.CreateAppDatabase(DbName);
        FDb = FServer.Connect(DbName);
    }
    void init() {
        exec(QStringLiteral("delete from desktop_app_files"));
        exec(QStringLiteral("delete from desktop_app_modules"));
    }

    // Parts of 65,535 bytes, numbered from 0; only the last is shorter.
    void partSizes_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<QList<int>>("parts");
        QTest::newRow("one byte") << 1 << QList<int>{1};
        QTest::newRow("65,535: one part") << 65535 << QList<int>{65535};
        QTest::newRow("65,536: two, the second of one byte") << 65536 << QList<int>{65535, 1};
        QTest::newRow("three parts") << 2 * 65535 + 7 << QList<int>{65535, 65535, 7};
    }
    void partSizes() {
        QFETCH(int, size);
        QFETCH(QList<int>, parts);
        exec(QStringLiteral(
                 "insert into desktop_app_modules(module_name, v64) values('%1', '2000-01-01 00:00:00')")
                 .arg(ModulePath));
        const QByteArray stream = randomBytes(size, quint32(size));
        store(stream);
        TResultSet rs;
        FDb->ExecuteDirect(
            "select part_no, length(file_data), app_ver, target_OS from desktop_app_files order by part_no",
            &rs);
        QCOMPARE(int(rs.Rows.size()), parts.size());
        for (int i = 0; i < parts.size(); ++i) {
            QCOMPARE(rs.Rows[i][0]->toInt(), i);
            QCOMPARE(rs.Rows[i][1]->toInt(), parts[i]);
            QCOMPARE(QString::fromUtf8(*rs.Rows[i][2]), ModuleVersion);
            QCOMPARE(QString::fromUtf8(*rs.Rows[i][3]), TargetOS);
        }
        QCOMPARE(scalar(QStringLiteral("select v64 from desktop_app_modules")), ModuleVersion);
        QCOMPARE(LoadReleaseStream(FDb.get(), nullptr, ModulePath, TargetOS), stream);
    }

    // The parts are joined in part_no order, whatever order the rows were written in.
    void downloadInPartOrder() {
        const QByteArray stream = PackBytes(randomBytes(200000, 7)); // random data stays ~200 kB: 4 parts
        QVERIFY(stream.size() > 3 * PartSize);
        const int n = int((stream.size() + PartSize - 1) / PartSize);
        for (int part = n - 1; part >= 0; --part)
            exec(QStringLiteral(
                     "insert into desktop_app_files(app_name, target_OS, app_ver, part_no, file_data) "
                     "values('%1', '%2', 'v', %3, x'%4')")
                     .arg(ModulePath, TargetOS)
                     .arg(part)
                     .arg(QString::fromLatin1(stream.mid(part * PartSize, PartSize).toHex())));
        // A release of the other platform is never taken.
        exec(QStringLiteral("insert into desktop_app_files values('%1', 'OTHER64', 'v', 0, x'00')")
                 .arg(ModulePath));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("merolan"));
        DownloadModuleFile(FDb.get(), nullptr, ModulePath, TargetOS, file);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), randomBytes(200000, 7));
    }

    // The stream: zlib format with its header, size first, little-endian.
    void streamFormat() {
        const QByteArray file("hello release");
        const QByteArray stream = PackBytes(file);
        QCOMPARE(quint8(stream[0]), quint8(0x78)); // zlib header, default level
        QCOMPARE(quint8(stream[1]), quint8(0x9C));
        QByteArray sizeFirst(8, '\0');
        sizeFirst[0] = char(file.size());
        // qUncompress reads a zlib stream behind a 4-byte big-endian size hint.
        QCOMPARE(qUncompress(QByteArray("\0\0\0\x15", 4) + stream), sizeFirst + file);
        QCOMPARE(UnpackRelease(stream), file);
        QCOMPARE(UnpackRelease(PackBytes(QByteArray())), QByteArray());
    }

    void damagedStreams_data() {
        QTest::addColumn<QByteArray>("stream");
        const QByteArray good = PackBytes(randomBytes(5000, 3));
        QTest::newRow("nothing stored") << QByteArray();
        QTest::newRow("cut short") << good.left(good.size() / 2);
        QTest::newRow("not zlib") << randomBytes(100, 4);
        // qCompress writes a zlib stream behind a 4-byte size hint.
        QByteArray claimsMore(8, '\0');
        claimsMore[0] = 10;
        QTest::newRow("size claims more than it holds") << qCompress(claimsMore + "abc").mid(4);
        QByteArray negative(8, '\xff');
        QTest::newRow("negative size") << qCompress(negative + "abc").mid(4);
    }
    void damagedStreams() {
        QFETCH(QByteArray, stream);
        QVERIFY_THROWS_EXCEPTION(Exception, UnpackRelease(stream));
    }

    // No row, NULL, equal, older and newer stored versions.
    void compareWithDB_data() {
        QTest::addColumn<QString>("row"); // SQL value of v64; empty: no row
        QTest::addColumn<int>("expected");
        QTest::newRow("no row") << QString() << 1;
        QTest::newRow("v64 NULL") << QStringLiteral("NULL") << 1;
        QTest::newRow("equal") << QStringLiteral("'%1'").arg(ModuleVersion) << 0;
        QTest::newRow("stored older") << QStringLiteral("'2000-01-01 00:00:00'") << 1;
        QTest::newRow("stored newer") << QStringLiteral("'2999-12-31 23:59:59'") << -1;
        QTest::newRow("one second newer")
            << QStringLiteral("CONCAT(LEFT('%1', 18), CHAR(ASCII(RIGHT('%1', 1)) + 1))").arg(ModuleVersion)
            << -1;
    }
    void compareWithDB() {
        QFETCH(QString, row);
        QFETCH(int, expected);
        // Another module's newer release is not ours.
        exec(QStringLiteral("insert into desktop_app_modules(module_name, v64) "
                            "values('Veyra智慧生产系统/其他', '2999-01-01 00:00:00')"));
        if (!row.isEmpty())
            exec(QStringLiteral("insert into desktop_app_modules(module_name, v64) values('%1', %2)")
                     .arg(ModulePath, row));
        QCOMPARE(CompareWithDBVersion(FDb.get()), expected);
    }

    // An upload of a file the clients would refuse writes nothing.
    void uploadRefusesUnsigned_data() {
        QTest::addColumn<bool>("trustedKey");
        QTest::addColumn<bool>("signedByTrusted");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("signed by the trusted key") << true << true << true;
        QTest::newRow("unsigned") << true << false << false;
        QTest::newRow("signed, but no trusted key built in") << false << true << false;
    }
    void uploadRefusesUnsigned() {
        QFETCH(bool, trustedKey);
        QFETCH(bool, signedByTrusted);
        QFETCH(bool, accepted);
        const auto keys = ReleaseSignature::GenerateKeyPair();
        SetTrustedPublicKey(trustedKey ? keys.Public : QByteArray());
        exec(QStringLiteral(
                 "insert into desktop_app_modules(module_name, v64) values('%1', '2000-01-01 00:00:00')")
                 .arg(ModulePath));
        store(PackBytes("old release"));
        exec(QStringLiteral("update desktop_app_modules set v64='2000-01-01 00:00:00'"));
        QTemporaryDir dir;
        const QString exe = dir.filePath(QStringLiteral("merolan"));
        QFile f(exe);
        QVERIFY(f.open(QIODevice::WriteOnly));
        const QByteArray program = randomBytes(3000, 9);
        f.write(signedByTrusted ? ReleaseSignature::Sign(program, keys.Secret) : program);
        f.close();

        TSQLTransaction t(FDb.get());
        bool refused = false;
        try {
            UploadExecutable(FDb.get(), &t, exe);
            t.Commit();
        } catch (const Exception& e) {
            refused = true;
            t.Rollback();
            QVERIFY(e.Message().contains(QStringLiteral("上传被拒绝")));
        }
        QCOMPARE(!refused, accepted);
        const QByteArray stored = UnpackRelease(LoadReleaseStream(FDb.get(), nullptr, ModulePath, TargetOS));
        QCOMPARE(stored == QByteArray("old release"), !accepted);
        QCOMPARE(scalar(QStringLiteral("select v64 from desktop_app_modules")),
                 accepted ? ModuleVersion : QStringLiteral("2000-01-01 00:00:00"));
        SetTrustedPublicKey(QByteArray());
    }

    // Deleting a file that is gone counts as done; a file that cannot go is
    // reported after the retries.
    void deleteFileRetry() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("f"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(DeleteFileRetry(file));
        QVERIFY(!QFile::exists(file));
        QVERIFY(DeleteFileRetry(file));
    }
};

QTEST_GUILESS_MAIN(tst_upgrade)
#include "tst_upgrade.moc"
