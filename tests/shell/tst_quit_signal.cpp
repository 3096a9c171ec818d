#include "config/log.h"
#include "db/DM.h"
#include "shell/main.h"
#include "support/dialog_script.h"
#include "support/main_window_fixture.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <memory>
#include <unistd.h>

// Every case here runs the program's main loop to its end; once it has ended,
// Qt lets no later modal loop of the same process run, so these cases live in
// an executable of their own.

class tst_quit_signal : public QObject {
    Q_OBJECT
    MainWindowFixture F;


private slots:
    void initTestCase() { QVERIFY2(F.SetUp(QStringLiteral("merolan_t_quit")), qPrintable(F.Error)); }
    void cleanupTestCase() { F.TearDown(); }
    void init() { F.StartCase(); }

    // SIGTERM or SIGHUP (a logout, a shutdown, `kill`) ends the program as
    // closing the window does: out of the main loop, also from inside a modal
    // login dialog, then the session ends with "用户退出模块" and "程序退出" is
    // the last line of the log.
    void quitSignal_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("loggedIn");
        QTest::newRow("SIGTERM, logged in") << int(SIGTERM) << true;
        QTest::newRow("SIGHUP, logged in") << int(SIGHUP) << true;
        QTest::newRow("SIGTERM, in the login dialog") << int(SIGTERM) << false;
    }
    void quitSignal() {
        QFETCH(int, signal);
        QFETCH(bool, loggedIn);
        F.Configure(0);
        DialogScript script;
        if (loggedIn)
            script.On(LoginDialogName, LogIn(QStringLiteral("user1"), QStringLiteral("pw1")));
        else
            script.On(LoginDialogName, [signal](QWidget*) { ::kill(::getpid(), signal); });
        auto w = std::make_unique<TfmMain>(F.Context());
        w->show();
        if (loggedIn) {
            QTRY_VERIFY(w->ModuleFrame);
            QTimer::singleShot(0, [signal] { ::kill(::getpid(), signal); });
        }
        QCOMPARE(QApplication::exec(), 0); // the program's main loop ends
        QVERIFY(script.Done());
        QVERIFY(!w->isVisible());
        w.reset(); // the shut-down that follows the loop
        const auto rows = F.OpLog();
        if (loggedIn) {
            QVERIFY(!rows.isEmpty());
            QCOMPARE(rows.last().Type, QStringLiteral("登录注销"));
            QCOMPARE(rows.last().Desc, QStringLiteral("用户退出模块"));
        } else {
            QVERIFY(rows.isEmpty());
        }
        QVERIFY(F.LogText().endsWith(QStringLiteral(" Info] 程序退出\r\n")));
    }

    // The real program, ended by a signal while its login dialog waits:
    // it leaves normally (exit code 0) and its log ends with "程序退出".
    void quitSignalEndsProgram_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void quitSignalEndsProgram() {
        QFETCH(int, signal);
        const QString program = qEnvironmentVariable("MEROLAN_BINARY");
        if (program.isEmpty())
            QSKIP("MEROLAN_BINARY is not set");
        F.Configure(0);
        const QString log = LogFileNameFor(program);
        QFile::remove(log);
        QProcess p;
        p.setProgram(program);
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start();
        QVERIFY(p.waitForStarted());
        auto logHas = [&](const QString& text) {
            QFile f(log);
            return f.open(QIODevice::ReadOnly) && QString::fromUtf8(f.readAll()).contains(text);
        };
        // Logged once the handler is in place; the login dialog follows.
        QTRY_VERIFY_WITH_TIMEOUT(logHas(QStringLiteral("程序启动")), 30000);
        ::kill(pid_t(p.processId()), signal);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QFile f(log);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY2(text.endsWith(QStringLiteral(" Info] 程序退出\r\n")), qPrintable(text));
    }
};

QTEST_MAIN(tst_quit_signal)
#include "tst_quit_signal.moc"
