#include "config/app_cfg.h"
#include "config/module_consts.h"
#include "db/trans_query.h"
#include "deploy/release_signature.h"
#include "deploy/upgrade.h"
#include "platform/process.h"
#include "support/test_db.h"
#include "support/test_files.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#ifdef MEROLAN_TEST_POSIX
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <functional>

namespace {
const QString DbName = QStringLiteral("merolan_t_handoff");
const QString Newer = QStringLiteral("2999-01-01 00:00:00");

// The program's file name: Windows runs programs by their ".exe".
QString programName() {
    const QString suffix = QFileInfo(QCoreApplication::applicationFilePath()).suffix();
    return suffix.isEmpty() ? QStringLiteral("merolan") : QStringLiteral("merolan.") + suffix;
}

// The step that puts the new program in the old one's place: one rename on
// Linux; on Windows, where a running program cannot be replaced, the move of
// the new file in after the old one was moved aside.
#ifdef MEROLAN_TEST_POSIX
const char* const ReplaceStep = "replace";
#else
const char* const ReplaceStep = "move in";
#endif

QString md5(const QByteArray& data) {
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}
// What a folder holds besides the log that the program writes beside itself.
QStringList entries(const QString& dir) {
    QStringList e = QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    e.removeAll(QStringLiteral("merolan.log"));
    return e;
}
// Where the program remembers a per-user copy that did not start.
const QString RefusedRecord = QStringLiteral(".merolan-refused-copy");

// The per-user folders of Linux lie where the test says (XDG_DATA_HOME),
// for this process and the programs it starts.
struct TDataHome {
    QByteArray Saved = qgetenv("XDG_DATA_HOME");
    explicit TDataHome(const QString& dir) { qputenv("XDG_DATA_HOME", QFile::encodeName(dir)); }
    ~TDataHome() { qputenv("XDG_DATA_HOME", Saved); }
};

ReleaseSignature::TIdentity identity(const QString& version, const QString& module = ModulePath,
                                     const QString& os = TargetOS) {
    return {module, os, version};
}
} // namespace

// The whole hand-off with real processes: the old program downloads the
// release into a staging folder beside itself and starts it with
// --upgrading, which puts itself in the old file's place and starts it with
// --upgraded, which deletes the staging folder.
class tst_upgrade_handoff : public QObject {
    Q_OBJECT
    TestServer FServer = TestServer::FromEnvironment();
    std::unique_ptr<TSQLConnection> FDb;
    ReleaseSignature::TKeyPair FKeys = ReleaseSignature::GenerateKeyPair();
    QByteArray FProbe;   // the probe program, unsigned
    QByteArray FRelease; // the probe signed as a newer release

    void storeRelease(const QByteArray& program) {
        TSQLTransaction t(FDb.get());
        StoreReleaseStream(FDb.get(), &t, PackBytes(program));
        t.Commit();
    }

    struct Run {
        QTemporaryDir Dir;
        QString App, Old, Temp, Report;
        QProcessEnvironment Env;
        QStringList lines() const {
            return QString::fromUtf8(ReadWholeFile(Report)).split('\n', Qt::SkipEmptyParts);
        }
        // The report without the step lines.
        QStringList events() const {
            QStringList out;
            for (const QString& l : lines())
                if (!l.startsWith(QLatin1String("step: ")) && !l.startsWith(QLatin1String("failing: ")) &&
                    !l.startsWith(QLatin1String("handing over")))
                    out.append(l);
            return out;
        }
        QStringList stagingFolders() const {
            return QDir(App).entryList({QStringLiteral(".merolan-upgrade-*")}, QDir::Dirs | QDir::Hidden);
        }
    };

    // Lays out the old program in "app dir" and the environment of a run.
    // The temporary folder is a plain file: nothing may be put there.
    void prepare(Run& run, const QByteArray& oldProgram) {
        run.App = run.Dir.filePath(QStringLiteral("app dir"));
        run.Old = run.App + '/' + programName();
        run.Temp = run.Dir.filePath(QStringLiteral("tmp"));
        run.Report = run.Dir.filePath(QStringLiteral("report.txt"));
        QDir().mkpath(run.App);
        QVERIFY(WriteWholeFile(run.Temp, "not a folder"));
        QVERIFY(WriteWholeFile(run.Old, oldProgram));
        // Installed for a group: its members may read and run it.
        QVERIFY(QFile::setPermissions(run.Old, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                   QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther));
        run.Env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"TEMP", "TMP", "TMPDIR"})
            run.Env.insert(QString::fromLatin1(name), run.Temp);
        run.Env.insert(QStringLiteral("MEROLAN_PROBE_REPORT"), run.Report);
        run.Env.insert(QStringLiteral("MEROLAN_PROBE_DB"), DbName);
        run.Env.insert(QStringLiteral("MEROLAN_PROBE_PUBKEY"), QString::fromLatin1(FKeys.Public.toHex()));
    }

    // Waits (bounded) until the report holds a line starting with lastPrefix.
    static bool awaitReport(const Run& run, const QString& lastPrefix) {
        QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired()) {
            const QStringList l = run.lines();
            if (std::any_of(l.begin(), l.end(), [&](const QString& s) { return s.startsWith(lastPrefix); }))
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    // Starts the old program and waits for the report's last line. launcher,
    // when given, plays the launcher's end of the channel: it may write to
    // the program's standard input after the start; the program's standard
    // output is collected into launcherGot.
    bool start(Run& run, const QByteArray& oldProgram, const QStringList& args, const QString& lastPrefix,
               const std::function<void(QProcess&)>& launcher = {}, QByteArray* launcherGot = nullptr,
               bool awaitClose = false) {
        prepare(run, oldProgram);
        if (QTest::currentTestFailed())
            return false;
        if (awaitClose)
            run.Env.insert(QStringLiteral("MEROLAN_PROBE_AWAIT_CLOSE"), QStringLiteral("1"));
        QProcess p;
        p.setProcessEnvironment(run.Env);
        p.start(run.Old, args);
        if (launcher && p.waitForStarted())
            launcher(p);
        if (!p.waitForFinished(60000))
            return false;
        if (launcherGot)
            *launcherGot = p.readAllStandardOutput();
        // The later steps run detached; wait for their report.
        return awaitReport(run, lastPrefix);
    }

    // Runs the old program of a prepared run until it ends (later steps run detached).
    static bool launch(const Run& run, const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(run.Env);
        p.start(run.Old, args);
        return p.waitForFinished(60000);
    }

    // The old program, started with --admin and the given probe settings,
    // upgrades to the stored newer release; waits for the report's last line.
    bool upgradeWith(Run& run, const QList<std::pair<const char*, QByteArray>>& settings,
                     const QString& lastPrefix) {
        storeRelease(FRelease);
        prepare(run, FProbe);
        for (const auto& [name, value] : settings)
            run.Env.insert(QString::fromLatin1(name), QString::fromLatin1(value));
        return !QTest::currentTestFailed() && launch(run, {QStringLiteral("--admin")}) &&
               awaitReport(run, lastPrefix);
    }

    // The staging folders are gone once the last process has cleaned up.
    static bool awaitNoStaging(const Run& run) {
        QDeadlineTimer deadline(10000);
        while (!run.stagingFolders().isEmpty() && !deadline.hasExpired())
            QThread::msleep(50);
        return run.stagingFolders().isEmpty();
    }

    // The per-user copy, as the program names it, holding program.
    QString placePerUserCopy(const QByteArray& program) {
        SetVendorName(VendorNameConst);
        SetApplicationName(ApplicationNameConst);
        const QString copy = EnsureModuleConfigDir() + programName();
        QFile::remove(GetModuleConfigDir() + RefusedRecord);
        if (!WriteWholeFile(copy, program) ||
            !QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return QString();
        return copy;
    }
    static void removePerUserCopy() {
        QFile::remove(GetModuleConfigDir() + programName());
        QFile::remove(GetModuleConfigDir() + RefusedRecord);
        QFile::remove(GetModuleConfigDir() + QStringLiteral("other"));
    }
    static QStringList runFolders() {
        return QDir(GetModuleConfigDir())
            .entryList({QStringLiteral(".merolan-run-*")}, QDir::Dirs | QDir::Hidden);
    }
    // Starts until the run folders are gone (a copy that has just ended may
    // still hold its file for a moment on Windows), bounded.
    static bool awaitRunFoldersGone(const std::function<bool()>& start) {
        QDeadlineTimer deadline(20000);
        for (;;) {
            if (!start())
                return false;
            if (runFolders().isEmpty())
                return true;
            if (deadline.hasExpired())
                return false;
            QThread::msleep(200);
        }
    }

private slots:
    void initTestCase() {
        REQUIRE_TEST_SERVER(FServer);
        FServer.CreateAppDatabase(DbName);
        FDb = FServer.Connect(DbName);
        FProbe = ReadWholeFile(QCoreApplication::applicationDirPath() + QStringLiteral("/upgrade_probe") +
                               programName().mid(QStringLiteral("merolan").size()));
        QVERIFY(!FProbe.isEmpty());
        FRelease = ReleaseSignature::Sign(FProbe, FKeys.Secret, identity(Newer));
    }

    void handOff() {
        storeRelease(FRelease);
        Run run;
        const QStringList own{QStringLiteral("--admin"), QStringLiteral("--note=a b \"c\""),
                              QStringLiteral("x--upgrading-y")};
        QVERIFY(start(run, FProbe, own, QStringLiteral("arg: --note")));
        const QStringList lines = run.events();
        // The final process runs at the old place with --upgraded first and
        // the own options, except the one containing "--upgrading".
        QCOMPARE(lines.value(0), QStringLiteral("handed over"));
        QCOMPARE(lines.value(1), QStringLiteral("success box"));
        QCOMPARE(lines.value(2), QStringLiteral("running: ") + run.Old);
        // The staged copy lay in a staging folder beside the old program,
        // not in the temporary folder.
        QVERIFY2(lines.value(3).startsWith(QStringLiteral("arg: --upgraded=\"") + run.App +
                                           QStringLiteral("/.merolan-upgrade-")),
                 qPrintable(lines.value(3)));
        QVERIFY(lines.value(3).endsWith('/' + programName() + '"'));
        QCOMPARE(lines.mid(4),
                 (QStringList{QStringLiteral("arg: --admin"), QStringLiteral("arg: --note=a b \"c\"")}));
        // The old file is the release now, with exactly the old rights; the
        // staging folder is gone and the temporary folder was never used.
        QCOMPARE(ReadWholeFile(run.Old), FRelease);
#ifdef MEROLAN_TEST_POSIX
        struct stat st {};
        QVERIFY(stat(QFile::encodeName(run.Old).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0754));
#endif
        QVERIFY(awaitNoStaging(run));
        QCOMPARE(entries(run.App), QStringList{programName()});
        QCOMPARE(ReadWholeFile(run.Temp), QByteArray("not a folder"));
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
        storeRelease(FRelease);
        Run run;
        QByteArray got;
        const auto launcher = [&](QProcess& p) {
            if (toLauncher == QLatin1String("EOF"))
                p.closeWriteChannel();
            else if (!toLauncher.isEmpty())
                p.write(toLauncher.toUtf8());
        };
        QVERIFY(start(run, FProbe, args,
                      viaLauncher ? QStringLiteral("asked the launcher") : QStringLiteral("running: "),
                      launcher, &got, !toLauncher.isEmpty()));
        if (viaLauncher) {
            QCOMPARE(got, QByteArray("Upgrade"));
            QCOMPARE(run.events(), QStringList{QStringLiteral("asked the launcher")});
            QCOMPARE(ReadWholeFile(run.Old), FProbe);
            QCOMPARE(run.stagingFolders(), QStringList());
        } else {
            QCOMPARE(got, QByteArray());
            const QStringList lines = run.events();
            QCOMPARE(lines.value(0), QStringLiteral("handed over"));
            QCOMPARE(lines.value(2), QStringLiteral("running: ") + run.Old);
            QCOMPARE(ReadWholeFile(run.Old), FRelease);
        }
    }

    // A release that fails the check starts nothing and leaves everything as
    // it was: a bad signature, and a good one for an older or the same
    // build, or for another module or platform (a rollback by an old signed
    // build stored with a newer stamp).
    void refused_data() {
        QTest::addColumn<QByteArray>("release");
        QTest::addColumn<QString>("reason");
        QByteArray flipped = FRelease;
        flipped[FRelease.size() / 2] = char(flipped[FRelease.size() / 2] ^ 0x01);
        const auto sign = [&](const ReleaseSignature::TIdentity& id) {
            return ReleaseSignature::Sign(FProbe, FKeys.Secret, id);
        };
        QTest::newRow("unsigned") << FProbe << QStringLiteral("没有发布签名");
        QTest::newRow("foreign key") << ReleaseSignature::Sign(FProbe, ReleaseSignature::GenerateKeyPair().Secret,
                                                               identity(Newer))
                                     << QStringLiteral("签名无效");
        QTest::newRow("one flipped byte") << flipped << QStringLiteral("签名无效");
        QTest::newRow("cut short") << FRelease.left(FRelease.size() - 100) << QString();
        QTest::newRow("older build") << sign(identity(QStringLiteral("2000-01-01 00:00:00")))
                                     << QStringLiteral("不会退回旧版本");
        QTest::newRow("the same build") << sign(identity(ModuleVersion)) << QStringLiteral("不会退回旧版本");
        QTest::newRow("another module") << sign(identity(Newer, QStringLiteral("Veyra智慧生产系统/其他")))
                                        << QStringLiteral("Veyra智慧生产系统/其他");
        QTest::newRow("another platform") << sign(identity(Newer, ModulePath, QStringLiteral("WIN64x")))
                                          << QStringLiteral("WIN64x");
    }
    void refused() {
        QFETCH(QByteArray, release);
        QFETCH(QString, reason);
        storeRelease(release);
        // The store claims a newer release, whatever the file is.
        FDb->ExecuteDirect(QStringLiteral("update desktop_app_modules set v64='%1'").arg(Newer).toUtf8());
        Run run;
        QVERIFY(start(run, FProbe, {QStringLiteral("--admin")}, QStringLiteral("error box: ")));
        // One error box (its text runs over two lines), nothing started.
        const QString report = run.events().join('\n');
        QVERIFY2(report.startsWith(QStringLiteral("error box: ")) && report.count(QStringLiteral("error box: ")) == 1 &&
                     report.contains(QStringLiteral("已被拒绝")) && report.contains(reason) &&
                     report.endsWith(QStringLiteral("程序继续运行当前版本。")),
                 qPrintable(report));
        QCOMPARE(ReadWholeFile(run.Old), FProbe);
        QCOMPARE(entries(run.App), QStringList{programName()});
    }

    // A failure at any step leaves a whole program at the installed path at
    // every moment: the old one up to the replacing rename, the new one
    // after it. On Windows the old file is moved aside and the new one moved
    // in: between the two the path names no file, and a failure to move in
    // moves the old one back. The process that failed shows its error box
    // and runs on.
    void failedStep_data() {
        QTest::addColumn<QString>("fail");      // role:step
        QTest::addColumn<QString>("box");       // the error box's text starts so
        QTest::addColumn<bool>("installed");    // the new program is at the old place afterwards
        QTest::addColumn<bool>("stagingStays"); // the staged copy runs on from there
        QTest::newRow("writing the download") << "old:write" << "无法写入新版本" << false << false;
        QTest::newRow("starting the download") << "old:start" << "无法启动下载的新版本" << false << false;
#ifdef MEROLAN_TEST_POSIX
        QTest::newRow("keeping the group") << "handoff:group" << "新版本无法保留旧版本的用户组和权限" << false
                                           << true;
#endif
        QTest::newRow("keeping the rights") << "handoff:rights" << "新版本无法保留旧版本的用户组和权限" << false
                                            << true;
#ifdef MEROLAN_TEST_POSIX
        QTest::newRow("replacing") << "handoff:replace" << "替换旧版本失败" << false << true;
#else
        QTest::newRow("moving the old one aside") << "handoff:move aside" << "替换旧版本失败" << false << true;
        QTest::newRow("moving the new one in") << "handoff:move in" << "替换旧版本失败" << false << true;
        // Moved in, the new program takes the folder's rights; when it cannot,
        // the old one goes back.
        QTest::newRow("taking the folder's rights") << "handoff:inherit rights"
                                                    << "替换旧版本失败" << false << true;
#endif
        QTest::newRow("starting the new program") << "handoff:start" << "启动新版本失败" << true << false;
    }
    void failedStep() {
        QFETCH(QString, fail);
        QFETCH(QString, box);
        QFETCH(bool, installed);
        QFETCH(bool, stagingStays);
#ifdef MEROLAN_TEST_POSIX
        if (fail == QLatin1String("handoff:group") && geteuid() != 0)
            QSKIP("the group is changed only when it differs, or by root");
#endif
        storeRelease(FRelease);
        Run run;
        prepare(run, FProbe);
        run.Env.insert(QStringLiteral("MEROLAN_PROBE_FAIL"), fail);
        const QFile::Permissions rights = QFile::permissions(run.Old);
        QVERIFY(launch(run, {QStringLiteral("--admin")}));
        QVERIFY(awaitReport(run, fail.startsWith(QLatin1String("old")) ? QStringLiteral("error box: ")
                                                                        : QStringLiteral("arg on: --admin")));
        const QStringList lines = run.lines();
        QVERIFY2(lines.contains(QStringLiteral("failing: ") + fail.section(':', 1)), qPrintable(lines.join('\n')));
        // Every step saw the old or the new program at the installed path,
        // or, while the old one was aside, nothing.
        for (const QString& l : lines)
            if (l.startsWith(QLatin1String("step: ")))
                QVERIFY2(l.endsWith(md5(FProbe)) || l.endsWith(md5(FRelease)) ||
                             (l.endsWith(QLatin1String(" missing")) &&
                              (l.contains(QLatin1String(" move in ")) || l.contains(QLatin1String(" move back ")))),
                         qPrintable(l));
        const QStringList events = run.events();
        const auto boxAt = std::find_if(events.begin(), events.end(),
                                        [](const QString& e) { return e.startsWith(QLatin1String("error box: ")); });
        QVERIFY(boxAt != events.end());
        QVERIFY2(boxAt->startsWith(QStringLiteral("error box: ") + box), qPrintable(*boxAt));
        QVERIFY(!events.contains(QStringLiteral("success box")));
        QCOMPARE(ReadWholeFile(run.Old), installed ? FRelease : FProbe);
        QCOMPARE(QFile::permissions(run.Old), rights);
        QCOMPARE(run.stagingFolders().size(), stagingStays ? 1 : 0);
        if (stagingStays)
            QCOMPARE(events.value(events.size() - 3),
                     QStringLiteral("running on: %1/%2/%3").arg(run.App, run.stagingFolders().value(0), programName()));
    }

    // Installed where the user may not write (Program Files for an ordinary
    // user): the upgrade goes to the per-user copy, and the installed
    // program, started again (the Start menu), hands over to that copy
    // instead of running the old release. Needs an ordinary user: root may
    // write every folder. The Windows leg runs it as one.
    void upgradeSticksForOrdinaryUser_data() {
        QTest::addColumn<bool>("linkedDataFolder");
        QTest::newRow("data folder") << false;
#ifdef MEROLAN_TEST_POSIX
        // The system names the running program by its resolved path.
        QTest::newRow("data folder reached through a symlink") << true;
#endif
    }
    void upgradeSticksForOrdinaryUser() {
        QFETCH(bool, linkedDataFolder);
        storeRelease(FRelease);
        Run run;
        // The per-user folders of Linux lie in the test's folder.
        QString data = run.Dir.filePath(QStringLiteral("data"));
        if (linkedDataFolder) {
            QVERIFY(QDir().mkpath(data));
            QVERIFY(QFile::link(data, run.Dir.filePath(QStringLiteral("data link"))));
            data = run.Dir.filePath(QStringLiteral("data link"));
        }
        const TDataHome home(data);
        prepare(run, FProbe);
        // Windows keeps no read-only mark on a folder: there the caller lays
        // out the installed program in a folder this user may not write.
        const QString given = qEnvironmentVariable("MEROLAN_TEST_READONLY_APP");
        if (!given.isEmpty()) {
            run.App = given;
            run.Old = run.App + '/' + programName();
            QCOMPARE(ReadWholeFile(run.Old), FProbe);
        }
        QVERIFY(QFile::setPermissions(run.App, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                   QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        const auto writable = qScopeGuard([&] {
            if (given.isEmpty())
                QFile::setPermissions(run.App, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        if (Platform::IsWritableDir(run.App))
            QSKIP("this user may write every folder");
        // The per-user folder as the program names it.
        SetVendorName(VendorNameConst);
        SetApplicationName(ApplicationNameConst);
        const QString copy = GetModuleConfigDir() + programName();
        QFile::remove(copy);
        QFile::remove(GetModuleConfigDir() + RefusedRecord);
        const auto noCopy = qScopeGuard([&] {
            QFile::remove(copy);
            QFile::remove(GetModuleConfigDir() + RefusedRecord);
        });
        // As the system names it.
        const QString runningCopy = QDir(EnsureModuleConfigDir()).canonicalPath() + '/' + programName();

        QVERIFY(launch(run, {QStringLiteral("--admin")}));
        QVERIFY(awaitReport(run, QStringLiteral("arg: --admin")));
        QStringList events = run.events();
        QVERIFY2(events.contains(QStringLiteral("running: ") + runningCopy), qPrintable(events.join('\n')));
        QCOMPARE(ReadWholeFile(copy), FRelease);
        QCOMPARE(ReadWholeFile(run.Old), FProbe);
        QVERIFY(QDir(GetModuleConfigDir())
                    .entryList({QStringLiteral(".merolan-upgrade-*")}, QDir::Dirs | QDir::Hidden)
                    .isEmpty());

        // Started again from the installed place: the new release runs.
        QFile::remove(run.Report);
        run.Env.insert(QStringLiteral("MEROLAN_PROBE_NO_UPGRADE"), QStringLiteral("1"));
        QVERIFY(launch(run, {QStringLiteral("--admin")}));
        QVERIFY(awaitReport(run, QStringLiteral("bytes: ")));
        events = run.events();
        QCOMPARE(events, (QStringList{QStringLiteral("started: ") + runningCopy,
                                      QStringLiteral("bytes: ") + md5(FRelease)}));
    }

    // The installed program starts exactly the bytes it checked: a file
    // renamed over the per-user copy right after the check is not started.
    // The started copy stands for the per-user copy, and its run folder goes.
    void copyReplacedAfterCheck() {
        Run run;
        const TDataHome home(run.Dir.filePath(QStringLiteral("data")));
        prepare(run, FProbe);
        const QString copy = placePerUserCopy(FRelease);
        const auto noCopy = qScopeGuard([&] { removePerUserCopy(); });
        const QString other = GetModuleConfigDir() + QStringLiteral("other");
        QVERIFY(WriteWholeFile(other, FProbe));
        QVERIFY(QFile::setPermissions(other, QFile::permissions(copy)));
        run.Env.insert(QStringLiteral("MEROLAN_PROBE_NO_UPGRADE"), QStringLiteral("1"));
        run.Env.insert(QStringLiteral("MEROLAN_PROBE_SWAP"), other);
        QVERIFY(launch(run, {QStringLiteral("--admin")}));
        QVERIFY(awaitReport(run, QStringLiteral("bytes: ")));
        const QStringList events = run.events();
        const QString runningCopy = QDir(GetModuleConfigDir()).canonicalPath() + '/' + programName();
        QCOMPARE(events, (QStringList{QStringLiteral("swapped"), QStringLiteral("started: ") + runningCopy,
                                      QStringLiteral("bytes: ") + md5(FRelease)}));
        QCOMPARE(ReadWholeFile(copy), FProbe);
#ifdef MEROLAN_TEST_POSIX
        // Linux lets the folder go while its program runs.
        QCOMPARE(runFolders(), QStringList());
#endif
        // The next start removes what is left; the unsigned copy is not started.
        QFile::remove(run.Report);
        run.Env.remove(QStringLiteral("MEROLAN_PROBE_SWAP"));
        QVERIFY(awaitRunFoldersGone([&] { return launch(run, {QStringLiteral("--admin")}); }));
        QVERIFY(awaitReport(run, QStringLiteral("bytes: ")));
        QCOMPARE(run.events().value(0), QStringLiteral("started: ") + run.Old);
    }

    // A signed newer copy that does not get as far as its main window: the
    // installed program logs why, runs itself, and starts that copy again only
    // once it has changed. A copy that answers after the wait ends itself.
    void unrunnableCopy_data() {
        QTest::addColumn<QString>("behaviour");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<QString>("copySays");
        QTest::newRow("exits at once") << "exit" << "启动后没有运行起来（进程已结束）" << "copy exits";
        // Ended by the installed program once the wait is over.
        QTest::newRow("stuck before its window") << "hang" << "已结束没有确认启动的新版本的进程" << "copy pid: ";
        // Where the system would not end it, it ends itself on finding the refusal.
        QTest::newRow("answers after the wait") << "late" << "无法结束没有确认启动的新版本的进程" << "ended itself";
    }
    void unrunnableCopy() {
        QFETCH(QString, behaviour);
        QFETCH(QString, logged);
        QFETCH(QString, copySays);
        Run run;
        const TDataHome home(run.Dir.filePath(QStringLiteral("data")));
        prepare(run, FProbe);
        const QString copy = placePerUserCopy(FRelease);
        const auto noCopy = qScopeGuard([&] { removePerUserCopy(); });
        run.Env.insert(QStringLiteral("MEROLAN_PROBE_NO_UPGRADE"), QStringLiteral("1"));
        run.Env.insert(QStringLiteral("MEROLAN_PROBE_ACK"), behaviour);
        run.Env.insert(QStringLiteral("MEROLAN_PROBE_ACK_WAIT"), QStringLiteral("3000"));
        const QString log = run.App + QStringLiteral("/merolan.log");
        const QString keptOn = QStringLiteral("本程序继续运行；在它被更换之前不再启动它");

        QVERIFY(launch(run, {QStringLiteral("--admin")}));
        QVERIFY(awaitReport(run, copySays));
        QVERIFY(awaitReport(run, QStringLiteral("bytes: ")));
        // Never two instances: the copy is gone once the program runs on.
        const QStringList pids = run.events().filter(QStringLiteral("copy pid: "));
        QCOMPARE(pids.size(), 1);
        const qint64 copyPid = pids[0].mid(10).toLongLong();
        QTRY_VERIFY_WITH_TIMEOUT(!Platform::ProcessRunning(copyPid), 20000);
        QStringList events = run.events();
        QVERIFY2(events.contains(QStringLiteral("started: ") + run.Old), qPrintable(events.join('\n')));
        QCOMPARE(events.count(QStringLiteral("bytes: ") + md5(FProbe)), 1);
        QVERIFY(!events.contains(QStringLiteral("bytes: ") + md5(FRelease)));
        QString text = QString::fromUtf8(ReadWholeFile(log));
        QVERIFY2(text.contains(logged) && text.contains(keptOn), qPrintable(text));
        // The copy stays where the links find it.
        QCOMPARE(ReadWholeFile(copy), FRelease);

        // Started again: that copy is not tried.
        QFile::remove(run.Report);
        QVERIFY(launch(run, {QStringLiteral("--admin")}));
        QVERIFY(awaitReport(run, QStringLiteral("bytes: ")));
        QCOMPARE(run.events(), (QStringList{QStringLiteral("started: ") + run.Old,
                                            QStringLiteral("bytes: ") + md5(FProbe)}));
        text = QString::fromUtf8(ReadWholeFile(log));
        QVERIFY2(text.contains(QStringLiteral("上次没有确认启动，在它被更换之前不再启动它")),
                 qPrintable(text));

        // Once the copy has changed it is tried again, and runs.
        QFile::remove(run.Report);
        run.Env.remove(QStringLiteral("MEROLAN_PROBE_ACK"));
        QVERIFY(
            WriteWholeFile(copy, ReleaseSignature::Sign(FProbe, FKeys.Secret,
                                                        identity(QStringLiteral("2999-01-02 00:00:00")))));
        QVERIFY(launch(run, {QStringLiteral("--admin")}));
        QVERIFY(awaitReport(run, QStringLiteral("bytes: ")));
        const QString runningCopy = QDir(GetModuleConfigDir()).canonicalPath() + '/' + programName();
        QCOMPARE(run.events().value(0), QStringLiteral("started: ") + runningCopy);
    }

    // After a failed hand-off the copy runs on from its staging folder; an
    // upgrade from there replaces the installed program, not that copy, and
    // the options of the failed hand-off do not travel on.
    void retryAfterFailedHandOff() {
        Run run;
        QVERIFY(upgradeWith(run, {{"MEROLAN_PROBE_FAIL", QByteArray("handoff:") + ReplaceStep + ":1"}, {"MEROLAN_PROBE_RETRY", "1"}},
                            QStringLiteral("arg: --admin")));
        QStringList events = run.events();
        QVERIFY2(events.value(1).startsWith(QStringLiteral("error box: 替换旧版本失败")), qPrintable(events.join('\n')));
        QVERIFY(events.value(2).startsWith(QStringLiteral("running on: ") + run.App + "/.merolan-upgrade-"));
        QCOMPARE(events.mid(3, 2), (QStringList{QStringLiteral("arg on: --upgrading=\"%1\"").arg(run.Old),
                                                QStringLiteral("arg on: --admin")}));
        events.remove(3, 2);
        QCOMPARE(events.mid(3, 3), (QStringList{QStringLiteral("handed over"), QStringLiteral("success box"),
                                                QStringLiteral("running: ") + run.Old}));
        const QString firstStaged = events.value(2).mid(QStringLiteral("running on: ").size());
        QVERIFY(events.value(6).startsWith(QStringLiteral("arg: --upgraded=\"") + run.App + "/.merolan-upgrade-"));
        QVERIFY(!events.value(6).contains(firstStaged));
        QCOMPARE(events.mid(7), QStringList{QStringLiteral("arg: --admin")});
        QCOMPARE(ReadWholeFile(run.Old), FRelease);
        // The copy that failed stays in its folder: it was running.
        QCOMPARE(ReadWholeFile(firstStaged), FRelease);
    }

    // A second upgrade from an upgraded run: its hand-off fails, and the
    // failure is not followed by the success notice of the first upgrade.
    void secondUpgradeFails() {
        Run run;
        QVERIFY(upgradeWith(run, {{"MEROLAN_PROBE_ROUNDS", "2"}, {"MEROLAN_PROBE_FAIL", QByteArray("handoff:") + ReplaceStep + ":2"}},
                            QStringLiteral("arg on: --admin")));
        const QStringList events = run.events();
        const qsizetype box =
            std::find_if(events.begin(), events.end(),
                         [](const QString& e) { return e.startsWith(QLatin1String("error box: ")); }) -
            events.begin();
        QVERIFY2(box > 0 && events[box].startsWith(QStringLiteral("error box: 替换旧版本失败")),
                 qPrintable(events.join('\n')));
        QCOMPARE(events.count(QStringLiteral("success box")), 1);
        QVERIFY(events.indexOf(QStringLiteral("success box")) < box);
        // The failed copy got only its own hand-off option, not the first
        // upgrade's --upgraded.
        QVERIFY(events[box + 1].startsWith(QStringLiteral("running on: ")));
        QCOMPARE(events.mid(box + 2), (QStringList{QStringLiteral("arg on: --upgrading=\"%1\"").arg(run.Old),
                                                   QStringLiteral("arg on: --admin")}));
        QCOMPARE(ReadWholeFile(run.Old), FRelease);
    }

#ifdef MEROLAN_TEST_POSIX
    // A group-shared install, two plant users in one group: the owner
    // "daemon" installed it for the group "users" with rights rwxr-x---;
    // "nobody", a member of "users" with another primary group, upgrades it.
    // The new file keeps the group and exactly the rights, so "daemon" can
    // still run it and a user outside the group still cannot.
    void sharedGroupInstall() {
        if (geteuid() != 0)
            QSKIP("needs root to run the processes as other users");
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            QSKIP("setpriv (util-linux) is missing");
        constexpr uid_t Daemon = 1, Nobody = 65534, Bin = 2;
        constexpr gid_t Users = 100, NoGroup = 65534;
        storeRelease(FRelease);
        Run run;
        prepare(run, FProbe);
        QVERIFY(chmod(QFile::encodeName(run.Dir.path()).constData(), 0755) == 0);
        QVERIFY(chown(QFile::encodeName(run.App).constData(), 0, Users) == 0);
        QVERIFY(chmod(QFile::encodeName(run.App).constData(), 0775) == 0);
        QVERIFY(chown(QFile::encodeName(run.Old).constData(), Daemon, Users) == 0);
        QVERIFY(chmod(QFile::encodeName(run.Old).constData(), 0750) == 0);
        QVERIFY(WriteWholeFile(run.Report, QByteArray()));
        QVERIFY(chmod(QFile::encodeName(run.Report).constData(), 0666) == 0);
        const auto as = [&](uid_t uid, gid_t gid, const QString& groups, const QStringList& args,
                            bool hello = false) {
            QProcess p;
            QProcessEnvironment env = run.Env;
            if (hello)
                env.insert(QStringLiteral("MEROLAN_PROBE_HELLO"), QStringLiteral("1"));
            p.setProcessEnvironment(env);
            // The shell runs the program as that user: setpriv itself would
            // still have root's rights at its exec.
            p.start(setpriv, QStringList{QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(gid),
                                         groups.isEmpty() ? QStringLiteral("--clear-groups")
                                                          : QStringLiteral("--groups=") + groups,
                                         QStringLiteral("--"), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                         QStringLiteral("exec \"$0\" \"$@\""), run.Old} +
                                 args);
            return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        };
        QCOMPARE(as(Nobody, NoGroup, QStringLiteral("100"), {QStringLiteral("--admin")}), 0);
        QVERIFY(awaitReport(run, QStringLiteral("arg: --admin")));
        QVERIFY2(run.events().contains(QStringLiteral("success box")), qPrintable(run.lines().join('\n')));
        QCOMPARE(ReadWholeFile(run.Old), FRelease);
        struct stat st {};
        QVERIFY(stat(QFile::encodeName(run.Old).constData(), &st) == 0);
        QCOMPARE(st.st_uid, Nobody);
        QCOMPARE(st.st_gid, Users);
        QCOMPARE(st.st_mode & 07777, mode_t(0750));
        // The other group member runs it; someone outside the group cannot.
        QCOMPARE(as(Daemon, Daemon, QStringLiteral("100"), {}, true), 0);
        QCOMPARE(run.lines().count(QStringLiteral("hello")), 1);
        QVERIFY(as(Bin, Bin, QString(), {}, true) != 0);
        QCOMPARE(run.lines().count(QStringLiteral("hello")), 1);
    }

    // Once another process has replaced the file, the running program's
    // path still names its place, not "<path> (deleted)": an upgrade from it
    // goes to that place.
    void replacedWhileRunning() {
        Run run;
        prepare(run, FProbe);
        QProcess p;
        run.Env.insert(QStringLiteral("MEROLAN_PROBE_AWAIT_CLOSE"), QStringLiteral("1"));
        p.setProcessEnvironment(run.Env);
        storeRelease(FRelease);
        // Held in the launcher's wait until the file has been replaced.
        p.start(run.Old, {QStringLiteral("--enable_pipes")});
        QVERIFY(p.waitForStarted());
        QVERIFY(WriteWholeFile(run.Dir.filePath(QStringLiteral("other")), FProbe));
        QVERIFY(QFile::setPermissions(run.Dir.filePath(QStringLiteral("other")), QFile::permissions(run.Old)));
        QVERIFY(::rename(QFile::encodeName(run.Dir.filePath(QStringLiteral("other"))).constData(),
                         QFile::encodeName(run.Old).constData()) == 0);
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(60000));
        QVERIFY(awaitReport(run, QStringLiteral("running: ")));
        QVERIFY(run.events().contains(QStringLiteral("running: ") + run.Old));
        QCOMPARE(entries(run.App), QStringList{programName()});
        QCOMPARE(ReadWholeFile(run.Old), FRelease);
    }
#endif
};

QTEST_GUILESS_MAIN(tst_upgrade_handoff)
#include "tst_upgrade_handoff.moc"
