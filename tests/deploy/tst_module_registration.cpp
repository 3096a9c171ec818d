/*
 * Registers a module in a real test database and checks the stored module row, the release and the
 * permission tree after new, repeated, refused, foreign and interrupted registrations.
 * initTestCase() creates the database, makes a generated key the trusted one and signs a program
 * file that the tests upload. init() puts the tables back to a known old state before every test
 * row, and a test then changes what its case needs. Registration writes through FDb or a proxied
 * connection, while the checks read through FObs, a second connection, so they see what was
 * committed and not what a transaction still holds.
 */
#include "db/trans_query.h"
#include "deploy/module_registration.h"
#include "deploy/release_signature.h"
#include "deploy/upgrade.h"
#include "config/app_resources.h"
#include "config/module_consts.h"
#include "support/tcp_proxy.h"
#include "support/test_db.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString DbName = QStringLiteral("merolan_t_registration");
// Versions are timestamps kept as text. This one lies before the build's own stamp, and the 2999
// values used below lie after it.
const QString OldVersion = QStringLiteral("2000-01-01 00:00:00");
} // namespace

// The system a mixed fleet has besides this build's, and the program file
// names each system's builds have.
QString otherSystem() {
    return TargetOS == QLatin1String("WIN64") ? QStringLiteral("LINUX64") : QStringLiteral("WIN64");
}
QString fileNameOf(const QString& system) {
    return system.startsWith(QLatin1String("WIN")) ? QStringLiteral("Merolan.exe")
                                                   : QStringLiteral("merolan");
}
QString ownFileName() {
    return fileNameOf(TargetOS);
}
// The file name an earlier build of this system stored.
QString oldFileName() {
    // Differs from the uploaded file's name, so fn64 shows whether a row was rewritten. It must
    // still fit this system: the old release is unsigned, so its system is told by fn64, and a
    // name of the other system would make RegisterModule() refuse the upload.
    return TargetOS.startsWith(QLatin1String("WIN")) ? QStringLiteral("old64.exe") : QStringLiteral("old64");
}

class tst_module_registration : public QObject {
    Q_OBJECT
    TestServer FServer = TestServer::FromEnvironment();
    std::unique_ptr<TSQLConnection> FDb;  // the connection under test
    std::unique_ptr<TSQLConnection> FObs; // sees only committed data
    QTemporaryDir FDir;
    TRegistrationSource FSource;
    QByteArray FProgram;
    ReleaseSignature::TKeyPair FKeys;
    QByteArray FIcon = QByteArray::fromHex("89504E470D0A1A0A0000");

    QString scalar(const QString& sql) { return ScalarQuery(*FObs, sql); }
    // Setup runs on the observer connection, outside any transaction, so the connection under test
    // finds the rows already committed.
    void exec(const QString& sql) { FObs->ExecuteDirect(sql.toUtf8()); }
    // Returns the first column alone, which is why the queries pack their columns with concat_ws.
    // A NULL there becomes "<NULL>" and stays distinct from an empty string.
    QStringList rows(const QString& sql) {
        TResultSet rs;
        FObs->ExecuteDirect(sql.toUtf8(), &rs);
        QStringList out;
        for (const auto& r : rs.Rows)
            out << QString::fromUtf8(r[0].value_or("<NULL>"));
        return out;
    }
    // The stored module rows, release and permission tree, as text.
    QStringList snapshot() {
        // concat_ws skips NULL arguments, which would shift the fields, so nullable columns are
        // turned into '~' first. The tree rows name the parent by its title and leave out node_id
        // and parent_id, so two registrations that were given different ids still compare equal.
        // The release contents are compared by their md5.
        return rows(QStringLiteral(
                   "select concat_ws('|', module_name, ifnull(hex(icon),'~'), disp_ord, ifnull(fn32,'~'), "
                   "ifnull(v32,'~'), ifnull(fn64,'~'), ifnull(v64,'~')) from desktop_app_modules order by "
                   "module_name")) +
               rows(QStringLiteral(
                   "select concat_ws('|', app_name, target_OS, app_ver, part_no, md5(file_data)) "
                   "from desktop_app_files order by app_name, target_OS, part_no")) +
               rows(QStringLiteral(
                   "select concat_ws('|', c.tree_name, ifnull(p.node_title,'~'), c.ord, c.node_level, "
                   "c.node_type, "
                   "c.node_title, ifnull(c.node_data,'~'), ifnull(c.node_text,'~')) from sys_trees c left "
                   "join "
                   "sys_trees p on p.node_id=c.parent_id where c.tree_name='系统权限' order by c.node_id"));
    }
    // Keeps the root node of the permission tree and deletes the nodes below it. The old row's
    // values (icon 00, disp_ord 9, v64 of 2000) all differ from what a registration writes, so
    // each overwritten column can be told from a kept one.
    void oldState(bool withRow = true) {
        exec(QStringLiteral("delete from desktop_app_files"));
        exec(QStringLiteral("delete from desktop_app_modules"));
        exec(QStringLiteral("delete from sys_trees where tree_name='系统权限' and parent_id is not null"));
        if (withRow) {
            // The placeholders are not in column order: %3 is the file name for fn64 and %2 the
            // version for v64.
            exec(QStringLiteral(
                     "insert into desktop_app_modules(module_name, icon, disp_ord, fn32, v32, fn64, v64) "
                     "values('%1', x'00', 9, 'old32.exe', 'v32-old', '%3', '%2')")
                     .arg(ModulePath, OldVersion, oldFileName()));
            exec(QStringLiteral("insert into desktop_app_files values('%1', '%2', '%3', 0, x'0102')")
                     .arg(ModulePath, TargetOS, OldVersion));
        }
    }

private slots:
    void initTestCase() {
        REQUIRE_TEST_SERVER(FServer);
        FServer.CreateAppDatabase(DbName, true);
        FDb = FServer.Connect(DbName);
        FObs = FServer.Connect(DbName);
        FKeys = ReleaseSignature::GenerateKeyPair();
        const auto& keys = FKeys;
        // From here on, releases signed with FKeys.Secret are accepted. The pair stays in a member
        // because later tests sign old, newer and foreign programs with it.
        SetTrustedPublicKey(keys.Public);
        // The bytes are reproducible and take every value, zero included, so a store that is not
        // binary-safe would change them. For i = 300 the byte is (9300 ^ 2) cut to 8 bits, which
        // is 86. The shifted term alters the pattern every 128 bytes, so lost or swapped pieces
        // would show.
        for (int i = 0; i < 150000; ++i)
            FProgram.append(char((i * 31) ^ (i >> 7)));
        // FProgram now includes the signature, so comparing it with the unpacked release covers
        // the signature too.
        FProgram = ReleaseSignature::Sign(FProgram, keys.Secret, ReleaseSignature::OwnIdentity());
        // The name of this file is what fn64 must hold after an upload.
        FSource.ExePath = FDir.filePath(QStringLiteral("merolan-new"));
        QFile f(FSource.ExePath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The destructor of f flushes and closes the file when this function returns, before a
        // test reads it.
        f.write(FProgram);
        FSource.Icon = FIcon;
    }
    void init() { oldState(); }

    void newModuleIsInserted() {
        oldState(false);
        RegisterModule(FDb.get(), FSource);
        // A new row gets 2 in disp_ord, and fn32 and v32 stay NULL. SQL hex() gives upper-case
        // digits and Qt's toHex() lower-case ones, hence toUpper().
        QCOMPARE(rows(QStringLiteral(
                     "select concat_ws('|', hex(icon), disp_ord, ifnull(fn32,'~'), ifnull(v32,'~'), "
                     "fn64, v64) from desktop_app_modules")),
                 QStringList{QStringLiteral("%1|2|~|~|merolan-new|%2")
                                 .arg(QString::fromLatin1(FIcon.toHex().toUpper()), ModuleVersion)});
        // Reading through FObs shows that the release was committed, and UnpackRelease() must give
        // back the exact signed bytes.
        QCOMPARE(UnpackRelease(LoadReleaseStream(FObs.get(), nullptr, ModulePath, TargetOS)), FProgram);
        // The path has one part below the root, so that part is first and last at once: it takes
        // node_type 1 like a first part, but carries the id and the full path like a last one.
        // Compare deeperPath().
        QCOMPARE(
            rows(QStringLiteral("select concat_ws('|', node_title, ord, node_level, node_type, node_data, "
                                "node_text) from sys_trees where tree_name='系统权限' and parent_id=20")),
            QStringList{QStringLiteral("Merolan|2000|1|1|2000|Veyra智慧生产系统/Merolan")});
    }

    // Which stored versions make the row and release be rewritten.
    void storedVersion_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("rewritten");
        QTest::newRow("older") << OldVersion << true;
        // Marked DEBUG, a stored version is replaced although its date is later than this build's.
        // The match is case-sensitive, so the lower-case row below counts as an ordinary newer
        // version and is kept.
        QTest::newRow("contains DEBUG") << QStringLiteral("2999-01-01 DEBUG") << true;
        QTest::newRow("equal") << ModuleVersion << false;
        QTest::newRow("newer") << QStringLiteral("2999-01-01 00:00:00") << false;
        QTest::newRow("lower-case debug is a version") << QStringLiteral("2999-01-01 debug") << false;
    }
    void storedVersion() {
        QFETCH(QString, stored);
        QFETCH(bool, rewritten);
        // No where clause is needed, as oldState() leaves a single row. The stored release keeps
        // its own old version; v64 alone decides here.
        exec(QStringLiteral("update desktop_app_modules set v64='%1'").arg(stored));
        RegisterModule(FDb.get(), FSource);
        // value(0) gives an empty string when there is no row, so the comparison fails instead of
        // the list being read out of range.
        const QString row =
            rows(QStringLiteral("select concat_ws('|', hex(icon), disp_ord, fn32, v32, fn64, v64) "
                                "from desktop_app_modules"))
                .value(0);
        if (rewritten) {
            // fn32 and v32 stay; fn64, v64, disp_ord and icon are overwritten.
            QCOMPARE(row, QStringLiteral("%1|2|old32.exe|v32-old|merolan-new|%2")
                              .arg(QString::fromLatin1(FIcon.toHex().toUpper()), ModuleVersion));
            QCOMPARE(UnpackRelease(LoadReleaseStream(FObs.get(), nullptr, ModulePath, TargetOS)), FProgram);
        } else {
            QCOMPARE(row, QStringLiteral("00|9|old32.exe|v32-old|%2|%1").arg(stored, oldFileName()));
            // The two bytes from oldState() must still be there: a kept row goes with a kept
            // release.
            QCOMPARE(scalar(QStringLiteral("select hex(file_data) from desktop_app_files")),
                     QStringLiteral("0102"));
        }
        // The permission node is made either way.
        QCOMPARE(scalar(QStringLiteral(
                     "select count(*) from sys_trees where parent_id=20 and node_title='Merolan'")),
                 QStringLiteral("1"));
    }

    // The built-in APP_ICON: a 72 x 72 PNG, stored byte for byte.
    void builtInIcon() {
        InitResources();
        const TRegistrationSource def = DefaultRegistrationSource();
        QVERIFY(def.Icon.has_value());
        QCOMPARE(QImage::fromData(*def.Icon, "PNG").size(), QSize(72, 72));
        // Only the icon comes from the default source. The program stays the signed test file, so
        // the upload is accepted.
        TRegistrationSource s = FSource;
        s.Icon = def.Icon;
        RegisterModule(FDb.get(), s);
        QCOMPARE(scalar(QStringLiteral("select hex(icon) from desktop_app_modules")),
                 QString::fromLatin1(def.Icon->toHex().toUpper()));
    }

    void withoutIconTheColumnIsNull() {
        TRegistrationSource noIcon = FSource;
        noIcon.Icon.reset();
        RegisterModule(FDb.get(), noIcon);
        // The old row had an icon, so NULL here means that a missing icon clears the column and
        // does not keep the earlier value. The v64 check below shows that the row was really
        // rewritten.
        QCOMPARE(scalar(QStringLiteral("select icon is null from desktop_app_modules")), QStringLiteral("1"));
        QCOMPARE(scalar(QStringLiteral("select v64 from desktop_app_modules")), ModuleVersion);
    }

    // A tree without a root gets one; a second run creates nothing twice.
    void permissionTreeTwice() {
        // This also drops the root with id 20, and the new root need not get that id again. Qt
        // Test runs the slots in the order they are declared, so the tests that look for
        // parent_id=20 stand before this one, and those after it find nodes by title, by ord or by
        // a non-null parent.
        exec(QStringLiteral("delete from sys_trees where tree_name='系统权限'"));
        RegisterModule(FDb.get(), FSource);
        const QStringList first = snapshot();
        QCOMPARE(rows(QStringLiteral(
                     "select concat_ws('|', node_type, node_title, node_text, ifnull(node_data,'~')) "
                     "from sys_trees where tree_name='系统权限' and parent_id is null")),
                 QStringList{QStringLiteral("0|Veyra智慧生产系统|Veyra智慧生产系统|~")});
        RegisterModule(FDb.get(), FSource);
        QCOMPARE(snapshot(), first);
        // Two nodes are the root and the module's own node.
        QCOMPARE(scalar(QStringLiteral("select count(*) from sys_trees where tree_name='系统权限'")),
                 QStringLiteral("2"));
    }

    // Deeper paths: first part type 1, middle parts 2 with NULL data and
    // text, the last part 4 with the id and the family path.
    void deeperPath() {
        TSQLTransaction t(FDb.get());
        // The empty parts between and around the slashes make no nodes, so three parts give levels
        // 1, 2 and 3. The text of the last node keeps the path as passed: the root title, a '/',
        // then "/甲//乙/丙/", which explains the double slash after the title.
        RegisterPermissionPath(FDb.get(), &t, 2001, QStringLiteral("/甲//乙/丙/"));
        // The function works inside the caller's transaction, so FObs finds the nodes only after
        // this commit.
        t.Commit();
        QCOMPARE(
            rows(QStringLiteral(
                "select concat_ws('|', node_title, ord, node_level, node_type, "
                "ifnull(node_data,'~'), ifnull(node_text,'~')) from sys_trees where tree_name='系统权限' "
                "and ord=2001 order by node_level")),
            (QStringList{QStringLiteral("甲|2001|1|1|~|~"), QStringLiteral("乙|2001|2|2|~|~"),
                         QStringLiteral("丙|2001|3|4|2001|Veyra智慧生产系统//甲//乙/丙/")}));
    }

    // A failure that is not the database's (the release file is missing)
    // rolls the whole registration back.
    void missingFileRollsBack() {
        const QStringList before = snapshot();
        TRegistrationSource missing = FSource;
        missing.ExePath = FDir.filePath(QStringLiteral("no-such-file"));
        // Unlike a refused upload, which returns a result and leaves the permission node in place,
        // this case throws. The snapshot covers the tree, so it also proves that no node was left
        // behind.
        QVERIFY_THROWS_EXCEPTION(Exception, RegisterModule(FDb.get(), missing));
        QCOMPARE(snapshot(), before);
    }

    // A refused upload stores no release and no row claiming its version,
    // but the privileges are registered, so the module can be granted.
    void refusedUploadRegistersPrivileges_data() {
        QTest::addColumn<QByteArray>("program");
        QTest::addColumn<QString>("reason"); // a text the refusal contains
        QTest::newRow("unsigned") << QByteArray("plain program") << "文件没有发布签名";
        // An old build, signed by the trusted key for its own older stamp:
        // stored under this build's newer stamp the clients would take it
        // for new.
        QTest::newRow("an old build")
            << ReleaseSignature::Sign("an old program", FKeys.Secret, {ModulePath, TargetOS, OldVersion})
            << OldVersion;
        // The identity is the right one here and just the key is wrong, so the refusal must come
        // from checking the signature.
        QTest::newRow("another key") << ReleaseSignature::Sign("a program",
                                                               ReleaseSignature::GenerateKeyPair().Secret,
                                                               ReleaseSignature::OwnIdentity())
                                     << "发布签名无效";
    }
    void refusedUploadRegistersPrivileges() {
        QFETCH(QByteArray, program);
        QFETCH(QString, reason);
        // Module row and release are read apart from the permission node, because a refusal must
        // leave the first two as they were and still add the third.
        const QString modulesAndFiles = QStringLiteral(
            "select concat_ws('|', (select group_concat(concat_ws(',', hex(icon), disp_ord, fn64, v64)) from "
            "desktop_app_modules), (select group_concat(concat_ws(',', target_OS, app_ver, md5(file_data))) "
            "from desktop_app_files))");
        const QString before = scalar(modulesAndFiles);
        const QString node = QStringLiteral(
            "select concat_ws('|', node_title, ord, node_type, node_data, node_text) from sys_trees where "
            "tree_name='系统权限' and parent_id is not null");
        // oldState() removed the nodes, so the one found after the call was made by that call.
        QCOMPARE(scalar(node), QString());
        TRegistrationSource refused = FSource;
        refused.ExePath = FDir.filePath(QStringLiteral("refused"));
        QFile f(refused.ExePath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(program);
        // Closed by hand, since RegisterModule() reads the file within this same function and
        // buffered bytes would be missing.
        f.close();
        // A refusal is reported through Uploaded and Refusal and not by an exception, so callers
        // have to look at the result.
        const TRegistrationResult r = RegisterModule(FDb.get(), refused);
        QVERIFY(!r.Uploaded);
        QVERIFY2(r.Refusal.startsWith(QStringLiteral("上传被拒绝：")) && r.Refusal.contains(reason),
                 qPrintable(r.Refusal));
        QCOMPARE(scalar(modulesAndFiles), before);
        QCOMPARE(scalar(node), QStringLiteral("Merolan|2000|1|2000|Veyra智慧生产系统/Merolan"));
        QCOMPARE(RegisteredPrivilegesText(),
                 QStringLiteral("模块的权限 “Veyra智慧生产系统/Merolan”（2000） 已注册。"));
    }

    // One slot (fn64, v64) for the fleet: a build never replaces a release
    // made for another system, told by the stored release's signed trailer
    // or, where none is stored, by fn64. Run by the Linux build and by the
    // Windows build under Wine, so each direction is tried by its own build.
    void slotOfAnotherSystem_data() {
        QTest::addColumn<QString>("target");    // target_OS of the stored release
        QTest::addColumn<QString>("signedFor"); // its trailer's system; empty: unsigned
        QTest::addColumn<QString>("fn64");
        QTest::addColumn<QString>("holder"); // the slot's system; empty: nobody's
        const QString own = TargetOS, other = otherSystem();
        // The trailer outranks fn64. On a LINUX64 build this row holds a WIN64 trailer beside the
        // fn64 "merolan"; the slot still belongs to WIN64, and the upload is refused.
        QTest::newRow("another system's, by its trailer") << other << other << ownFileName() << other;
        QTest::newRow("another system's, unsigned, by fn64")
            << other << QString() << fileNameOf(other) << other;
        // The reverse case: on LINUX64 the trailer says LINUX64 and fn64 says "Merolan.exe", and
        // the slot counts as this system's own.
        QTest::newRow("own, by its trailer") << own << own << fileNameOf(other) << own;
        QTest::newRow("own, unsigned, by fn64") << own << QString() << ownFileName() << own;
        // target_OS names this system, yet the expected holder is empty: that column does not
        // settle whose slot it is.
        QTest::newRow("unsigned, no fn64") << own << QString() << QString() << QString();
    }
    void slotOfAnotherSystem() {
        QFETCH(QString, target);
        QFETCH(QString, signedFor);
        QFETCH(QString, fn64);
        QFETCH(QString, holder);
        oldState(false);
        // The quotes belong to the argument and not to the statement, so an empty fn64 is stored
        // as a real NULL and not as a text.
        exec(
            QStringLiteral(
                "insert into desktop_app_modules(module_name, disp_ord, fn64, v64) values('%1', 2, %2, '%3')")
                .arg(ModulePath, fn64.isEmpty() ? QStringLiteral("null") : "'" + fn64 + "'", OldVersion));
        const QByteArray program =
            signedFor.isEmpty()
                ? QByteArray("an old program")
                : ReleaseSignature::Sign("an old program", FKeys.Secret, {ModulePath, signedFor, OldVersion});
        // Packed in the same way as a real release, so that the trailer can be found after
        // unpacking.
        exec(QStringLiteral("insert into desktop_app_files values('%1', '%2', '%3', 0, x'%4')")
                 .arg(ModulePath, target, OldVersion, QString::fromLatin1(PackBytes(program).toHex())));
        QCOMPARE(SlotSystem(FDb.get(), nullptr), holder);
        // A slot that belongs to nobody is not foreign, so this build may take it.
        const bool foreign = !holder.isEmpty() && holder != TargetOS;
        QCOMPARE(ForeignSlotSystem(FDb.get()), foreign ? holder : QString());

        const QStringList before = rows(QStringLiteral(
            "select concat_ws('|', fn64, v64) from desktop_app_modules union all "
            "select concat_ws('|', target_OS, app_ver, md5(file_data)) from desktop_app_files"));
        const TRegistrationResult r = RegisterModule(FDb.get(), FSource);
        QCOMPARE(r.Uploaded, !foreign);
        // The permission node must exist exactly once whether the upload went through or was
        // refused.
        QCOMPARE(scalar(QStringLiteral("select count(*) from sys_trees where tree_name='系统权限' and "
                                       "node_title='Merolan' and node_data=2000")),
                 QStringLiteral("1"));
        if (foreign) {
            QVERIFY2(r.Refusal.contains(QStringLiteral("数据库中的发布版本是 %1 系统的").arg(holder)),
                     qPrintable(r.Refusal));
            QCOMPARE(rows(QStringLiteral(
                         "select concat_ws('|', fn64, v64) from desktop_app_modules union all "
                         "select concat_ws('|', target_OS, app_ver, md5(file_data)) from desktop_app_files")),
                     before);
        } else {
            QCOMPARE(r.Refusal, QString());
            QCOMPARE(scalar(QStringLiteral("select v64 from desktop_app_modules")), ModuleVersion);
            QCOMPARE(UnpackRelease(LoadReleaseStream(FObs.get(), nullptr, ModulePath, TargetOS)), FProgram);
        }
    }

    // A newer release of another system is no release for this one: the
    // version check neither offers it nor shows the upgrade; a newer one of
    // its own is offered.
    void versionCheckIgnoresOtherSystem_data() {
        QTest::addColumn<QString>("signedFor");
        QTest::addColumn<int>("compare");
        QTest::addColumn<bool>("packageNote");
        // Both rows store a version from 2999, but -1, which offers the upgrade, is expected just
        // for this system's own release; the other system's gives 1. The note that upgrades come
        // with the software package is expected from a Linux build and not from a Windows one.
        QTest::newRow("another system's")
            << otherSystem() << 1 << TargetOS.startsWith(QLatin1String("LINUX"));
        QTest::newRow("own") << TargetOS << -1 << false;
    }
    void versionCheckIgnoresOtherSystem() {
        QFETCH(QString, signedFor);
        QFETCH(int, compare);
        QFETCH(bool, packageNote);
        oldState(false);
        const QString newer = QStringLiteral("2999-01-01 00:00:00");
        exec(
            QStringLiteral("insert into desktop_app_modules(module_name, fn64, v64) values('%1', '%2', '%3')")
                .arg(ModulePath, fileNameOf(signedFor), newer));
        exec(QStringLiteral("insert into desktop_app_files values('%1', '%2', '%3', 0, x'%4')")
                 .arg(ModulePath, signedFor, newer,
                      QString::fromLatin1(PackBytes(ReleaseSignature::Sign("a newer program", FKeys.Secret,
                                                                           {ModulePath, signedFor, newer}))
                                              .toHex())));
        QCOMPARE(CompareWithDBVersion(FDb.get()), compare);
        // ForeignSlotSystem() gives an empty string when the slot is this system's own, so the
        // text must then do without the package note.
        const QString text = NoUpgradeText(ForeignSlotSystem(FDb.get()));
        QCOMPARE(text.contains(QStringLiteral("升级随其软件包提供")), packageNote);
        if (packageNote)
            QCOMPARE(text,
                     QStringLiteral(
                         "数据库中的发布版本是 %1 系统的，不适用于本系统；本系统（%2）的升级随其软件包提供。")
                         .arg(signedFor, TargetOS));
    }

    // The connection is cut before each statement of a registration in
    // turn: every time the stored data is wholly the old or wholly the new,
    // and old data comes with a reported error.
    void cutAtEachStatement() {
        TcpProxy proxy(FServer.Port);
        TSQLConnection db;
        FServer.Configure(db, DbName, proxy.Port());
        int count = 0;
        int cutAt = -1;
        // The hook counts executed statements and cuts the proxied connection when the count
        // reaches cutAt. With cutAt at -1 it never cuts, which gives the first run its full count.
        // Both variables are captured by reference, so the loop below steers the hook by setting
        // them.
        db.OnLog = [&](const QString& kind, const QString&) {
            if (kind == QLatin1String("Execute") && ++count == cutAt)
                proxy.CutAll();
        };

        const QStringList oldSnap = snapshot();
        db.Open();
        // This undisturbed run supplies the number of statements and the new state that the cut
        // runs are compared with.
        RegisterModule(&db, FSource);
        const int statements = count;
        const QStringList newSnap = snapshot();
        QVERIFY(newSnap != oldSnap);
        // Guards against a hook that no longer sees the statements: with a count of 0 the loop
        // would not run and the test would prove nothing.
        QVERIFY(statements > 8);

        int reported = 0;
        for (cutAt = 1; cutAt <= statements; ++cutAt) {
            // Goes through FObs, which connects to the server directly, so a cut proxy does not
            // affect the reset.
            oldState();
            QCOMPARE(snapshot(), oldSnap);
            db.Close();
            db.Open();
            // Counting starts again after the reconnect, so cutAt numbers the statements of this
            // registration alone.
            count = 0;
            bool failed = false;
            try {
                RegisterModule(&db, FSource);
            } catch (const std::exception&) {
                failed = true;
            }
            const QStringList now = snapshot();
            const QString where = QStringLiteral("cut before statement %1 of %2").arg(cutAt).arg(statements);
            // Both directions are checked: an error must leave the old data, and a return without
            // an error must leave the new. A mix of the two matches neither snapshot.
            QVERIFY2(now == (failed ? oldSnap : newSnap), qPrintable(where));
            reported += failed;
        }
        qInfo("%d statements, %d cuts reported", statements, reported);
        // Only a cut START TRANSACTION or first statement after it is run
        // again on a new connection; every later cut is reported.
        QVERIFY(reported >= statements - 2);
    }
};

// QCoreApplication is enough, as QImage decodes without a GUI application, so the test needs no
// display.
QTEST_GUILESS_MAIN(tst_module_registration)
#include "tst_module_registration.moc"
