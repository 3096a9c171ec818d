#include "config/app_cfg.h"
#include "config/log.h"
#include "config/module_consts.h"
#include "platform/log_file.h"
#include "platform/program_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {
QByteArray readLog() {
    QFile f(LogFileNameFor(Platform::ProgramFilePath()));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class tst_log : public QObject {
    Q_OBJECT
    QString logPath() const { return LogFileNameFor(Platform::ProgramFilePath()); }

private slots:
    void init() {
        LogClose();
        QFile::remove(logPath());
        QDir().rmdir(logPath()); // left by a failed run
    }
    void cleanupTestCase() { LogClose(); }

    void fileName_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("log");
        QTest::newRow("extension replaced") << "/opt/apps/Merolan.exe"
                                            << "/opt/apps/Merolan.log";
        QTest::newRow("no extension") << "/usr/bin/merolan"
                                      << "/usr/bin/merolan.log";
        QTest::newRow("dot in folder only") << "/opt/v1.2/merolan"
                                            << "/opt/v1.2/merolan.log";
        QTest::newRow("last extension") << "/a/b.tar.gz"
                                        << "/a/b.tar.log";
    }
    void fileName() {
        QFETCH(QString, program);
        QFETCH(QString, log);
        QCOMPARE(LogFileNameFor(program), log);
    }

    void lineFormat() {
        LogInfo(QStringLiteral("程序启动"));
        LogError(QStringLiteral("出错了"));
        QCOMPARE(LogFileName(), logPath());
        const QString text = QString::fromUtf8(readLog());
        static const QRegularExpression re(
            QStringLiteral("^ \\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} Info\\] 程序启动\r\n"
                           " \\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} Error\\] 出错了\r\n$"));
        QVERIFY2(re.match(text).hasMatch(), qPrintable(text));
    }

    void formattedAndMultiLine() {
        LogInfoFmt(QStringLiteral("HID Keyboard device name: %s"), QStringLiteral("\\\\?\\HID#VID_FFFF"));
        LogErrorFmt(QStringLiteral("%s: %d"), QStringLiteral("n"), 42);
        LogInfo(QStringLiteral("line one\r\nline two"));
        const QStringList lines = QString::fromUtf8(readLog()).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 5); // four physical lines and the empty rest
        QVERIFY(lines[0].endsWith(QStringLiteral(" Info] HID Keyboard device name: \\\\?\\HID#VID_FFFF")));
        QVERIFY(lines[1].endsWith(QStringLiteral(" Error] n: 42")));
        QVERIFY(lines[2].endsWith(QStringLiteral(" Info] line one")));
        QCOMPARE(lines[3], QStringLiteral("line two"));
    }

    // Debug lines never create or touch the file, even as the first call of a run.
    void debugWritesNothing() {
        LogDebug(QStringLiteral("x"));
        LogDebugFmt(QStringLiteral("[%s:%s] %s"), QStringLiteral("db"), QStringLiteral("Execute"),
                    QStringLiteral("select 1"));
        QVERIFY(!QFile::exists(logPath()));
        QVERIFY(LogFileName().isEmpty());
    }

    // Each run starts the file afresh.
    void secondRunEmptiesFile() {
        LogInfo(QStringLiteral("first run"));
        LogClose();
        LogInfo(QStringLiteral("second run"));
        const QString text = QString::fromUtf8(readLog());
        QVERIFY(!text.contains(QStringLiteral("first run")));
        QVERIFY(text.contains(QStringLiteral("second run")));
    }

    // Lines reach the file at once, for programs following it.
    void readableWhileOpen() {
        LogInfo(QStringLiteral("a"));
        QVERIFY(readLog().endsWith(" a\r\n"));
        LogInfo(QStringLiteral("b"));
        QVERIFY(readLog().endsWith(" b\r\n"));
    }

    // Where the program's folder takes no log (a directory in the file's
    // place fails even for root), the log goes to the per-user folder, same
    // name and format.
    void unwritableFolderFallsBackToModuleDir() {
        QTemporaryDir home;
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        SetVendorName(VendorNameConst);
        SetApplicationName(ApplicationNameConst);
        QVERIFY(QDir().mkpath(logPath()));
        LogInfo(QStringLiteral("程序启动"));
        const QString fallback = GetModuleConfigDir() + QFileInfo(logPath()).fileName();
        QCOMPARE(LogFileName(), fallback);
        QFile f(fallback);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().endsWith(" Info] 程序启动\r\n"));
        LogClose();
        QVERIFY(QDir().rmdir(logPath()));
    }

    // A log that opens nowhere never stops the program; a later line tries again.
    void noLogAnywhereGoesOn() {
        QTemporaryDir home;
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        SetVendorName(VendorNameConst);
        SetApplicationName(ApplicationNameConst);
        const QString fallback = GetModuleConfigDir() + QFileInfo(logPath()).fileName();
        QVERIFY(QDir().mkpath(logPath()));
        QFile::remove(fallback); // where the per-user folder outlives the test (Windows)
        QVERIFY(QDir().mkpath(fallback));
        LogInfo(QStringLiteral("lost"));
        LogError(QStringLiteral("lost too"));
        QVERIFY(LogFileName().isEmpty());
        QVERIFY(QDir().rmdir(logPath()));
        LogInfo(QStringLiteral("after"));
        QCOMPARE(LogFileName(), logPath());
        QVERIFY(readLog().endsWith(" after\r\n"));
        QVERIFY(QDir().rmdir(fallback));
    }

    // Another running copy holding the file beside the program: this run logs
    // per user instead of failing.
    void heldFileFallsBack() {
        QTemporaryDir home;
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        SetVendorName(VendorNameConst);
        SetApplicationName(ApplicationNameConst);
        Platform::TLogFile other;
        QVERIFY(other.Open(logPath()));
        LogInfo(QStringLiteral("second copy"));
        QCOMPARE(LogFileName(), GetModuleConfigDir() + QFileInfo(logPath()).fileName());
    }
};

QTEST_APPLESS_MAIN(tst_log)
#include "tst_log.moc"
