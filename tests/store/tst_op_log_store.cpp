#include "store/op_log_store.h"

#include "support/app_fixture.h"

#include <QTest>

// op_log read by log_id on the server: pages downwards, the start of a
// range found by halving, a whole walk.
class tst_op_log_store : public QObject {
    Q_OBJECT
    AppFixture F;

    TOpLogStore store() { return TOpLogStore(F.DM->AppDB.get()); }

private slots:
    void initTestCase() { QVERIFY2(F.SetUp(QStringLiteral("merolan_t_op_log_store")), qPrintable(F.Error)); }
    void cleanupTestCase() { F.TearDown(); }
    void init() {
        F.Reset();
        // 300 rows from 2026-12-01 00:00, one every 10 minutes, with gaps in
        // log_id (every third id used) and rows of every shape.
        F.Exec(QStringLiteral("delete from op_log"));
        F.Exec(QStringLiteral("insert into op_log(log_id, op_time, operator, client, op_type, op_desc) "
                              "with recursive n(i) as (select 0 union all select i + 1 from n where i < 299) "
                              "select 1000 + 3 * i, timestampadd(minute, 10 * i, '2026-12-01 00:00:00'), "
                              "concat('user', i % 3), "
                              "'pc', if(i % 2 = 0, '阈值修改', '登录成功'), if(i % 5 = 0, null, "
                              "concat('machine=M', i % 7)) from n"));
    }

    void pagesDownwards() {
        const QList<TOpLogRow> top = store().ReadPage(TOpJournalWalk::Top, 4);
        QCOMPARE(top.size(), 4);
        QCOMPARE(top[0].LogID, 1000 + 3 * 299);
        QCOMPARE(top[3].LogID, 1000 + 3 * 296);
        QCOMPARE(FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn"), top[0].Time),
                 QStringLiteral("2026-12-03 01:50"));
        QCOMPARE(top[0].Operator, QStringLiteral("user2"));
        QCOMPARE(top[0].Type, QStringLiteral("登录成功"));
        QCOMPARE(top[0].Desc, QStringLiteral("machine=M5"));
        const QList<TOpLogRow> below = store().ReadPage(top[3].LogID, 1000);
        QCOMPARE(below.size(), 296);
        QCOMPARE(below.front().LogID, 1000 + 3 * 295);
        QCOMPARE(below.back().LogID, 1000);
        QCOMPARE(below.back().Desc, QString()); // NULL
        QVERIFY(store().ReadPage(1000, 10).isEmpty());
        QCOMPARE(store().RowAtOrBelow(1004).LogID, 1003);
        QCOMPARE(store().RowAtOrBelow(999).LogID, 0);
    }

    // The walk of a range long past starts close above it, not at the top.
    void startOfARange_data() {
        QTest::addColumn<QString>("to");
        QTest::addColumn<qint64>("lowest");  // the start is above this id
        QTest::addColumn<qint64>("highest"); // and at most this one
        QTest::newRow("past the newest")
            << "2026-12-10 00:00" << qint64(TOpJournalWalk::Top - 1) << qint64(TOpJournalWalk::Top);
        // 12-02 00:00 is row 144 (id 1432); the margin of an hour is six rows more.
        QTest::newRow("the first day")
            << "2026-12-02 00:00" << qint64(1000 + 3 * 149) << qint64(1000 + 3 * 151 + 1);
        QTest::newRow("before every row") << "2026-11-01 00:00" << qint64(0) << qint64(1000 + 3 * 6 + 1);
    }
    void startOfARange() {
        QFETCH(QString, to);
        QFETCH(qint64, lowest);
        QFETCH(qint64, highest);
        const qint64 start = OpLogStartBefore(
            store(), ToDateTime(QDateTime::fromString(to, QStringLiteral("yyyy-MM-dd HH:mm"))));
        QVERIFY2(start > lowest && start <= highest, qPrintable(QString::number(start)));
    }

    // A day's rows, whole, through pages of their own.
    void walkADay() {
        TOpJournalFilter f;
        f.From = ToDateTime(QDateTime(QDate(2026, 12, 2), QTime(0, 0)));
        f.To = ToDateTime(QDateTime(QDate(2026, 12, 3), QTime(0, 0)));
        f.Type = QStringLiteral("阈值修改");
        TOpJournalWalk walk(f, OpLogStartBefore(store(), f.To));
        const QList<TOpLogRow> rows = WalkOpLog(store(), walk, 0);
        QCOMPARE(rows.size(), 72); // 144 rows that day, every other one a limit change
        QCOMPARE(rows.front().LogID, 1000 + 3 * 286);
        QCOMPARE(rows.back().LogID, 1000 + 3 * 144);
        QVERIFY(walk.Done());
    }
};

QTEST_MAIN(tst_op_log_store)
#include "tst_op_log_store.moc"
