/*
 * Starts the program named by MEROLAN_REPORT_BINARY as a child process and judges it from outside,
 * by its exit code, its two output streams and the files it leaves. The fixture fills a database
 * with one day of rows, and the child finds that database through the global configuration on
 * disk. All cases go through run() and share one temporary folder, so each uses file names of its
 * own. One case rewrites the shared configuration and restores it before its first check.
 */
#include "config/app_cfg.h"
#include "support/app_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#ifdef MEROLAN_TEST_POSIX
#include <sys/stat.h>
#endif

// merolan-report run as a scheduler runs it: a process of its own, with the
// family's global.cfg, no display and no login.
class tst_report_program : public QObject {
    Q_OBJECT
    AppFixture F;
    QTemporaryDir FDir;
    // Yesterday, fixed once when the object is made, so the seeded rows, the --day argument and
    // the expected file name all use the same date.
    const QDate FDay = QDate::currentDate().addDays(-1);

    // Code stays -1 when the process did not start, ran out of time or crashed. No case expects
    // -1, so such a run fails its comparison.
    struct TRun {
        int Code = -1;
        QString Out, Err;
    };
    TRun run(const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Both variables are taken out of the child's copy only. A report that needed a display
        // would otherwise pass on a desktop and fail under a scheduler.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        p.setProcessEnvironment(env);
        p.start(qEnvironmentVariable("MEROLAN_REPORT_BINARY"), args);
        // False also when the program could not be started. A child still running after 120
        // seconds is killed as p is destroyed on return.
        if (!p.waitForFinished(120000))
            return {};
        // After a crash exitCode() has no meaning, hence the check of exitStatus() first.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromLocal8Bit(p.readAllStandardOutput()),
                QString::fromLocal8Bit(p.readAllStandardError())};
    }
    QString day() const { return FDay.toString(QStringLiteral("yyyy-MM-dd")); }
    // A file that cannot be opened reads as empty, so a missing report fails the comparison in the
    // calling test.
    static QByteArray contents(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase() {
        // Checked before SetUp, so no database is made when there is no program to run. A skip
        // here skips the tests of the whole class.
        if (qEnvironmentVariable("MEROLAN_REPORT_BINARY").isEmpty())
            QSKIP("MEROLAN_REPORT_BINARY is not set");
        QVERIFY2(F.SetUp(QStringLiteral("merolan_t_report_program")), qPrintable(F.Error));
        // 48 readings half an hour apart that stay inside the day: seq 0 is 00:00 with 26.00, seq
        // 47 is 47 * 30 = 1410 minutes, 23:30, with 26.47.
        F.Exec(QStringLiteral(
                   "insert into machine_running_rec select 'B-01', timestamp('%1') + interval seq * 30 "
                   "minute, 26 + seq / 100, 65 from seq_0_to_47")
                   .arg(day()));
        F.Exec(QStringLiteral("insert into op_log(op_time, operator, client, op_type, op_desc) values "
                              "(timestamp('%1') + interval 10 hour, 'user1(用户一)', 'pc', '报警确认', "
                              "'machine=B-01 kind=T comment=已通知维修')")
                   .arg(day()));
    }
    void cleanupTestCase() { F.TearDown(); }

    // Into a folder: the name the records view proposes, a real PDF with the
    // area's title, the path on standard output.
    void writesTheReport() {
        // The slash at the end makes --out a folder. No --day is given, so the file name checked
        // below also fixes yesterday as the program's default day.
        const TRun r = run({QStringLiteral("--area"), QStringLiteral("车间B"), QStringLiteral("--out"),
                            FDir.path() + QLatin1Char('/')});
        QVERIFY2(r.Code == 0, qPrintable(r.Err));
        const QString file = FDir.filePath(QStringLiteral("车间B_日报_%1.pdf").arg(day()));
        QCOMPARE(r.Out.trimmed(), QDir::toNativeSeparators(file));
        QVERIFY(contents(file).startsWith("%PDF-"));
        // The text is checked only where pdftotext is installed. Elsewhere the test rests on the
        // exit code, the path and the PDF header.
        if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
            QProcess text;
            text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
            QVERIFY(text.waitForFinished(60000));
            const QString all = QString::fromUtf8(text.readAllStandardOutput());
            QVERIFY2(all.contains(QStringLiteral("【车间B】温湿度日报")), qPrintable(all));
            QVERIFY(all.contains(QStringLiteral("日期：%1").arg(day())));
            QVERIFY(all.contains(QStringLiteral("机台 B-01")));
            // The day's acknowledgement in the section of its own.
            QVERIFY(all.contains(QStringLiteral("报警与操作")));
            QVERIFY2(all.contains(QStringLiteral("已通知维修")), qPrintable(all));
        }
    }

    // Each failure has its code and names what is wrong; the older file of
    // that name stays byte for byte.
    void failures_data() {
        // In the rows below code 2 goes with arguments that are refused and code 3 with an area
        // that is not found.
        QTest::addColumn<QStringList>("args"); // "%out" stands for the file
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("named"); // in the message
        QTest::newRow("no area") << QStringList{"--out", "%out"} << 2 << "--area";
        QTest::newRow("no out") << QStringList{"--area", "车间B"} << 2 << "--out";
        // The right form but no such month. The next row is the reverse: a real date without its
        // leading zeros.
        QTest::newRow("bad day") << QStringList{"--area", "车间B", "--day", "2026-13-01", "--out", "%out"}
                                 << 2 << "--day";
        QTest::newRow("day of another form")
            << QStringList{"--area", "车间B", "--day", "2026-1-5", "--out", "%out"} << 2 << "--day";
        QTest::newRow("unknown option")
            << QStringList{"--area", "车间B", "--out", "%out", "--colour"} << 2 << "colour";
        QTest::newRow("machine of another area")
            << QStringList{"--area", "车间B", "--machines", "B-01,A1-01", "--out", "%out"} << 2 << "A1-01";
        QTest::newRow("folder that is not there")
            << QStringList{"--area", "车间B", "--out", "%missing/"} << 2 << "--out";
        QTest::newRow("unknown area") << QStringList{"--area", "车间Z", "--out", "%out"} << 3 << "车间Z";
        // 线1 exists only below 车间A, as subAreaAndMachines uses it, so an area must be given by its
        // full path.
        QTest::newRow("a part of a path is no area")
            << QStringList{"--area", "线1", "--out", "%out"} << 3 << "线1";
    }
    void failures() {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, named);
        const QString out = FDir.filePath(QStringLiteral("old.pdf"));
        // Written anew for each row, so that damage done by one row cannot show up in the next.
        QFile old(out);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older report");
        old.close();
        for (QString& a : args)
            a.replace(QLatin1String("%out"), out)
                .replace(QLatin1String("%missing"), FDir.filePath("missing"));
        const TRun r = run(args);
        QCOMPARE(r.Code, code);
        QVERIFY2(r.Err.contains(named), qPrintable(r.Err));
        QCOMPARE(contents(out), QByteArray("an older report"));
        // The program must refuse a missing folder, not create it.
        QVERIFY(!QFile::exists(FDir.filePath(QStringLiteral("missing"))));
    }

#ifdef MEROLAN_TEST_POSIX
    // A pipe named by --out is no file to replace: refused with code 1,
    // saying why, and left a pipe.
    void outThatIsNoFile() {
        const QString pipe = FDir.filePath(QStringLiteral("pipe.pdf"));
        QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        // A plain open for writing blocks on a pipe without a reader. A program that opened first
        // and looked later would hang here until run() gives up with -1.
        const TRun r = run({QStringLiteral("--area"), QStringLiteral("车间B"), QStringLiteral("--day"), day(),
                            QStringLiteral("--out"), pipe});
        QCOMPARE(r.Code, 1);
        QVERIFY2(r.Err.contains(pipe) && r.Err.contains(QStringLiteral("不是普通文件")), qPrintable(r.Err));
        QVERIFY(QFileInfo::exists(pipe) && !QFileInfo(pipe).isFile());
        QVERIFY(QFile::remove(pipe));
    }
#endif

    // A path below the root, with only some machines.
    void subAreaAndMachines() {
        const QString out = FDir.filePath(QStringLiteral("line1.pdf"));
        // initTestCase adds readings for B-01 only, so this case checks that the options are
        // accepted and a PDF comes out, not what it contains.
        const TRun r =
            run({QStringLiteral("--area"), QStringLiteral("车间A.线1"), QStringLiteral("--day"), day(),
                 QStringLiteral("--machines"), QStringLiteral("A1-01,A1-02"), QStringLiteral("--out"), out});
        QVERIFY2(r.Code == 0, qPrintable(r.Err));
        QVERIFY(contents(out).startsWith("%PDF-"));
    }

    // A database that cannot be reached: its own code, and the older file kept.
    void databaseNotReached() {
        const QString out = FDir.filePath(QStringLiteral("kept.pdf"));
        QFile old(out);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("kept");
        old.close();
        // Port 1: nothing listens there.
        F.Server.WriteGlobalConfig(GetFamilyConfigDir(), F.Database, F.Server.Password, 1);
        const TRun r = run({QStringLiteral("--area"), QStringLiteral("车间B"), QStringLiteral("--out"), out});
        // Restored before the checks, because a failing QCOMPARE leaves the function at once and
        // would leave port 1 in the shared configuration.
        F.Server.WriteGlobalConfig(GetFamilyConfigDir(), F.Database, F.Server.Password);
        QCOMPARE(r.Code, 4);
        QVERIFY(!r.Err.isEmpty());
        QCOMPARE(contents(out), QByteArray("kept"));
    }
};

// No GUI application is created, so the test itself needs no display either.
QTEST_GUILESS_MAIN(tst_report_program)
#include "tst_report_program.moc"
