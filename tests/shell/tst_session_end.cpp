#include "config/log.h"
#include "shell/main.h"
#include "support/dialog_script.h"
#include "support/main_window_fixture.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>

// The end of a Windows session (logoff, shutdown) as Wine delivers it:
// `wineboot --end-session` sends WM_QUERYENDSESSION and WM_ENDSESSION to
// every top-level window and then ends the process. The logged-in program
// must have written its 登录注销 row by then. The program runs in a child
// process (this test program started with --session-child), since the test
// itself must survive to look.

namespace {
const QString DbName = QStringLiteral("merolan_t_session_end");
const char ChildOption[] = "--session-child";

// The child: the main window against the test database, logged in as user1;
// says "ready <log file>" once the module frame is up, then runs until the
// session's end ends it.
int runChild(int argc, char* argv[]) {
    QApplication app(argc, argv);
    MainWindowFixture f;
    if (!f.SetUp(DbName)) {
        std::fprintf(stderr, "%s\n", qPrintable(f.Error));
        return 2;
    }
    f.Configure(0);
    DialogScript script;
    script.On(LoginDialogName, LogIn(QStringLiteral("user1"), QStringLiteral("pw1")));
    auto w = std::make_unique<TfmMain>(f.Context());
    w->show();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!w->ModuleFrame)
            return;
        poll.stop();
        std::printf("ready %s\n", LogFileName().toUtf8().constData());
        std::fflush(stdout);
    });
    poll.start(50);
    return app.exec();
}
} // namespace

class tst_session_end : public QObject {
    Q_OBJECT

private slots:
    void endSessionWritesLogoutRow() {
        TestServer server = TestServer::FromEnvironment();
        REQUIRE_TEST_SERVER(server);
        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({QString::fromLatin1(ChildOption)});
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start();
        QVERIFY(child.waitForStarted());
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += child.readAllStandardOutput()).contains('\n') ||
                                     child.state() == QProcess::NotRunning,
                                 60000);
        QVERIFY2(said.startsWith("ready "), (said + child.readAllStandardError()).constData());
        const QString log = QString::fromUtf8(said.mid(6).trimmed());

        QProcess wineboot;
        wineboot.start(QStringLiteral("wineboot.exe"), {QStringLiteral("--end-session")});
        QVERIFY(wineboot.waitForFinished(60000));
        // The session's end ends the program; nothing else does here.
        QVERIFY(child.waitForFinished(30000));

        AppFixture rows;
        rows.Database = DbName;
        const auto opLog = rows.OpLog();
        QVERIFY(!opLog.isEmpty());
        QCOMPARE(opLog.last().Type, QStringLiteral("登录注销"));
        QCOMPARE(opLog.last().Desc, QStringLiteral("用户退出模块"));
        QFile f(log);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY2(text.endsWith(QStringLiteral(" Info] 程序退出\r\n")), qPrintable(text.right(300)));
    }
};

int main(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], ChildOption) == 0)
            return runChild(argc, argv);
    QApplication app(argc, argv);
    tst_session_end t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_session_end.moc"
