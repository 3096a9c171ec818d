/*
 * Runs the real main window through start, login, logout, upgrade notice and launcher messages. A
 * case configures the fixture, scripts the answers to coming dialogs, builds TfmMain from the
 * fixture's context and shows it; the event loop then connects and asks for a login. The fixture F
 * is shared by the whole class and records message boxes, log text and operation rows for the
 * checks. Answers must be in place before the event loop runs, since the dialogs open from there.
 */
#include "config/command_line.h"
#include "config/module_consts.h"
#include "db/DM.h"
#include "deploy/upgrade.h"
#include "platform/program_paths.h"
#include "platform/std_pipes.h"
#include "shell/main.h"
#include "support/dialog_script.h"
#include "support/main_window_fixture.h"
#include "support/test_sockets.h"
#include "users/pipes_manager.h"
#include "widgets/message_box.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

class tst_main_window : public QObject {
    Q_OBJECT
    MainWindowFixture F;

    // isVisible is true only when the parents are shown too, so the window must be shown before
    // this can return true.
    static bool startViewVisible(QWidget* w) {
        return w->findChild<QWidget*>(QStringLiteral("lbModuleName"))->isVisible() &&
               w->findChild<QWidget*>(QStringLiteral("sbtLogin"))->isVisible();
    }

private slots:
    // If this fails, Qt Test runs none of the test functions, so they can rely on a fixture that
    // is set up.
    void initTestCase() { QVERIFY2(F.SetUp(QStringLiteral("merolan_t_main")), qPrintable(F.Error)); }
    void cleanupTestCase() { F.TearDown(); }
    // Qt Test calls init before every test function and again for each data row, so the rows of
    // pipeMessage start afresh too.
    void init() { F.StartCase(); }

    void captionAndStartView() {
        F.Configure(0);
        TfmMain w(F.Context());
        QCOMPARE(w.windowTitle(), QStringLiteral("Merolan[版本：%1@%2]").arg(TargetOS, ModuleVersion));
        auto* name = w.findChild<QLabel*>(QStringLiteral("lbModuleName"));
        auto* version = w.findChild<QLabel*>(QStringLiteral("lbModuleVersion"));
        QVERIFY(name && version);
        QCOMPARE(name->text(), QStringLiteral("Merolan"));
        QCOMPARE(version->text(), QStringLiteral("版本：%1@%2").arg(TargetOS, ModuleVersion));
        QCOMPARE(name->font().pixelSize(), 96);
        QCOMPARE(version->font().pixelSize(), 32);
        // The pictures are the program's own resources.
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("imgCorp"))->pixmap().size(), QSize(704, 63));
        QVERIFY(!w.findChild<QLabel*>(QStringLiteral("imgBackground"))->pixmap().isNull());
        auto* login = w.findChild<QToolButton*>(QStringLiteral("sbtLogin"));
        QVERIFY(login);
        // Never smaller than every view needs, though designed smaller.
        QCOMPARE(w.minimumSize(), MainWindowMinimumSize);
        QVERIFY(MainWindowMinimumSize.width() >= 1125 && MainWindowMinimumSize.height() >= 596);
        // Anchored as designed: labels stretch with the width, the button keeps to the right edge.
        w.show();
        // The window comes up maximised, so it has to return to the normal state before resize can
        // set its size.
        w.setWindowState(Qt::WindowNoState);
        // The minimum is at least 1125 by 596, so Qt raises this request to MainWindowMinimumSize.
        w.resize(1125, 596);
        QTRY_COMPARE(w.size(), MainWindowMinimumSize);
        const int width = MainWindowMinimumSize.width();
        // The button's left edge keeps its designed distance from the window's right edge, 1125 -
        // 992 = 133; at a width of 1600 that gives 1600 - 133 = 1467.
        QTRY_COMPARE(login->geometry(), QRect(width - (1125 - 992), 16, 120, 48));
        // The label's left edge is fixed and its width follows the window less 1125 - 934 = 191,
        // so 1600 gives 1409.
        QCOMPARE(name->geometry(), QRect(112, 88, width - (1125 - 934), 106));
        w.resize(1600, 900);
        QTRY_COMPARE(login->geometry(), QRect(1467, 16, 120, 48));
        QCOMPARE(name->geometry(), QRect(112, 88, 1409, 106));
        QVERIFY(F.LogText().contains(QStringLiteral(" Info] 程序启动\r\n")));
    }

    void startViewToggles() {
        F.Configure(0);
        TfmMain w(F.Context());
        w.show();
        w.SetStartViewVisible(false);
        for (const char* n : {"imgCorp", "lbModuleName", "lbModuleVersion", "sbtLogin"})
            QVERIFY(!w.findChild<QWidget*>(QLatin1String(n))->isVisible());
        // The background picture is not part of the start view and stays when the rest is hidden.
        QVERIFY(w.findChild<QWidget*>(QStringLiteral("imgBackground"))->isVisible());
        w.SetStartViewVisible(true);
        for (const char* n : {"imgCorp", "lbModuleName", "lbModuleVersion", "sbtLogin"})
            QVERIFY(w.findChild<QWidget*>(QLatin1String(n))->isVisible());
    }

    // Connected, login cancelled: the start view with the login button stays.
    void startMessageConnectsThenLogin() {
        F.Configure(0);
        DialogScript script;
        script.On(LoginDialogName, Cancel);
        TfmMain w(F.Context());
        w.show();
        // The wait runs the event loop, which is where the connection is made and the login dialog
        // opens.
        QTRY_VERIFY(script.Done());
        QVERIFY(F.DM->AppDB->Connected());
        QVERIFY(w.isVisible());
        QVERIFY(startViewVisible(&w));
        QVERIFY(!w.ModuleFrame);
        QVERIFY(w.windowState() & Qt::WindowMaximized);
        QVERIFY(F.Boxes.isEmpty());
        // The login button leads to the same login; a privileged person opens the module.
        script.On(LoginDialogName, LogIn(QStringLiteral("user1"), QStringLiteral("pw1")));
        w.findChild<QToolButton*>(QStringLiteral("sbtLogin"))->click();
        // No wait is needed here: the button's login runs to its end within click().
        QVERIFY(script.Done());
        QVERIFY(w.ModuleFrame);
        QVERIFY(!startViewVisible(&w));
        QVERIFY(w.findChild<QWidget*>(QStringLiteral("fraStatus"))->isVisible());
    }

    // Refused authorisation leaves the Logged out state.
    void refusedLoginStaysLoggedOut() {
        F.Configure(0);
        DialogScript script;
        script.On(LoginDialogName, LogIn(QStringLiteral("user2"), QStringLiteral("pw2")));
        // Answers no to the question whether to log in again. It is set before the window starts
        // because the question follows the refused login directly; a yes would ask for another
        // login, for which the script has no answer.
        F.AnswerNext(false);
        TfmMain w(F.Context());
        w.show();
        QTRY_VERIFY(script.Done());
        // The script is done once the dialog is answered, and the box comes only after that, hence
        // a second wait.
        QTRY_COMPARE(F.Boxes.size(), 1);
        QCOMPARE(F.Boxes[0].Text, QStringLiteral("对不起，您未被授权使用本模块。\r\n需要重新登录吗？"));
        QVERIFY(!w.ModuleFrame);
        QVERIFY(startViewVisible(&w));
    }

    // Logout frees the frame, ends the session and asks for a login at once;
    // the next person gets a working frame with the views re-attached.
    void logoutAndSecondLogin() {
        F.Configure(0);
        DialogScript script;
        script.On(LoginDialogName, LogIn(QStringLiteral("user1"), QStringLiteral("pw1")));
        // Held by a pointer so that the window can be destroyed in mid-test and the rows written
        // at exit read afterwards.
        auto w = std::make_unique<TfmMain>(F.Context());
        w->show();
        QTRY_VERIFY(w->ModuleFrame);
        // A QPointer turns null when its object is deleted, which lets the check below see that
        // the old frame is gone.
        QPointer<QWidget> firstFrame = w->ModuleFrame;
        QWidget* status = w->findChild<QWidget*>(QStringLiteral("fraStatus"));
        QVERIFY(status && status->isVisible());

        // The second login must be scripted before the event is posted, as the logout opens the
        // dialog without a pause.
        script.On(LoginDialogName, LogIn(QStringLiteral("admin"), QStringLiteral("admin")));
        // Qt owns a posted event and deletes it after delivery, which happens in the wait below.
        QCoreApplication::postEvent(w.get(), new QEvent(LogoutMessage));
        QTRY_VERIFY(script.Done());
        QTRY_VERIFY(w->ModuleFrame);
        QVERIFY(!firstFrame);
        QCOMPARE(w->findChildren<QWidget*>(QStringLiteral("fraStatus")).size(), 1);
        // The same object as before the logout: the view outlives the frame it was shown in and
        // moves to the next one, so deleting a frame must not delete its views.
        QCOMPARE(w->findChild<QWidget*>(QStringLiteral("fraStatus")), status);
        QVERIFY(status->isVisible());
        QVERIFY(w->ModuleFrame->isAncestorOf(status));
        auto* button = w->ModuleFrame->findChild<QToolButton*>(QStringLiteral("sbtViewStatus"));
        QVERIFY(button->isChecked());
        // Switching views still works on the new frame.
        w->ModuleFrame->findChild<QToolButton*>(QStringLiteral("sbtViewEnvRec"))->click();
        QVERIFY(!status->isVisible());
        QVERIFY(!button->isChecked());
        // Somebody is still logged in here, so destroying the window must write the last logout
        // row. The rows are read only after this.
        w.reset(); // program exit

        const auto rows = F.OpLog();
        QStringList seen;
        // NULL is spelled out so that a missing description differs from an empty one.
        for (const auto& r : rows)
            seen << r.Type + ':' + (r.DescNull ? QStringLiteral("NULL") : r.Desc);
        // Both logouts have the same type and are told apart by the description: the first was
        // asked for by the user, the second came from leaving the module.
        QCOMPARE(seen,
                 QStringList({QStringLiteral("登录成功:NULL"), QStringLiteral("登录注销:用户注销登录"),
                              QStringLiteral("登录成功:NULL"), QStringLiteral("登录注销:用户退出模块")}));
        QVERIFY(F.LogText().endsWith(QStringLiteral(" Info] 程序退出\r\n")));
    }

    // Unreachable database: one error box, then the window closes.
    void failedConnectionClosesWindow() {
        F.Configure(1);
        // Created on the heap because WA_DeleteOnClose deletes the window when it closes; the
        // guard turning null is the sign that it did.
        auto* w = new TfmMain(F.Context());
        QPointer<TfmMain> guard(w);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        QTRY_VERIFY(!guard);
        QCOMPARE(F.Boxes.size(), 1);
        QCOMPARE(F.Boxes[0].Kind, MessageBox::Kind::Error);
        QVERIFY(F.Boxes[0].Text.startsWith(QStringLiteral("连接应用数据库失败\r\n")));
        QVERIFY(F.LogText().endsWith(QStringLiteral(" Info] 程序退出\r\n")));
    }

    // The upgrade notice comes before the connection is made. The hand-off
    // option names a staged copy of this program, as a finished upgrade
    // passes it.
    void upgradedNoticeFirst() {
        const QFileInfo self(Platform::ProgramFilePath());
        // The quotes are part of the argument, as no shell removes them here. For a program /a/m
        // the path is /a/.merolan-upgrade-done/m.
        SetCommandLine({self.filePath(),
                        QStringLiteral("--upgraded=\"%1/.merolan-upgrade-done/%2\"")
                            .arg(self.absolutePath(), self.fileName())});
        // False means that the program goes on with its normal start. This must run before the
        // window is built, because the window's start shows the notice from the result kept here.
        QVERIFY(!HandleUpgradeOptions([](const QString& text) { QFAIL(qPrintable(text)); }));
        F.Configure(0);
        // Starts as true so that a handler that is never called cannot pass for a notice before
        // the connection.
        bool connectedAtNotice = true;
        MessageBox::SetHandler([&](MessageBox::Kind k, const QString&, const QString& text) {
            F.Boxes.append({k, QString(), text});
            // Read inside the handler, since by the end of the test the connection has been made
            // and the order could no longer be seen.
            connectedAtNotice = F.DM->AppDB->Connected();
            return true;
        });
        DialogScript script;
        script.On(LoginDialogName, Cancel);
        TfmMain w(F.Context());
        w.show();
        QTRY_VERIFY(script.Done());
        QCOMPARE(F.Boxes.size(), 1);
        QCOMPARE(F.Boxes[0].Kind, MessageBox::Kind::Information);
        QCOMPARE(F.Boxes[0].Text, QStringLiteral("升级成功，正在运行新版本软件"));
        QVERIFY(!connectedAtNotice);
        // Puts the fixture's own recorder back; the handler above refers to a local variable and
        // must not outlive this test.
        F.RecordBoxes();
        // Later runs in this process are no upgrades.
        SetCommandLine({self.filePath()});
        // The outcome of an upgrade is kept for the whole process, so this call without the option
        // clears it for the tests that follow.
        QVERIFY(!HandleUpgradeOptions([](const QString&) {}));
        QVERIFY(!UpgradeSucceeded());
    }

    void pipeMessage_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("brought");
        QTest::newRow("exact") << "Bring Module To Front" << true;
        QTest::newRow("other case") << "bring module to front" << false;
        QTest::newRow("trailing blank") << "Bring Module To Front " << false;
        QTest::newRow("other message") << "Pipes Closed" << false;
    }
    // Only the exact launcher text brings the window to the front, maximised.
    void pipeMessage() {
        QFETCH(QString, text);
        QFETCH(bool, brought);
        F.Configure(0);
        DialogScript script;
        script.On(LoginDialogName, Cancel);
        TfmMain w(F.Context());
        w.show();
        QTRY_VERIFY(script.Done());
        // The window is maximised after its start, so it is first made normal; otherwise the check
        // below would hold without any message.
        w.setWindowState(Qt::WindowNoState);
        QTRY_VERIFY(!(w.windowState() & Qt::WindowMaximized));
        w.HandlePipeMessage(text);
        QCOMPARE(bool(w.windowState() & Qt::WindowMaximized), brought);
    }

    // The main window takes the launcher's messages while it exists: a text
    // written to the channel's pipe brings it to the front.
    void pipeChannelAttached() {
        std::intptr_t in = 0, out = 0;
        QVERIFY(TestSockets::CreatePipe(in, out));
        // The manager reads from the pipe's in end, while the test keeps the out end to write as
        // the launcher does.
        auto pipes = std::make_unique<TPipesManager>(in, Platform::PipeWriter::StdOutHandle(), true);
        F.Configure(0);
        {
            DialogScript script;
            script.On(LoginDialogName, Cancel);
            TModuleContext context = F.Context();
            context.Pipes = pipes.get();
            TfmMain w(context);
            // The handler is attached by the constructor, before the window is shown.
            QVERIFY(pipes->HasOnMessage());
            w.show();
            QTRY_VERIFY(script.Done());
            w.setWindowState(Qt::WindowNoState);
            QTRY_VERIFY(!(w.windowState() & Qt::WindowMaximized));
            QVERIFY(Platform::PipeWriter(out).Write("Bring Module To Front"));
            // The text travels through the pipe and the manager before it reaches the window, so
            // the result has to be waited for.
            QTRY_VERIFY(w.windowState() & Qt::WindowMaximized);
        }
        // Destroying the window takes its handler off the channel but leaves the channel itself
        // running.
        QVERIFY(!pipes->HasOnMessage());
        QVERIFY(pipes->IsActive());
        // The manager goes before the pipe ends are closed, so that it never reads from a closed
        // handle.
        pipes.reset();
        TestSockets::ClosePipeEnd(in);
        TestSockets::ClosePipeEnd(out);
    }

    void options_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("has");
        QTest::newRow("two dashes") << QStringList{"m", "--admin"} << true;
        QTest::newRow("one dash") << QStringList{"m", "-admin"} << true;
        QTest::newRow("with value") << QStringList{"m", "--admin=1"} << true;
        // The first argument is the program's name and is skipped even when it looks like the
        // option.
        QTest::newRow("program name ignored") << QStringList{"--admin"} << false;
        QTest::newRow("no dash") << QStringList{"m", "admin"} << false;
        // The name is compared whole, up to an equals sign if there is one, so a longer option
        // that begins with admin does not count.
        QTest::newRow("other option") << QStringList{"m", "--administrator"} << false;
    }
    void options() {
        QFETCH(QStringList, args);
        QFETCH(bool, has);
        QCOMPARE(HasOption(QStringLiteral("admin"), args), has);
    }
};

QTEST_MAIN(tst_main_window)
#include "tst_main_window.moc"
