/*
 * Raises two notices from one sink, lets the event loop run, destroys the sink and then checks
 * that no failure was reported.
 */
#include "platform/desktop_notification.h"

#include <QApplication>
#include <QTest>

// The tray icon's balloon: created, raised, and gone with the sink.
class tst_desktop_notification_win : public QObject {
    Q_OBJECT

private slots:
    void noticeRaisedWithoutError() {
        // Declared outside the block so that it outlives the sink, whose callback writes to it by
        // reference.
        QStringList failures;
        {
            Platform::TDesktopNotifications sink;
            sink.OnFailure = [&](const QString& reason) { failures.append(reason); };
            sink.Notify(QStringLiteral("新报警"), QStringLiteral("车间A&B 机台 B-01：温度 36.2℃"));
            sink.Notify(QStringLiteral("新报警"), QStringLiteral("<b>第二条</b>"));
            QTest::qWait(500);
        }
        QTest::qWait(100);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
    }
};

QTEST_MAIN(tst_desktop_notification_win)
#include "tst_desktop_notification_win.moc"
