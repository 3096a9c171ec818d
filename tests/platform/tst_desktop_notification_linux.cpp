/*
 * Puts a fake notification server on the session bus, sends notices through
 * Platform::TDesktopNotifications and compares the text that arrives with the text expected. The
 * server object stores summary and body in its slot and then emits a signal, which the test waits
 * for. It is registered once for all rows, so each notice overwrites the texts of the one before.
 */
#include "platform/desktop_notification.h"

#include <QDBusConnection>
#include <QSignalSpy>
#include <QTest>
#include <QVariantMap>

// Stands in for the desktop's notification server on a private session bus:
// records what a notice carries.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QString Summary, Body;
public slots:
    // QtDBus builds the D-Bus signature from these parameter types, so the unused ones have to
    // stay for a caller's message to match.
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap&, int) {
        Summary = summary;
        Body = body;
        // Emitted after both texts are stored, so whoever waits for it reads a complete notice.
        emit received();
        return 7;
    }
signals:
    void received();
};

class tst_desktop_notification_linux : public QObject {
    Q_OBJECT
    FakeNotificationServer FServer;

private slots:
    void initTestCase() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY2(bus.isConnected(), "no session bus: run under dbus-run-session");
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &FServer,
                                   QDBusConnection::ExportAllSlots));
        // The object is registered before the name is claimed, so a caller that finds the name
        // also finds the object.
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.Notifications")));
    }

    // Names from the database reach the server as text: the characters that
    // notification markup gives a meaning are escaped in the body.
    void bodyIsPlainText_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("sent");
        QTest::newRow("plain") << QStringLiteral("车间A 机台 B-01 温度报警") << QStringLiteral("车间A 机台 B-01 温度报警");
        QTest::newRow("ampersand") << QStringLiteral("车间A&B") << QStringLiteral("车间A&amp;B");
        // Text that already looks like an entity gets its ampersand escaped too, so the notice
        // shows what was typed.
        QTest::newRow("entity typed") << QStringLiteral("A&lt;1") << QStringLiteral("A&amp;lt;1");
        QTest::newRow("bold") << QStringLiteral("<b>B-01</b>") << QStringLiteral("&lt;b&gt;B-01&lt;/b&gt;");
        QTest::newRow("link") << QStringLiteral("<a href=\"http://x/\">点此</a>")
                              << QStringLiteral("&lt;a href=\"http://x/\"&gt;点此&lt;/a&gt;");
        QTest::newRow("two lines") << QStringLiteral("A1 > 35\nA2 < 25") << QStringLiteral("A1 &gt; 35\nA2 &lt; 25");
    }
    void bodyIsPlainText() {
        QFETCH(QString, body);
        QFETCH(QString, sent);
        Platform::TDesktopNotifications sink;
        QStringList failures;
        sink.OnFailure = [&](const QString& reason) { failures.append(reason); };
        // The spy is in place before the notice is sent, so the signal counts even if it comes
        // during the call.
        QSignalSpy spy(&FServer, &FakeNotificationServer::received);
        sink.Notify(QStringLiteral("新报警 A&B"), body);
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 5000);
        QCOMPARE(FServer.Body, sent);
        QCOMPARE(FServer.Summary, QStringLiteral("新报警 A&B")); // the summary is never markup
        QTRY_VERIFY(failures.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_desktop_notification_linux)
#include "tst_desktop_notification_linux.moc"
