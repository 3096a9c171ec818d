#include "base/exception.h"
#include "db/mysql_client.h"
#include "platform/db_client.h"

#include <QTest>

// The client library loaded at run time: a file that is missing or is no
// MySQL client is refused with its name and the reason, and leaves nothing
// loaded, so a later attempt can still load the right one.
class tst_mysql_client : public QObject {
    Q_OBJECT

    static QString refusal(const QString& library) {
        try {
            MySqlClient::Load(library);
        } catch (const EInOutError& e) {
            return e.Message();
        }
        return QString();
    }

private slots:
    void refusedThenLoaded_data() {
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << QStringLiteral("/nonexistent/libmysql64.so") << QStringLiteral("libmysql64");
        // A library that loads but offers no client function: one of Windows'
        // own (the Windows program links Qt in), Qt's core library on Linux.
        QTest::newRow("not a client") << (Platform::UsesFamilyDBClient() ? QStringLiteral("version.dll")
                                                                         : QStringLiteral("libQt6Core.so.6"))
                                      << QStringLiteral("缺少 mysql_init");
    }
    void refusedThenLoaded() {
        QFETCH(QString, library);
        QFETCH(QString, reason);
        QVERIFY(!MySqlClient::Loaded());
        const QString message = refusal(library);
        QVERIFY2(message.startsWith(QStringLiteral("加载数据库连接动态库失败")), qPrintable(message));
        QVERIFY2(message.contains(reason), qPrintable(message));
        QVERIFY(!MySqlClient::Loaded());
        QVERIFY_THROWS_EXCEPTION(EInOutError, MySqlClient::Api());
    }

    // The layouts the program hands the library are the MySQL 5.6 client's:
    // the 5.6 and 5.7 clients and MariaDB's Connector/C 3.x are taken, any
    // other is refused in the connection's words.
    void clientVersions_data() {
        QTest::addColumn<qulonglong>("version");
        QTest::addColumn<QString>("info");
        QTest::addColumn<bool>("connector");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("MySQL 5.6") << 50651ULL << "5.6.51" << false << true;
        QTest::newRow("MySQL 5.7") << 50744ULL << "5.7.44" << false << true;
        QTest::newRow("Connector/C 3.3") << 30320ULL << "3.3.20" << true << true;
        QTest::newRow("MySQL 5.5") << 50562ULL << "5.5.62" << false << false;
        QTest::newRow("MySQL 8.0") << 80036ULL << "8.0.36" << false << false;
        QTest::newRow("3.x but no connector") << 30320ULL << "3.3.20" << false << false;
        QTest::newRow("Connector/C 4") << 40000ULL << "4.0.0" << true << false;
        QTest::newRow("a server's client library") << 100119ULL << "10.11.19" << true << false;
    }
    void clientVersions() {
        QFETCH(qulonglong, version);
        QFETCH(QString, info);
        QFETCH(bool, connector);
        QFETCH(bool, accepted);
        const QString refusal = MySqlClient::ClientVersionRefusal((unsigned long)version, info, connector);
        if (accepted)
            QCOMPARE(refusal, QString());
        else
            QCOMPARE(refusal,
                     QStringLiteral("TSQLConnection can not work with the installed MySQL client version: "
                                    "Expected (MySQL 5.6/5.7, MariaDB Connector/C 3.x), got (%1).")
                         .arg(info));
    }

    // A library that has every function but is another client is refused
    // when loaded, and nothing stays loaded.
    void otherClientRefusedWhenLoaded() {
        QVERIFY(!MySqlClient::Loaded());
        const QString message = refusal(QStringLiteral(MEROLAN_STUB_CLIENT));
        QVERIFY2(message.endsWith(
                     QStringLiteral("Expected (MySQL 5.6/5.7, MariaDB Connector/C 3.x), got (8.0.36).")),
                 qPrintable(message));
        QVERIFY(!MySqlClient::Loaded());
        QVERIFY_THROWS_EXCEPTION(EInOutError, MySqlClient::Api());
    }

    void systemClientLoaded() {
        if (Platform::UsesFamilyDBClient())
            QSKIP("the family's copy is loaded here (tst_dm)");
        MySqlClient::EnsureLoaded();
        QVERIFY(MySqlClient::Loaded());
        const MySqlClient::TApi& api = MySqlClient::Api();
        QVERIFY(api.mysql_get_client_info() && *api.mysql_get_client_info());
        QVERIFY(api.mariadb_get_infov); // Debian's client is MariaDB's connector
        QVERIFY(!MySqlClient::LoadedFile().isEmpty());
        // Once loaded, another file is not looked at.
        MySqlClient::Load(QStringLiteral("/nonexistent/other.so"));
    }
};

QTEST_GUILESS_MAIN(tst_mysql_client)
#include "tst_mysql_client.moc"
