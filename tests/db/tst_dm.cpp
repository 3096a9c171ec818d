/*
 * Runs TfmDM::ConnectAppDB against a real test server and checks what it leaves behind: the
 * connection, ClientID, the cursor and the error boxes. A single TfmDM and the global
 * configuration serve all the tests, so each test writes its own settings before it connects and
 * none relies on the state another one left. Boxes go to a handler that stores them in a list,
 * which is emptied before each test. Where the server must misbehave, a local proxy sits between
 * it and the program and drops or holds back the traffic.
 */
#include "config/app_cfg.h"
#include "config/log.h"
#include "config/module_consts.h"
#include "db/DM.h"
#include "store/employee_store.h"
#include "db/trans_query.h"
#include "support/tcp_proxy.h"
#include "support/test_db.h"
#include "widgets/message_box.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString DbName = QStringLiteral("merolan_t_dm");
// One recorded message box. The field order matches the handler's arguments, because the handler
// fills it by position.
struct Box {
    MessageBox::Kind kind;
    QString title, text;
};
} // namespace

class tst_dm : public QObject {
    Q_OBJECT
    TestServer FServer = TestServer::FromEnvironment();
    // Declared before FDM, so it is destroyed after it; the folder and its contents disappear with
    // the test object.
    QTemporaryDir FHome;
    QList<Box> FBoxes;
    std::unique_ptr<TfmDM> FDM;

    // Rewrites the configuration file and then builds a new GlobalConfig, so SetValue changes from
    // an earlier test do not carry over. A pointer to the old object is dead after this call. Port
    // 0 leaves the test server's own port in place. Settings with no parameter here must be set
    // after the call, or they are lost with the old object.
    void configure(const QString& db, const QString& password, quint16 port = 0) {
        delete GlobalConfig;
        FServer.WriteGlobalConfig(GetFamilyConfigDir(), db, password, port);
        GlobalConfig = new TGlobalConfig();
    }

private slots:
    void initTestCase() {
        REQUIRE_TEST_SERVER(FServer);
        // The data folder and both names come before anything that asks for a configuration
        // folder, so the test's files land in the temporary one.
        qputenv("XDG_DATA_HOME", FHome.path().toUtf8());
        SetVendorName(VendorNameConst);
        SetApplicationName(ApplicationNameConst);
        EnsureModuleConfigDir();
        FServer.RecreateDatabase(DbName);
        MessageBox::SetHandler([this](MessageBox::Kind k, const QString& title, const QString& text) {
            FBoxes.append({k, title, text});
            return true;
        });
        FDM = std::make_unique<TfmDM>();
        // Must be set before the first connect: ClientID is expected to carry the host this
        // function reads.
        FDM->ReadClientHost = &TEmployeeStore::ReadClientHost;
    }
    void cleanupTestCase() {
        // The data module goes first, while the configuration still exists, and the log closes
        // last.
        FDM.reset();
        delete GlobalConfig;
        GlobalConfig = nullptr;
        LogClose();
    }
    void init() { FBoxes.clear(); }

    void connectsAndKnowsItsClient() {
        configure(DbName, FServer.Password);
        QVERIFY(FDM->ConnectAppDB(true));
        QVERIFY(FBoxes.isEmpty());
        QVERIFY(FDM->AppDB->Connected());
        QCOMPARE(FDM->ClientID, GetLocalComputerName() + QStringLiteral("(127.0.0.1)"));
        QVERIFY(!GetLocalComputerName().isEmpty());
        // Closing clears the identity too, so ClientID never describes a connection that is gone.
        FDM->AppDB->Close();
        QVERIFY(FDM->ClientID.isEmpty());
    }

    // The splash stays at least half a second, so it can be read.
    void splashMinimumTime() {
        configure(DbName, FServer.Password);
        QElapsedTimer t;
        t.start();
        // False here, where the other tests pass true and do not wait for the splash.
        QVERIFY(FDM->ConnectAppDB(false));
        QVERIFY(t.elapsed() >= 500);
        QVERIFY(!QApplication::overrideCursor());
        // The list includes hidden windows, so the splash must be destroyed and not merely hidden.
        const auto splash = QApplication::topLevelWidgets();
        for (QWidget* w : splash)
            QVERIFY(w->objectName() != QLatin1String("fmConnecting"));
    }

    // Connecting again uses what the configuration says now.
    void reconnectTakesNewSettings() {
        configure(DbName, FServer.Password);
        QVERIFY(FDM->ConnectAppDB(true));
        // The server numbers its sessions; a different number later proves a new connection rather
        // than a reused one.
        const unsigned long first = FDM->AppDB->ThreadID();
        // This schema exists on every server, so no second database has to be created.
        configure(QStringLiteral("information_schema"), FServer.Password);
        QVERIFY(FDM->ConnectAppDB(true));
        QVERIFY(FDM->AppDB->ThreadID() != first);
        TSQLQueryEx q(FDM->AppDB.get());
        q.SetSQL(QStringLiteral("select database()"));
        q.Open();
        QCOMPARE(q.Fields(0).AsString(), QStringLiteral("information_schema"));
        q.Free();
    }

    void failures_data() {
        QTest::addColumn<QString>("db");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("serverMessage");
        QTest::newRow("wrong port") << DbName << FServer.Password << 1
                                    << "Can't connect to server on '127.0.0.1'";
        QTest::newRow("wrong password")
            << DbName << "wrong" << 0 << "Access denied for user 'root'@'127.0.0.1'";
        QTest::newRow("unknown database")
            << "merolan_no_such_db" << FServer.Password << 0 << "Unknown database 'merolan_no_such_db'";
    }
    void failures() {
        QFETCH(QString, db);
        QFETCH(QString, password);
        QFETCH(int, port);
        QFETCH(QString, serverMessage);
        // Connects successfully first, so the checks below also prove that a failed attempt leaves
        // neither the old connection nor its ClientID.
        configure(DbName, FServer.Password);
        QVERIFY(FDM->ConnectAppDB(true));
        configure(db, password, quint16(port));
        QVERIFY(!FDM->ConnectAppDB(true));
        QCOMPARE(FBoxes.size(), 1);
        QCOMPARE(FBoxes[0].kind, MessageBox::Kind::Error);
        QCOMPARE(FBoxes[0].title, QStringLiteral("错误"));
        // Only the start is compared, since more text may follow the server's message.
        QVERIFY2(FBoxes[0].text.startsWith(QStringLiteral("连接应用数据库失败\r\n") + serverMessage),
                 qPrintable(FBoxes[0].text));
        QVERIFY(!FDM->AppDB->Connected());
        QVERIFY(FDM->ClientID.isEmpty());
        QVERIFY(!QApplication::overrideCursor());
    }

    // A port that 16 bits cannot hold is refused by name, never wrapped to
    // another port (70000 would reach 4464).
    void portOutOfRangeRefused() {
        configure(DbName, FServer.Password);
        // Set as text, because configure() takes a 16-bit port and would already have wrapped the
        // value.
        GlobalConfig->SetValue(QStringLiteral("APPDB.PORT"), QStringLiteral("70000"));
        QVERIFY(!FDM->ConnectAppDB(true));
        QCOMPARE(FBoxes.size(), 1);
        QCOMPARE(FBoxes[0].text,
                 QStringLiteral(
                     "连接应用数据库失败\r\n配置项 APPDB.PORT 的值“70000”无效：端口须在 1 到 65535 之间"));
        QVERIFY(!FDM->AppDB->Connected());
    }

    // After the server dropped the session, the next statement connects again
    // and the client identity is read for the new connection.
    void lostConnectionReadsClientAgain() {
        configure(DbName, FServer.Password);
        QVERIFY(FDM->ConnectAppDB(true));
        const unsigned long before = FDM->AppDB->ThreadID();
        auto killer = FServer.Connect();
        killer->ExecuteDirect(QStringLiteral("kill connection %1").arg(before).toUtf8());
        // The kill may return before the session has ended. Waiting until it leaves the process
        // list makes sure the next statement meets a dead connection.
        QTRY_COMPARE(
            ScalarQuery(*killer, QStringLiteral("select count(*) from information_schema.processlist "
                                                "where id=%1")
                                     .arg(before)),
            QStringLiteral("0"));
        TSQLQueryEx q(FDM->AppDB.get());
        q.SetSQL(QStringLiteral("select connection_id()"));
        q.Open(); // run again on a new connection, without an error
        // The server's own answer must equal ThreadID, so the stored number was renewed with the
        // connection.
        QCOMPARE(q.Fields(0).AsLargeInt(), qint64(FDM->AppDB->ThreadID()));
        q.Free();
        QVERIFY(FDM->AppDB->ThreadID() != before);
        QCOMPARE(FDM->ClientID, GetLocalComputerName() + QStringLiteral("(127.0.0.1)"));
    }

    // A server that takes the login and drops the first statement (a
    // misbehaving proxy, an inspecting firewall): one failed attempt and the
    // usual error box, not a reconnect from inside the connect without end.
    void serverDroppingFirstStatement() {
        TcpProxy proxy(FServer.Port);
        proxy.SetDropFirstStatement(true);
        configure(DbName, FServer.Password, proxy.Port());
        QVERIFY(!FDM->ConnectAppDB(true));
        QCOMPARE(FBoxes.size(), 1);
        qInfo("box: %s", qPrintable(FBoxes[0].text));
        QVERIFY2(FBoxes[0].text.startsWith(QStringLiteral("连接应用数据库失败\r\n") + ConnectionLostText()),
                 qPrintable(FBoxes[0].text));
        QVERIFY(!FDM->AppDB->Connected());
        QVERIFY(FDM->ClientID.isEmpty());
        // One connection through the proxy means no hidden retry.
        QCOMPARE(proxy.Connections(), 1);
        proxy.SetDropFirstStatement(false);
        // The same TfmDM works once the proxy behaves, so the failed attempt left nothing that
        // blocks a later one.
        QVERIFY(FDM->ConnectAppDB(true));
        QCOMPARE(FDM->ClientID, GetLocalComputerName() + QStringLiteral("(127.0.0.1)"));
        // Closed while the proxy still exists; it ends with this function, but FDM lives on.
        FDM->AppDB->Close();
    }

    // APPDB.TIMEOUT reaches the connection: a statement whose answer is held
    // back fails after it, and the next one works on a new connection.
    void timeoutFromConfiguration() {
        TcpProxy proxy(FServer.Port);
        configure(DbName, FServer.Password, proxy.Port());
        GlobalConfig->SetValue(QStringLiteral("APPDB.TIMEOUT"), QStringLiteral("2"));
        QVERIFY(FDM->ConnectAppDB(true));
        QCOMPARE(FDM->AppDB->Timeout, 2u);
        // Held only after the connect, which needs the server's answers itself.
        proxy.SetHold(true);
        TSQLQueryEx q(FDM->AppDB.get());
        q.SetSQL(QStringLiteral("select 1"));
        try {
            q.Open();
            QFAIL("the held answer must time out");
        } catch (const ESQLDatabaseError& e) {
            QVERIFY(e.TimedOut);
        }
        q.Free();
        QVERIFY(!FDM->AppDB->Connected());
        proxy.SetHold(false);
        TSQLQueryEx next(FDM->AppDB.get());
        next.SetSQL(QStringLiteral("select 2"));
        next.Open();
        QCOMPARE(next.Fields(0).AsInteger(), 2);
        next.Free();
        FDM->AppDB->Close();
        // Zero is refused as a value, and the box names the setting at fault.
        GlobalConfig->SetValue(QStringLiteral("APPDB.TIMEOUT"), QStringLiteral("0"));
        QVERIFY(!FDM->ConnectAppDB(true));
        QVERIFY2(FBoxes.last().text.contains(QStringLiteral("APPDB.TIMEOUT")), qPrintable(FBoxes.last().text));
    }

    // The client identity needs no PROCESS right: a session sees its own row.
    void clientIdWithoutProcessRight() {
        auto root = FServer.Connect();
        // Clears an account left by a run that stopped before its last line.
        root->ExecuteDirect("drop user if exists 'merolan_np'@'127.0.0.1'");
        root->ExecuteDirect("create user 'merolan_np'@'127.0.0.1' identified by 'np-pw'");
        root->ExecuteDirect(
            QStringLiteral("grant select on %1.* to 'merolan_np'@'127.0.0.1'").arg(DbName).toUtf8());
        configure(DbName, QStringLiteral("np-pw"));
        GlobalConfig->SetValue(QStringLiteral("APPDB.USER"), QStringLiteral("merolan_np"));
        QVERIFY(FDM->ConnectAppDB(true));
        QCOMPARE(FDM->ClientID, GetLocalComputerName() + QStringLiteral("(127.0.0.1)"));
        FDM->AppDB->Close();
        root->ExecuteDirect("drop user 'merolan_np'@'127.0.0.1'");
    }

    // A damaged stored password is refused, not swapped for the default one.
    void damagedPasswordFailsWithServerMessage() {
        delete GlobalConfig;
        FServer.WriteGlobalConfig(GetFamilyConfigDir(), DbName, FServer.Password);
        GlobalConfig = new TGlobalConfig();
        GlobalConfig->SetValue(QStringLiteral("APPDB.PASSWORD"), QStringLiteral("AaAz"));
        QVERIFY(!FDM->ConnectAppDB(true));
        QCOMPARE(FBoxes.size(), 1);
        // "NO" is the server's word that the login came with no password at all; a default one
        // sent instead would read "YES".
        QVERIFY2(FBoxes[0].text.contains(QStringLiteral("(using password: NO)")), qPrintable(FBoxes[0].text));
    }
};

QTEST_MAIN(tst_dm)
#include "tst_dm.moc"
