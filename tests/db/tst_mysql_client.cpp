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
        // Qt's own core library loads but offers no client function.
        QTest::newRow("not a client") << (Platform::UsesFamilyDBClient() ? QStringLiteral("Qt6Core.dll")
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
