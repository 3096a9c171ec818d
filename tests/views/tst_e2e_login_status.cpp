#include "config/app_cfg.h"
#include "db/DM.h"
#include "plant/humidity.h"
#include "shell/main.h"
#include "store/session_holder.h"
#include "support/dialog_script.h"
#include "support/frame_host.h"
#include "support/main_window_fixture.h"
#include "views/dlg_user_login.h"
#include "views/fra_status.h"
#include "widgets/sys_tree_view.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

// End to end on the test server: the program's window connects, a person
// logs in by password through the login dialog, and the status view shows
// the test plant's machines (sql/test_fixture.sql) with the states the
// server derives from their latest readings. Everything below the window
// is the program's own: the stores, the query layer, the server's view.
// The same login and the status view's refresh after the connection was lost
// while the program ran (an idle night, a server restart): the next action
// works on a new connection without an error box, with the client identity
// read again.
class tst_e2e_login_status : public QObject {
    Q_OBJECT
    MainWindowFixture F;
    FrameHost FHost;

    QString processCount(unsigned long id) {
        return F.Scalar(
            QStringLiteral("select count(*) from information_schema.processlist where id=%1").arg(id));
    }
    // Runs the test server's script with the fixture's server directory.
    bool serverScript(const QStringList& args) {
        const QString scripts = qEnvironmentVariable("MEROLAN_SCRIPTS_DIR");
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QStringLiteral("bash"), QStringList{scripts + QStringLiteral("/mariadb_local.sh")} + args);
        return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    void loseConnection(const QString& how) {
        const unsigned long id = F.DM->AppDB->ThreadID();
        QVERIFY(id != 0);
        if (how == QLatin1String("idle")) {
            // The server's idle limit, as after a night without use.
            F.DM->AppDB->ExecuteDirect("set session wait_timeout=1");
            QTRY_COMPARE_WITH_TIMEOUT(processCount(id), QStringLiteral("0"), 30000);
        } else {
            const QString dir = qEnvironmentVariable("MEROLAN_TEST_DB_DIR");
            QVERIFY(!dir.isEmpty());
            F.Reset(); // drops the observer before the server goes
            F.DM->AppDB->ExecuteDirect("select 1");
            QVERIFY(serverScript({QStringLiteral("stop"), dir}));
            QVERIFY(serverScript(
                {QStringLiteral("start"), dir, QString::number(F.Server.Port), F.Server.Password}));
        }
        QVERIFY(F.DM->AppDB->Connected()); // the program has not noticed yet
    }

    static QStringList alarmRows(QWidget* view) {
        QStringList rows;
        auto* list = NamedChild<QTreeWidget>(view, "lvAlarms");
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows << list->topLevelItem(i)->text(0) + QLatin1Char('|') + list->topLevelItem(i)->text(1);
        rows.sort();
        return rows;
    }
    // The hint the map gives for the machine drawn under the point.
    static QString hintAt(TfraStatus* view, const QString& machine) {
        for (const auto& c : view->Area()->FChildren)
            if (c->FTitle == machine) {
                const TScreenRect r = c->FScreenRect.Normalized();
                return view->pbShowHint(QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
            }
        return QStringLiteral("<%1 not on the map>").arg(machine);
    }

private slots:
    void initTestCase() { QVERIFY2(F.SetUp(QStringLiteral("merolan_t_e2e_status")), qPrintable(F.Error)); }
    void cleanupTestCase() {
        FHost.Close();
        F.TearDown();
    }
    void init() {
        F.StartCase();
        F.Configure(0);
    }

    void passwordLoginShowsThePlant() {
        DialogScript script;
        QString prompt;
        script.On(LoginDialogName, [&prompt](QWidget* dlg) {
            prompt = TextOf(dlg, "lbPrompt");
            LogIn(QStringLiteral("user1"), QStringLiteral("pw1"))(dlg);
        });
        auto window = std::make_unique<TfmMain>(F.Context());
        window->show();
        QTRY_VERIFY(script.Done());
        QCOMPARE(prompt, QStringLiteral("请刷卡或输入登录名、密码"));
        QVERIFY(F.Boxes.isEmpty());
        QVERIFY(window->ModuleFrame);

        // The status view opens on the first workshop, fitted to its box.
        auto* view = NamedChild<TfraStatus>(window.get(), "fraStatus");
        QVERIFY(view->isVisible());
        auto* tree = NamedChild<QTreeWidget>(view, "tvLayouts");
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("Veyra生产布局"));
        QCOMPARE(NodeIDOf(tree->currentItem()), 2);
        QTRY_COMPARE(view->Zoom(), 1.0);
        NamedChild<QWidget>(view, "pb")->grab();
        QCOMPARE(NamedChild<QLabel>(view, "pnStatsTitle")->text(), QStringLiteral("车间A机台统计"));
        QCOMPARE(
            NamedChild<QLabel>(view, "lbStatus")->text(),
            QStringLiteral(
                "贴片机：6 台\n  温湿度报警：2 台\n  传感器故障：1 台\n\nReflow：2 台\n  通信故障：1 台"));
        // The fixture's readings are of 2024: every machine of the workshop
        // whose sensor reported has stopped reporting since.
        QCOMPARE(alarmRows(view),
                 (QStringList{"A1-01|数据中断", "A1-02|数据中断", "A1-02|温湿度报警", "A1-03|传感器故障",
                              "A1-03|数据中断", "A1-05|数据中断", "A1-05|通信故障", "A10-01|数据中断",
                              "A10-01|温湿度报警", "A10-02|数据中断"}));
        QVERIFY(QRegularExpression(QStringLiteral("^ \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d 刷新$"))
                    .match(NamedChild<QLabel>(view, "lbRefreshTime")->text())
                    .hasMatch());

        // The person opens a line: each machine's state under the mouse.
        tree->setCurrentItem(FindNodeByID(tree, 3));
        QTRY_COMPARE(view->Zoom(), 1.0);
        NamedChild<QWidget>(view, "pb")->grab();
        QCOMPARE(NamedChild<QLabel>(view, "pnStatsTitle")->text(), QStringLiteral("线1机台统计"));
        QCOMPARE(hintAt(view, QStringLiteral("A1-01")),
                 QStringLiteral("机台号：A1-01\r\n温度：28.0℃\r\n相对湿度：65.0%\r\n绝对湿度：%1g/m³")
                     .arg(RHToAbsH(28, 65), 4, 'f', 1));
        QVERIFY(hintAt(view, QStringLiteral("A1-02")).endsWith(QStringLiteral("\r\n报警：温度过高")));
        QCOMPARE(hintAt(view, QStringLiteral("A1-03")), QStringLiteral("机台号：A1-03\r\n报警：传感器故障"));
        QCOMPARE(hintAt(view, QStringLiteral("A1-04")),
                 QStringLiteral("机台号：A1-04\r\n通信正常\r\n未装温湿度传感器"));
        QCOMPARE(hintAt(view, QStringLiteral("A1-05")), QStringLiteral("机台号：A1-05\r\n报警：通信故障"));

        // The session and its row: who, from which desk, and the person's last login.
        QVERIFY(F.Sessions->Current());
        QCOMPARE(F.Sessions->LoginID(), QStringLiteral("user1"));
        auto rows = F.OpLog();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].Type, QStringLiteral("登录成功"));
        QCOMPARE(rows[0].Operator, QStringLiteral("user1(用户一)"));
        QVERIFY(rows[0].DescNull);
        QVERIFY2(
            QRegularExpression(QStringLiteral("^.+\\(127\\.0\\.0\\.1\\)$")).match(rows[0].Client).hasMatch(),
            qPrintable(rows[0].Client));
        QCOMPARE(F.Scalar(QStringLiteral("select last_login_client from org_employees where emp_id=3")),
                 rows[0].Client);
        QCOMPARE(F.Scalar(QStringLiteral("select count(*) from org_employees E join op_log L on "
                                         "L.op_time=E.last_login_time where E.emp_id=3")),
                 QStringLiteral("1"));

        // Closing the program ends the session with its row.
        window.reset();
        QVERIFY(!F.Sessions->Current());
        rows = F.OpLog();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1].Type, QStringLiteral("登录注销"));
        QCOMPARE(rows[1].Operator, rows[0].Operator);
        QCOMPARE(rows[1].Client, rows[0].Client);
        QCOMPARE(rows[1].Desc, QStringLiteral("用户退出模块"));
        QVERIFY(F.Boxes.isEmpty());
    }

    void loginAndRefreshAfterLoss_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("idle connection dropped by the server") << "idle";
        QTest::newRow("server restarted") << "restart";
    }
    void loginAndRefreshAfterLoss() {
        QFETCH(QString, how);
        // The server is stopped and started by its Linux script.
        if (how == QLatin1String("restart") && QSysInfo::productType() == QLatin1String("windows"))
            QSKIP("the test server's script runs on Linux");
        F.Reset();
        const unsigned long before = F.DM->AppDB->ThreadID();
        loseConnection(how);
        F.Boxes.clear();

        // The login: the first 确定 works, without an error box.
        TdlgUserLogin d(F.Context());
        d.show();
        d.findChild<QLineEdit*>(QStringLiteral("leLoginID"))->setText(QStringLiteral("user1"));
        d.findChild<QLineEdit*>(QStringLiteral("lePasswd"))->setText(QStringLiteral("pw1"));
        d.findChild<QPushButton*>(QStringLiteral("bbtOK"))->click();
        QVERIFY2(F.Boxes.isEmpty(), qPrintable(F.Boxes.isEmpty() ? QString() : F.Boxes[0].Text));
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QVERIFY(F.DM->AppDB->Connected());
        QVERIFY(F.DM->AppDB->ThreadID() != before);
        QCOMPARE(F.DM->ClientID, GetLocalComputerName() + QStringLiteral("(127.0.0.1)"));

        // The status view and its refresh work on the new connection.
        const int boxes = int(F.Boxes.size());
        QVERIFY(FHost.Open(F.Context(), QSize(1200, 700)));
        auto* view = FHost.View<TfraStatus>("fraStatus");
        auto* time = view->findChild<QLabel*>(QStringLiteral("lbRefreshTime"));
        time->setText(QString());
        view->findChild<QToolButton*>(QStringLiteral("sbtRefresh"))->click();
        QCOMPARE(F.Boxes.size(), boxes);
        QVERIFY(time->text().endsWith(QStringLiteral(" 刷新")));
        QVERIFY(!view->findChild<QLabel*>(QStringLiteral("lbStatus"))->text().isEmpty());
        FHost.Close();
    }
};

QTEST_MAIN(tst_e2e_login_status)
#include "tst_e2e_login_status.moc"
