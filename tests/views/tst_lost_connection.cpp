#include "config/app_cfg.h"
#include "db/DM.h"
#include "support/frame_host.h"
#include "support/gui_fixture.h"
#include "store/session_holder.h"
#include "views/dlg_user_login.h"
#include "views/fra_status.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

// The connection to the application database is lost while the program runs
// (an idle night, a server restart): the next action works on a new
// connection without an error box, with the client identity read again.
class tst_lost_connection : public QObject {
    Q_OBJECT
    GuiAppFixture F;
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

private slots:
    void initTestCase() { QVERIFY2(F.SetUp(QStringLiteral("merolan_t_lost")), qPrintable(F.Error)); }
    void cleanupTestCase() {
        FHost.Close();
        F.Sessions->End(QString());
        F.TearDown();
    }

    void loginAndRefreshAfterLoss_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("idle connection dropped by the server") << "idle";
        QTest::newRow("server restarted") << "restart";
    }
    void loginAndRefreshAfterLoss() {
        QFETCH(QString, how);
        F.Sessions->End(QString());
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

QTEST_MAIN(tst_lost_connection)
#include "tst_lost_connection.moc"
