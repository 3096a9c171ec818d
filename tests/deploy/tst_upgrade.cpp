#include "db/trans_query.h"
#include "deploy/release_signature.h"
#include "deploy/upgrade.h"
#include "config/command_line.h"
#include "config/module_consts.h"
#include "platform/process.h"
#include "platform/program_paths.h"
#include "support/peak_memory.h"
#include "support/test_db.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#ifdef MEROLAN_TEST_POSIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
const QString DbName = QStringLiteral("merolan_t_upgrade");

QByteArray randomBytes(qsizetype n, quint32 seed) {
    QRandomGenerator g(seed);
    QByteArray b(n, '\0');
    for (auto& c : b)
        c = char(g.bounded(256));
    return b;
}



// A zlib stream as the release stores it, of a size field and content chosen freely.
QByteArray rawStream(qint64 claimedSize, const QByteArray& content) {
    QByteArray raw(8, '\0');
    qToLittleEndian<qint64>(claimedSize, raw.data());
    return qCompress(raw + content).mid(4); // qCompress puts a 4-byte size hint in front
}

ReleaseSignature::TIdentity identity(const QString& version, const QString& module = ModulePath,
                                     const QString& os = TargetOS) {
    return {module, os, version};
}
} // namespace

Q_DECLARE_METATYPE(ReleaseSignature::TIdentity)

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
        QTest::newRow("size claims less than it holds") << rawStream(2, "abc");
        QTest::newRow("size claims 1 GiB, holds 3 bytes") << rawStream(qint64(1) << 30, "abc");
        QTest::newRow("size beyond 1 GiB") << rawStream((qint64(1) << 30) + 1, "abc");
        const QByteArray whole = PackBytes("abc");
        QTest::newRow("checksum cut off") << whole.left(whole.size() - 4);
        QTest::newRow("bytes after the stream") << whole + "x";
    }
    void damagedStreams() {
        QFETCH(QByteArray, stream);
        QVERIFY_THROWS_EXCEPTION(Exception, UnpackRelease(stream));
    }

    // A size field is not trusted for an allocation: the buffer grows with
    // what is inflated. (The peak resident size would jump by 1 GiB if the
    // claimed size were allocated and cleared.)
    void falseSizeAllocatesLittle() {
        const QByteArray stream = rawStream((qint64(1) << 30) - 1, randomBytes(1000, 5));
        const long before = PeakResidentKiB();
        for (int i = 0; i < 3; ++i)
            QVERIFY_THROWS_EXCEPTION(Exception, UnpackRelease(stream));
        QVERIFY2(PeakResidentKiB() - before < 64 * 1024, qPrintable(QString::number(PeakResidentKiB() - before)));
        // A large true size still unpacks, in many steps.
        const QByteArray big = randomBytes(3 * 1024 * 1024 + 17, 6);
        QCOMPARE(UnpackRelease(PackBytes(big)), big);
    }

    // What a client accepts: signed by the trusted key for this module and
    // platform with a newer stamp than its own. An older signed build under
    // a newer stamp in the store is refused the same way.
    void checkRelease_data() {
        QTest::addColumn<QByteArray>("program");
        QTest::addColumn<QString>("refusal"); // a part of the refusal; empty: accepted
        const auto keys = ReleaseSignature::GenerateKeyPair();
        SetTrustedPublicKey(keys.Public);
        const QByteArray p = randomBytes(4000, 11);
        const auto sign = [&](const ReleaseSignature::TIdentity& id) { return ReleaseSignature::Sign(p, keys.Secret, id); };
        QString oneSecondNewer = ModuleVersion;
        oneSecondNewer[18] = QChar(oneSecondNewer[18].unicode() + 1);
        QTest::newRow("newer") << sign(identity(QStringLiteral("2999-01-01 00:00:00"))) << QString();
        QTest::newRow("one second newer") << sign(identity(oneSecondNewer)) << QString();
        QTest::newRow("the same stamp") << sign(identity(ModuleVersion)) << QStringLiteral("不会退回旧版本");
        QTest::newRow("older") << sign(identity(QStringLiteral("2000-01-01 00:00:00"))) << QStringLiteral("不会退回旧版本");
        QTest::newRow("another module") << sign(identity(QStringLiteral("2999-01-01 00:00:00"), QStringLiteral("X/Y")))
                                        << QStringLiteral("X/Y");
        QTest::newRow("another platform")
            << sign(identity(QStringLiteral("2999-01-01 00:00:00"), ModulePath, QStringLiteral("WIN64x")))
            << QStringLiteral("WIN64x");
        QTest::newRow("unsigned") << p << QStringLiteral("没有发布签名");
    }
    void checkRelease() {
        QFETCH(QByteArray, program);
        QFETCH(QString, refusal);
        try {
            CheckRelease(program);
            QVERIFY2(refusal.isEmpty(), "accepted");
        } catch (const EUpgradeRefused& e) {
            QVERIFY2(!refusal.isEmpty() && e.Message().contains(refusal) && e.Message().contains(QStringLiteral("已被拒绝")),
                     qPrintable(e.Message()));
        }
    }
    void cleanupTestCase() { SetTrustedPublicKey(QByteArray()); }

    // File owners, groups, modes and links: on Windows the replace path is
    // tested with real processes by the hand-off test.
#ifdef MEROLAN_TEST_POSIX
    // The staged program takes the installed one's place; a failure at any
    // step leaves the old program whole, and at every step the installed
    // path holds the old or the new program.
    void installStaged_data() {
        QTest::addColumn<QString>("failAt");
        QTest::newRow("no failure") << QString();
        QTest::newRow("group") << QStringLiteral("group");
        QTest::newRow("rights") << QStringLiteral("rights");
        QTest::newRow("replace") << QStringLiteral("replace");
    }
    void installStaged() {
        QFETCH(QString, failAt);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("merolan"));
        const QString staging = Platform::MakePrivateDirIn(dir.path(), QStringLiteral(".merolan-upgrade-"));
        QVERIFY(!staging.isEmpty());
        const QString staged = staging + QStringLiteral("merolan");
        const QByteArray oldProgram = randomBytes(5000, 1), newProgram = randomBytes(6000, 2);
        QVERIFY(WriteWholeFile(target, oldProgram));
        QVERIFY(Platform::WriteNewFile(staged, newProgram));
        // Shared with a group: group may run it, others nothing. As root the
        // group is one the test process is not in, and the owner another user.
        QVERIFY(chmod(QFile::encodeName(target).constData(), 0750) == 0);
        const bool root = geteuid() == 0;
        if (root)
            QVERIFY(chown(QFile::encodeName(target).constData(), 1, 100) == 0);
        struct stat old {};
        QVERIFY(stat(QFile::encodeName(target).constData(), &old) == 0);
        QStringList steps;
        Platform::SetStepHook([&](const QString& step) {
            steps.append(step);
            const QByteArray now = ReadWholeFile(target);
            if (now != oldProgram && now != newProgram)
                steps.append(QStringLiteral("not whole"));
            return step != failAt;
        });
        QString error;
        const bool ok = InstallStagedProgram(staged, target, &error);
        Platform::SetStepHook({});
        QVERIFY(!steps.contains(QStringLiteral("not whole")));
        if (failAt == QLatin1String("group") && !root)
            QSKIP("the group is the same, so it is not changed");
        QCOMPARE(ok, failAt.isEmpty());
        QCOMPARE(error.isEmpty(), ok);
        QVERIFY(steps.contains(QStringLiteral("replace")) || !ok);
        QCOMPARE(ReadWholeFile(target), ok ? newProgram : oldProgram);
        struct stat now {};
        QVERIFY(stat(QFile::encodeName(target).constData(), &now) == 0);
        QCOMPARE(now.st_gid, old.st_gid);
        QCOMPARE(now.st_mode & 07777, mode_t(0750));
        if (root)
            QCOMPARE(now.st_uid, old.st_uid);
        // On failure the staged program stays for the copy that runs on from it.
        QCOMPARE(QFile::exists(staged), !ok);
    }

    // The rights are the old file's exactly, plus all of the owner's; the
    // set-user and set-group bits are not carried to a file of a new owner.
    void rightsTaken_data() {
        QTest::addColumn<int>("oldMode");
        QTest::addColumn<int>("newMode");
        QTest::newRow("group may run") << 0750 << 0750;
        QTest::newRow("world may run") << 0755 << 0755;
        QTest::newRow("group may not read") << 0711 << 0711;
        QTest::newRow("owner had only read") << 0440 << 0740;
        QTest::newRow("set-group bit") << 02750 << 0750;
    }
    void rightsTaken() {
        QFETCH(int, oldMode);
        QFETCH(int, newMode);
        QTemporaryDir dir;
        const QString model = dir.filePath(QStringLiteral("old")), file = dir.filePath(QStringLiteral("new"));
        QVERIFY(WriteWholeFile(model, "old"));
        QVERIFY(Platform::WriteNewFile(file, "new"));
        QVERIFY(chmod(QFile::encodeName(model).constData(), mode_t(oldMode)) == 0);
        QVERIFY(Platform::TakeRightsOf(model, file));
        struct stat st {};
        QVERIFY(stat(QFile::encodeName(file).constData(), &st) == 0);
        QCOMPARE(int(st.st_mode & 07777), newMode);
    }

    // The staged file is created new: nothing already there, a link
    // included, is written through or reused.
    void writeNewFileRefusesExisting() {
        QTemporaryDir dir;
        const QString victim = dir.filePath(QStringLiteral("victim"));
        const QString file = dir.filePath(QStringLiteral("staged"));
        QVERIFY(WriteWholeFile(victim, "keep"));
        QVERIFY(QFile::link(victim, file));
        QVERIFY(!Platform::WriteNewFile(file, "new"));
        QCOMPARE(ReadWholeFile(victim), QByteArray("keep"));
        QVERIFY(!Platform::WriteNewFile(victim, "new"));
        QCOMPARE(ReadWholeFile(victim), QByteArray("keep"));
        const QString fresh = dir.filePath(QStringLiteral("fresh"));
        QVERIFY(Platform::WriteNewFile(fresh, "new"));
        QCOMPARE(ReadWholeFile(fresh), QByteArray("new"));
        QCOMPARE(QFile::permissions(fresh) & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                              QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
                 QFile::Permissions());
    }
#endif

    // The hand-off options are taken only for this module's own staging:
    // --upgrading only in a staged copy, for the program beside its folder;
    // --upgraded only for a staged copy of the running program. Any other
    // path is left alone and no success is reported.
    void handOffOptionsChecked_data() {
        QTest::addColumn<QString>("option"); // %1: the victim file
        QTest::addColumn<bool>("errorShown");
        QTest::newRow("--upgrading from a program that was not staged") << "--upgrading=\"%1\"" << true;
        QTest::newRow("--upgraded naming any file") << "--upgraded=\"%1\"" << false;
        QTest::newRow("--upgraded naming a file in another staging folder")
            << "--upgraded=%1/../.merolan-upgrade-x/victim" << false;
    }
    void handOffOptionsChecked() {
        QFETCH(QString, option);
        QFETCH(bool, errorShown);
        QTemporaryDir dir;
        const QString victim = dir.filePath(QStringLiteral("victim"));
        QVERIFY(WriteWholeFile(victim, "keep"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral(".merolan-upgrade-x")));
        QVERIFY(WriteWholeFile(dir.filePath(QStringLiteral(".merolan-upgrade-x/victim")), "keep"));
        const QString self = Platform::ProgramFilePath();
        SetCommandLine({self, option.arg(victim), QStringLiteral("--admin")});
        QStringList errors;
        QVERIFY(!HandleUpgradeOptions([&](const QString& text) { errors.append(text); }));
        QCOMPARE(errors.size(), errorShown ? 1 : 0);
        QVERIFY(!UpgradeSucceeded());
        QCOMPARE(ReadWholeFile(victim), QByteArray("keep"));
        QCOMPARE(ReadWholeFile(dir.filePath(QStringLiteral(".merolan-upgrade-x/victim"))), QByteArray("keep"));
        QCOMPARE(ReadWholeFile(self).isEmpty(), false);
        // Nor does such an option make an upgrade replace anything but this program.
        QCOMPARE(UpgradeTargetPath(), self);
        SetCommandLine({self});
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
    // So does one signed for another module, platform or stamp: the stored
    // stamp is the signed one.
    void uploadRefusesUnsigned_data() {
        QTest::addColumn<bool>("trustedKey");
        QTest::addColumn<bool>("signedByTrusted");
        QTest::addColumn<ReleaseSignature::TIdentity>("signedFor");
        QTest::addColumn<bool>("accepted");
        const auto own = ReleaseSignature::OwnIdentity();
        QTest::newRow("signed by the trusted key") << true << true << own << true;
        QTest::newRow("unsigned") << true << false << own << false;
        QTest::newRow("signed, but no trusted key built in") << false << true << own << false;
        QTest::newRow("signed for a newer stamp") << true << true << identity(QStringLiteral("2999-01-01 00:00:00"))
                                                  << false;
        QTest::newRow("signed for an older stamp")
            << true << true << identity(QStringLiteral("2000-06-01 00:00:00")) << false;
        QTest::newRow("signed for another module")
            << true << true << identity(ModuleVersion, QStringLiteral("Veyra智慧生产系统/其他")) << false;
        QTest::newRow("signed for another platform")
            << true << true << identity(ModuleVersion, ModulePath, QStringLiteral("WIN64x")) << false;
    }
    void uploadRefusesUnsigned() {
        QFETCH(bool, trustedKey);
        QFETCH(bool, signedByTrusted);
        QFETCH(ReleaseSignature::TIdentity, signedFor);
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
        f.write(signedByTrusted ? ReleaseSignature::Sign(program, keys.Secret, signedFor) : program);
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
