#include "config/app_cfg.h"
#include "config/log.h"
#include "db/DM.h"
#include "shell/command_line.h"
#include "shell/main.h"
#include "shell/message_box.h"
#include "shell/module_consts.h"
#include "support/test_db.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {
const QString DbName = QStringLiteral("merolan_t_main");
struct Box {
    MessageBox::Kind kind;
    QString text;
    bool connected; // was the database connected when the box came up
};
} // namespace

class tst_main_window : public QObject {
    Q_OBJECT
    TestServer FServer = TestServer::FromEnvironment();
    QTemporaryDir FHome;
    QList<Box> FBoxes;

    void configure(quint16 port) {
        delete GlobalConfig;
        FServer.WriteGlobalConfig(GetFamilyConfigDir(), DbName, FServer.Password, port);
        GlobalConfig = new TGlobalConfig();
    }
    QString logText() {
        QFile f(LogFileName());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private slots:
    void initTestCase() {
        REQUIRE_TEST_SERVER(FServer);
        qputenv("XDG_DATA_HOME", FHome.path().toUtf8());
        SetVendorName(VendorNameConst);
        SetApplicationName(ApplicationNameConst);
        EnsureModuleConfigDir();
        FServer.RecreateDatabase(DbName);
        MessageBox::SetHandler([this](MessageBox::Kind k, const QString&, const QString& text) {
            FBoxes.append({k, text, fmDM->AppDB->Connected()});
            return true;
        });
        fmDM = new TfmDM();
    }
    void cleanupTestCase() {
        delete fmDM;
        delete GlobalConfig;
        GlobalConfig = nullptr;
        LogClose();
    }
    void init() {
        FBoxes.clear();
        SetCommandLine({QStringLiteral("merolan")});
        fmDM->AppDB->Close();
    }

    void captionAndStartView() {
        configure(0);
        TfmMain w;
        QCOMPARE(w.windowTitle(), QStringLiteral("Merolan[版本：WIN64@2019-08-24 20:11:22]"));
        auto* name = w.findChild<QLabel*>(QStringLiteral("lbModuleName"));
        auto* version = w.findChild<QLabel*>(QStringLiteral("lbModuleVersion"));
        QVERIFY(name && version);
        QCOMPARE(name->text(), QStringLiteral("Merolan"));
        QCOMPARE(version->text(), QStringLiteral("版本：WIN64@2019-08-24 20:11:22"));
        QCOMPARE(name->font().pixelSize(), 96);
        QCOMPARE(version->font().pixelSize(), 32);
        QVERIFY(w.findChild<QLabel*>(QStringLiteral("imgCorp")));
        QVERIFY(w.findChild<QLabel*>(QStringLiteral("imgBackground")));
        auto* login = w.findChild<QToolButton*>(QStringLiteral("sbtLogin"));
        QVERIFY(login);
        // Anchored as designed: labels stretch with the width, the button keeps to the right edge.
        w.show();
        w.setWindowState(Qt::WindowNoState);
        w.resize(1125, 596);
        QTRY_COMPARE(login->geometry(), QRect(992, 16, 120, 48));
        QCOMPARE(name->geometry(), QRect(112, 88, 934, 106));
        w.resize(1600, 900);
        QTRY_COMPARE(login->geometry(), QRect(1467, 16, 120, 48));
        QCOMPARE(name->geometry(), QRect(112, 88, 1409, 106));
        QVERIFY(logText().contains(QStringLiteral(" Info] 程序启动\r\n")));
    }

    void startViewToggles() {
        configure(0);
        TfmMain w;
        w.show();
        w.SetStartViewVisible(false);
        for (const char* n : {"imgCorp", "lbModuleName", "lbModuleVersion", "sbtLogin"})
            QVERIFY(!w.findChild<QWidget*>(QLatin1String(n))->isVisible());
        QVERIFY(w.findChild<QWidget*>(QStringLiteral("imgBackground"))->isVisible());
        w.SetStartViewVisible(true);
        for (const char* n : {"imgCorp", "lbModuleName", "lbModuleVersion", "sbtLogin"})
            QVERIFY(w.findChild<QWidget*>(QLatin1String(n))->isVisible());
    }

    // Connected but nobody logged in: the start view with the login button stays.
    void startMessageConnects() {
        configure(0);
        TfmMain w;
        w.show();
        QTRY_VERIFY(fmDM->AppDB->Connected());
        QVERIFY(w.isVisible());
        QVERIFY(w.findChild<QToolButton*>(QStringLiteral("sbtLogin"))->isVisible());
        QVERIFY(w.windowState() & Qt::WindowMaximized);
        QVERIFY(FBoxes.isEmpty());
    }

    // Unreachable database: one error box, then the window closes.
    void failedConnectionClosesWindow() {
        configure(1);
        auto* w = new TfmMain;
        QPointer<TfmMain> guard(w);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        QTRY_VERIFY(!guard);
        QCOMPARE(FBoxes.size(), 1);
        QCOMPARE(FBoxes[0].kind, MessageBox::Kind::Error);
        QVERIFY(FBoxes[0].text.startsWith(QStringLiteral("连接应用数据库失败\r\n")));
        QVERIFY(logText().endsWith(QStringLiteral(" Info] 程序退出\r\n")));
    }

    // The upgrade notice comes before the connection is made.
    void upgradedNoticeFirst() {
        SetCommandLine({QStringLiteral("merolan"), QStringLiteral("--upgraded")});
        configure(0);
        TfmMain w;
        w.show();
        QTRY_VERIFY(fmDM->AppDB->Connected());
        QCOMPARE(FBoxes.size(), 1);
        QCOMPARE(FBoxes[0].kind, MessageBox::Kind::Information);
        QCOMPARE(FBoxes[0].text, QStringLiteral("升级成功，正在运行新版本软件"));
        QVERIFY(!FBoxes[0].connected);
    }

    void options_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("has");
        QTest::newRow("two dashes") << QStringList{"m", "--admin"} << true;
        QTest::newRow("one dash") << QStringList{"m", "-admin"} << true;
        QTest::newRow("with value") << QStringList{"m", "--admin=1"} << true;
        QTest::newRow("program name ignored") << QStringList{"--admin"} << false;
        QTest::newRow("no dash") << QStringList{"m", "admin"} << false;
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
