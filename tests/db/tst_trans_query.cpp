#include "db/trans_query.h"
#include "support/tcp_proxy.h"
#include "support/test_db.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <cmath>
#include <limits>
#include <thread>
#include <type_traits>

namespace {
const QString DbName = QStringLiteral("merolan_t_query");
}

class tst_trans_query : public QObject {
    Q_OBJECT
    TestServer FServer = TestServer::FromEnvironment();
    std::unique_ptr<TSQLConnection> FDb;    // the connection under test
    std::unique_ptr<TSQLConnection> FCheck; // an observer that sees only committed rows

    int committedRows() { return ScalarQuery(*FCheck, QStringLiteral("select count(*) from t")).toInt(); }

    // Waits (bounded) until the server no longer lists the connection.
    void waitGone(unsigned long id) {
        QTRY_COMPARE_WITH_TIMEOUT(
            ScalarQuery(
                *FCheck,
                QStringLiteral("select count(*) from information_schema.processlist where id=%1").arg(id)),
            QStringLiteral("0"), 30000);
    }

    // A connection holding the user lock that the statement under test waits for.
    std::unique_ptr<TSQLConnection> holdLock(const QString& name) {
        auto holder = FServer.Connect();
        holder->ExecuteDirect(QStringLiteral("select get_lock('%1', 0)").arg(name).toUtf8());
        return holder;
    }

    // Kills the connection once it provably waits for the lock that holder
    // holds, waits until the kill has landed, then lets the lock go so the
    // rerun of the statement passes at once.
    static void killWhenWaiting(const TestServer& server, TSQLConnection* holder, unsigned long id,
                                QString lock) {
        auto killer = server.Connect();
        const QString waiting =
            QStringLiteral(
                "select count(*) from information_schema.processlist where id=%1 and state='User lock'")
                .arg(id);
        const QString gone =
            QStringLiteral("select count(*) from information_schema.processlist where id=%1").arg(id);
        for (int i = 0; i < 30000 && ScalarQuery(*killer, waiting) != QLatin1String("1"); ++i)
            QThread::msleep(1);
        killer->ExecuteDirect(QStringLiteral("kill connection %1").arg(id).toUtf8());
        for (int i = 0; i < 30000 && ScalarQuery(*killer, gone) != QLatin1String("0"); ++i)
            QThread::msleep(1);
        holder->ExecuteDirect(QStringLiteral("select release_lock('%1')").arg(lock).toUtf8());
    }

    // Opens db through the proxy, with a timeout short enough to wait out.
    void openThrough(const TcpProxy& proxy, TSQLConnection& db) {
        FServer.Configure(db, DbName, proxy.Port());
        db.Timeout = 2;
        db.Open();
    }

private slots:
    void initTestCase() {
        REQUIRE_TEST_SERVER(FServer);
        TestSockets::IgnoreBrokenPipes();
        FServer.RecreateDatabase(DbName);
        FCheck = FServer.Connect(DbName);
    }
    void init() {
        FCheck->ExecuteDirect("drop table if exists t");
        FCheck->ExecuteDirect("create table t (id int primary key, s text, b blob) engine=InnoDB");
        FDb = FServer.Connect(DbName);
    }
    void cleanup() { FDb.reset(); }

    void threeInsertsCommitTogetherOnFree() {
        TSQLQueryEx q(FDb.get());
        QVERIFY(q.OwnsTransaction());
        for (int id = 1; id <= 3; ++id) {
            q.SetSQL(QStringLiteral("insert into t(id) values (:id)"));
            q.ParamByName(QStringLiteral("id")).SetAsInteger(id);
            q.Execute();
        }
        QCOMPARE(committedRows(), 0);
        q.Free();
        QCOMPARE(committedRows(), 3);
    }

    void sqlErrorRollsBackEarlierStatements() {
        TSQLQueryEx q(FDb.get());
        const int ids[] = {1, 1, 2};
        int run = 0;
        try {
            for (int id : ids) {
                q.SetSQL(QStringLiteral("insert into t(id) values (:id)"));
                q.ParamByName(QStringLiteral("id")).SetAsInteger(id);
                q.Execute();
                ++run;
            }
            QFAIL("the duplicate key must raise");
        } catch (const ESQLDatabaseError& e) {
            QCOMPARE(e.ErrorCode, 1062);
        }
        QCOMPARE(run, 1);
        QVERIFY(!q.QueryTransaction()->Active());
        q.Free();
        QCOMPARE(committedRows(), 0);
        // The next statement on the same kind of query starts afresh.
        TSQLQueryEx q2(FDb.get());
        q2.SetSQL(QStringLiteral("insert into t(id) values (5)"));
        q2.Execute();
        q2.Free();
        QCOMPARE(committedRows(), 1);
    }

    // Errors that are not the server's leave the transaction alone: it commits on free.
    void otherErrorsDoNotRollBack() {
        TSQLQueryEx q(FDb.get());
        q.SetSQL(QStringLiteral("insert into t(id) values (1)"));
        q.Execute();
        q.SetSQL(QStringLiteral("select id from t"));
        q.Open();
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.FieldByName(QStringLiteral("nosuch")));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.ParamByName(QStringLiteral("nosuch")));
        q.Free();
        QCOMPARE(committedRows(), 1);
    }

    void givenTransactionCommitsWithItsOwner() {
        TSQLQueryEx q1(FDb.get());
        q1.SetSQL(QStringLiteral("insert into t(id) values (1)"));
        q1.Execute();
        {
            TSQLQueryEx q2(FDb.get(), q1.QueryTransaction());
            QVERIFY(!q2.OwnsTransaction());
            q2.SetSQL(QStringLiteral("insert into t(id) values (2)"));
            q2.Execute();
            q2.Free();
        }
        QCOMPARE(committedRows(), 0);
        q1.Free();
        QCOMPARE(committedRows(), 2);
    }

    // A query left without Free() ended by an error: its work is rolled back,
    // never committed where a failed commit could reach nobody.
    void destructorRollsBack() {
        try {
            TSQLQueryEx q(FDb.get());
            q.SetSQL(QStringLiteral("insert into t(id) values (7)"));
            q.Execute();
            q.SetSQL(QStringLiteral("select s from t where id = 7"));
            q.Open();
            q.FieldByName(QStringLiteral("no_such_field")); // an error of another kind
            QFAIL("the field must be missing");
        } catch (const EDatabaseError&) {
        }
        QCOMPARE(committedRows(), 0);
        QVERIFY(FDb->Connected());
    }

    void failedCommitIsReported() {
        TSQLQueryEx q(FDb.get());
        q.SetSQL(QStringLiteral("insert into t(id) values (1)"));
        q.Execute();
        const unsigned long id = FDb->ThreadID();
        FCheck->ExecuteDirect(QStringLiteral("kill connection %1").arg(id).toUtf8());
        waitGone(id);
        // From here the client cannot tell whether COMMIT got through.
        QVERIFY_THROWS_EXCEPTION(ECommitOutcomeUnknown, q.Free());
        QVERIFY(!FDb->Connected()); // the dead handle is not kept
        QCOMPARE(committedRows(), 0);
    }

    void lastInsertId() {
        FCheck->ExecuteDirect("create table if not exists ai (id bigint auto_increment primary key, v int)");
        FCheck->ExecuteDirect("alter table ai auto_increment = 5000000000");
        TSQLQueryEx q(FDb.get());
        q.SetSQL(QStringLiteral("insert into ai(v) values (1)"));
        q.Execute();
        QCOMPARE(q.LastInsertID(), Q_INT64_C(5000000000));
        QCOMPARE(q.SQLText(), QStringLiteral("select last_insert_id()"));
        q.Free();
    }

    void textParametersRoundTrip_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("noBackslashEscapes");
        const QString nasty = QStringLiteral("it's \"quoted\" \\ back\\'slash ' or '1'='1 -- \u4e2d\u6587");
        const QString withNul = QStringLiteral("a") + QChar(0) + QStringLiteral("b\\0c");
        QTest::newRow("quotes and backslashes") << nasty << false;
        QTest::newRow("NUL") << withNul << false;
        QTest::newRow("quotes, NO_BACKSLASH_ESCAPES") << nasty << true;
        QTest::newRow("NUL, NO_BACKSLASH_ESCAPES") << withNul << true;
        QTest::newRow("trailing backslash") << QStringLiteral("x\\") << false;
        QTest::newRow("trailing backslash, NO_BACKSLASH_ESCAPES") << QStringLiteral("x\\") << true;
        QTest::newRow("colon name inside value") << QStringLiteral(":id and :s") << false;
    }
    // No value can change what a statement does, whatever the server's SQL mode.
    void textParametersRoundTrip() {
        QFETCH(QString, value);
        QFETCH(bool, noBackslashEscapes);
        if (noBackslashEscapes)
            FDb->ExecuteDirect("set session sql_mode = concat(@@sql_mode, ',NO_BACKSLASH_ESCAPES')");
        TSQLQueryEx q(FDb.get());
        q.SetSQL(QStringLiteral("insert into t(id, s) values (:id, :s)"));
        q.ParamByName(QStringLiteral("id")).SetAsInteger(1);
        q.ParamByName(QStringLiteral("s")).SetAsString(value);
        q.Execute();
        q.SetSQL(QStringLiteral("select s, length(s) as n from t where s = :s"));
        q.ParamByName(QStringLiteral("s")).SetAsString(value);
        q.Open();
        QVERIFY(!q.IsEmpty());
        QCOMPARE(q.FieldByName(QStringLiteral("s")).AsString(), value);
        QCOMPARE(q.FieldByName(QStringLiteral("N")).AsInteger(), int(value.toUtf8().size()));
        q.Free();
        QCOMPARE(committedRows(), 1);
    }

    void parameterKinds() {
        TSQLQueryEx q(FDb.get());
        q.SetSQL(QStringLiteral("select :i as i, :l as l, :c as c, :d as d, :n as n, :f as f, x:b as b, "
                                "hex(x:b) as h, ':notaparam' as lit, `:q` as q from (select 1 as `:q`) z"));
        q.ParamByName(QStringLiteral("i")).SetAsInteger(-42);
        q.ParamByName(QStringLiteral("l")).SetAsLargeInt(Q_INT64_C(9000000000));
        q.ParamByName(QStringLiteral("c")).SetAsCurrency(-27.72897);
        q.ParamByName(QStringLiteral("d"))
            .SetAsDateTime(ToDateTime(QDateTime(QDate(2019, 8, 24), QTime(20, 11, 22))));
        q.ParamByName(QStringLiteral("n")).SetAsString(QStringLiteral("x"));
        q.ParamByName(QStringLiteral("N")).Clear(); // names are not case-sensitive
        q.ParamByName(QStringLiteral("f")).SetAsFloat(0.1);
        q.ParamByName(QStringLiteral("b")).SetAsBinaryHex(QStringLiteral("00ff10"));
        q.Open();
        QCOMPARE(q.FieldByName(QStringLiteral("i")).AsInteger(), -42);
        QCOMPARE(q.FieldByName(QStringLiteral("l")).AsLargeInt(), Q_INT64_C(9000000000));
        QCOMPARE(q.FieldByName(QStringLiteral("c")).AsString(), QStringLiteral("-27.7290"));
        QCOMPARE(q.FieldByName(QStringLiteral("d")).AsString(), QStringLiteral("2019-08-24 20:11:22"));
        QCOMPARE(FromDateTime(q.FieldByName(QStringLiteral("d")).AsDateTime()),
                 QDateTime(QDate(2019, 8, 24), QTime(20, 11, 22)));
        QVERIFY(q.FieldByName(QStringLiteral("n")).IsNull());
        QCOMPARE(q.FieldByName(QStringLiteral("f")).AsFloat(), 0.1);
        QCOMPARE(q.FieldByName(QStringLiteral("b")).AsBytes(), QByteArray("\x00\xff\x10", 3));
        QCOMPARE(q.FieldByName(QStringLiteral("h")).AsString(), QStringLiteral("00FF10"));
        QCOMPARE(q.FieldByName(QStringLiteral("lit")).AsString(), QStringLiteral(":notaparam"));
        // No value is in the text the server prepares, the bytes of x:b included.
        QCOMPARE(q.ServerSQL(),
                 QByteArray("select ? as i, ? as l, ? as c, ? as d, ? as n, ? as f, ? as b, "
                            "hex(?) as h, ':notaparam' as lit, `:q` as q from (select 1 as `:q`) z"));
        q.Free();
    }

    // Date-time texts as the server may hand them over; anything else is
    // refused, never read as a number (found by fuzz_json_values: a long
    // digit run overflowed the milliseconds).
    void dateTimeField_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("expected"); // empty: refused
        QTest::newRow("seconds") << QByteArray("2019-08-24 20:11:22") << "2019-08-24 20:11:22.000";
        QTest::newRow("one fraction digit")
            << QByteArray("2019-08-24 20:11:22.5") << "2019-08-24 20:11:22.500";
        QTest::newRow("two fraction digits")
            << QByteArray("2019-08-24 20:11:22.05") << "2019-08-24 20:11:22.050";
        QTest::newRow("seven fraction digits") << QByteArray("2019-08-24 20:11:22.1234567") << "";
        QTest::newRow("no time after the blank") << QByteArray("2019-08-24 2x:11:22") << "";
        QTest::newRow("six fraction digits")
            << QByteArray("2019-08-24 20:11:22.123456") << "2019-08-24 20:11:22.123";
        QTest::newRow("date only") << QByteArray("2019-08-24") << "2019-08-24 00:00:00.000";
        QTest::newRow("long digit run") << QByteArray(40, '1') << "";
        QTest::newRow("huge exponent tail") << QByteArray("2019-08-24 20:11:22e99999") << "";
        QTest::newRow("dot and letters") << QByteArray("2019-08-24 20:11:22.x") << "";
    }
    void dateTimeField() {
        QFETCH(QByteArray, text);
        QFETCH(QString, expected);
        const std::optional<QByteArray> value(text);
        const TField f(QStringLiteral("d"), 0, &value);
        if (expected.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, f.AsDateTime());
            return;
        }
        QCOMPARE(FromDateTime(f.AsDateTime()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")), expected);
    }

    void binaryParameterAcceptsOnlyHex_data() {
        QTest::addColumn<QString>("hex");
        QTest::newRow("quote") << "00'; drop table t; --";
        QTest::newRow("blank") << "00 FF";
        QTest::newRow("odd") << "0FF";
        QTest::newRow("letter g") << "0G";
    }
    void binaryParameterAcceptsOnlyHex() {
        QFETCH(QString, hex);
        TSQLQueryEx q(FDb.get());
        q.SetSQL(QStringLiteral("insert into t(id, b) values (1, x:b)"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.ParamByName(QStringLiteral("b")).SetAsBinaryHex(hex));
        q.Free();
    }

    // Fixed point with four decimals holds about ±9.2e14; beyond it, and for
    // what is no number, the parameter refuses the value.
    void currencyOutOfRange_data() {
        QTest::addColumn<double>("value");
        QTest::newRow("1e20") << 1e20;
        QTest::newRow("-1e15") << -1e15;
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
        QTest::newRow("NaN") << std::nan("");
    }
    void currencyOutOfRange() {
        QFETCH(double, value);
        TSQLQueryEx q(FDb.get());
        q.SetSQL(QStringLiteral("select :c as c"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.ParamByName(QStringLiteral("c")).SetAsCurrency(value));
        // A large value it holds goes through whole.
        q.ParamByName(QStringLiteral("c")).SetAsCurrency(-1e14);
        q.Open();
        QCOMPARE(q.Fields(0).AsString(), QStringLiteral("-100000000000000.0000"));
        q.Free();
    }

    void paramCheckOff() {
        TSQLQueryEx q(FDb.get());
        q.SetParamCheck(false);
        q.SetSQL(QStringLiteral("select POSITION(':' IN 'a:b') as p"));
        q.Open();
        QCOMPARE(q.Fields(0).AsInteger(), 2);
        q.Free();
    }

    // A forward-only read hands out its rows in order through typed readers;
    // a row that is not there (past the end, moved away) raises instead of
    // reading freed memory.
    void forwardOnlyReadsRowsInOrder() {
        static_assert(!std::is_copy_constructible_v<TForwardCursor>);
        static_assert(std::is_nothrow_move_constructible_v<TForwardCursor>);
        FCheck->ExecuteDirect("insert into t(id, s) values (1, 'eins'), (2, NULL), (3, 'drei')");
        TSQLQueryEx q(FDb.get());
        q.SetSQL(QStringLiteral("select id, s, id * 1.5 as f, timestamp('2019-08-24 20:11:22') + interval id "
                                "second as d from t where id >= :n order by id"));
        q.ParamByName(QStringLiteral("n")).SetAsInteger(1);
        TForwardCursor rows = q.OpenForwardOnly();
        QCOMPARE(rows.FieldCount(), 4);
        QVERIFY(q.Eof()); // the query's own result is not this one
        QVERIFY(!rows.Eof());
        QCOMPARE(rows.AsLargeInt(0), Q_INT64_C(1));
        QCOMPARE(rows.AsBytes(1), QByteArrayView("eins"));
        QCOMPARE(rows.AsFloat(2), 1.5);
        QCOMPARE(FromDateTime(rows.AsDateTime(3)), QDateTime(QDate(2019, 8, 24), QTime(20, 11, 23)));
        rows.Next();
        QVERIFY(rows.IsNull(1));
        QVERIFY(!rows.IsNull(0));
        TForwardCursor moved = std::move(rows); // the stream goes along
        QVERIFY(rows.Eof());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, rows.AsLargeInt(0));
        QCOMPARE(moved.AsLargeInt(0), Q_INT64_C(2));
        moved.Next();
        QCOMPARE(moved.AsBytes(1), QByteArrayView("drei"));
        moved.Next();
        QVERIFY(moved.Eof());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, moved.AsFloat(2));
        moved.Next(); // stays at the end
        QVERIFY(moved.Eof());
        q.Free();
    }

    // The read ends with its query or connection; the connection is free for
    // the next statement, and the cursor only says it is at the end.
    void forwardOnlyEndsWithItsQuery_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("query closed") << "close";
        QTest::newRow("new statement") << "statement";
        QTest::newRow("query freed") << "free";
        QTest::newRow("connection closed") << "disconnect";
        QTest::newRow("cursor closed") << "cursor";
    }
    void forwardOnlyEndsWithItsQuery() {
        QFETCH(QString, how);
        FCheck->ExecuteDirect("insert into t(id) select seq from seq_1_to_1000");
        TForwardCursor rows;
        {
            TSQLQueryEx q(FDb.get());
            q.SetSQL(QStringLiteral("select id from t order by id"));
            rows = q.OpenForwardOnly();
            rows.Next();
            QCOMPARE(rows.AsLargeInt(0), Q_INT64_C(2));
            if (how == QLatin1String("close"))
                q.Close();
            else if (how == QLatin1String("statement"))
                q.SetSQL(QStringLiteral("select 1"));
            else if (how == QLatin1String("free"))
                q.Free();
            else if (how == QLatin1String("disconnect"))
                FDb->Close();
            else
                rows.Close();
            QVERIFY(rows.Eof());
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, rows.AsLargeInt(0));
            TSQLQueryEx other(FDb.get());
            other.SetSQL(QStringLiteral("select count(*) from t"));
            other.Open();
            QCOMPARE(other.Fields(0).AsInteger(), 1000);
            other.Free();
            q.Free();
        }
        // The query is gone; the cursor outlives it harmlessly.
        rows.Next();
        QVERIFY(rows.Eof());
    }

    // Lost before the first row, the read runs once more on a new connection,
    // as any first statement does; lost after rows were handed out, it is
    // reported and not run again.
    void forwardOnlyLostConnection() {
        FCheck->ExecuteDirect("insert into t(id, s) select seq, repeat('x', 100) from seq_1_to_20000");
        TcpProxy proxy(FServer.Port);
        TSQLConnection db;
        openThrough(proxy, db);
        proxy.CutAll();
        TSQLQueryEx q(&db);
        q.SetSQL(QStringLiteral("select id, s from t order by id"));
        TForwardCursor rows = q.OpenForwardOnly();
        QCOMPARE(proxy.Connections(), 2);
        int n = 0;
        for (; !rows.Eof(); rows.Next())
            QCOMPARE(rows.AsLargeInt(0), qint64(++n));
        QCOMPARE(n, 20000);

        proxy.CutAfterServerBytes(64 * 1024);
        rows = q.OpenForwardOnly();
        n = 0;
        try {
            for (; !rows.Eof(); rows.Next())
                ++n;
            QFAIL("the cut read must fail");
        } catch (const ESQLDatabaseError& e) {
            QVERIFY2(IsConnectionLostError(e.ErrorCode),
                     qPrintable(QString::number(e.ErrorCode) + e.Message()));
            QVERIFY2(e.Message().startsWith(ConnectionLostText()), qPrintable(e.Message()));
        }
        QVERIFY2(n > 0 && n < 20000, qPrintable(QString::number(n)));
        QVERIFY(rows.Eof());
        QCOMPARE(proxy.Connections(), 2);
        QVERIFY(!db.Connected());
        q.Free(); // it only read: nothing is lost
    }

    // Rows that stop coming in the middle of a read end after the
    // connection's timeout, reported as such, and are not read again.
    void forwardOnlyStalledMidStream() {
        FCheck->ExecuteDirect("insert into t(id, s) select seq, repeat('x', 100) from seq_1_to_50000");
        TcpProxy proxy(FServer.Port);
        TSQLConnection db;
        openThrough(proxy, db);
        TSQLQueryEx q(&db);
        q.SetSQL(QStringLiteral("select id, s from t order by id"));
        TForwardCursor rows = q.OpenForwardOnly();
        for (int i = 0; i < 2000; ++i)
            rows.Next();
        proxy.SetHold(true);
        QElapsedTimer t;
        t.start();
        try {
            while (!rows.Eof())
                rows.Next();
            QFAIL("the stalled read must fail");
        } catch (const ESQLDatabaseError& e) {
            QVERIFY2(e.TimedOut, qPrintable(e.Message()));
            QVERIFY2(
                e.Message().startsWith(QStringLiteral("应用数据库在 2 秒内没有应答，连接已断开，请稍后重试")),
                qPrintable(e.Message()));
        }
        QVERIFY2(t.elapsed() < 3900, qPrintable(QString::number(t.elapsed())));
        QVERIFY(rows.Eof());
        QVERIFY(!db.Connected());
        QCOMPARE(proxy.Connections(), 1);
        q.Free();
        proxy.SetHold(false);
    }

    // A single statement cut by a lost connection runs again on a new one.
    void reconnectOn2013() {
        const unsigned long before = FDb->ThreadID();
        auto holder = holdLock(QStringLiteral("merolan_t_2013"));
        TSQLQueryEx q(FDb.get());
        q.SetSQL(QStringLiteral("select get_lock('merolan_t_2013', 60) as locked"));
        std::thread killer(killWhenWaiting, FServer, holder.get(), before, QStringLiteral("merolan_t_2013"));
        q.Open();
        killer.join();
        QVERIFY(FDb->Connected());
        QVERIFY(FDb->ThreadID() != before);
        QCOMPARE(q.FieldByName(QStringLiteral("locked")).AsInteger(), 1);
        q.SetSQL(QStringLiteral("insert into t(id) values (1)"));
        q.Execute();
        q.Free();
        QCOMPARE(committedRows(), 1);
    }

    // A transaction cut after earlier statements is reported, never finished
    // by halves: it stays lost, refusing every statement and the commit,
    // until it is rolled back.
    void lostMultiStatementTransactionIsReported() {
        TSQLQueryEx q(FDb.get());
        q.SetSQL(QStringLiteral("insert into t(id) values (1)"));
        q.Execute();
        auto holder = holdLock(QStringLiteral("merolan_t_2013b"));
        q.SetSQL(QStringLiteral(
            "insert into t(id) select 2 from (select get_lock('merolan_t_2013b', 60) as s) z"));
        std::thread killer(killWhenWaiting, FServer, holder.get(), FDb->ThreadID(),
                           QStringLiteral("merolan_t_2013b"));
        try {
            q.Execute();
            killer.join();
            QFAIL("the cut transaction must be reported");
        } catch (const ESQLDatabaseError& e) {
            killer.join();
            QCOMPARE(e.ErrorCode, 2013);
            QVERIFY2(e.Message().startsWith(ConnectionLostText()), qPrintable(e.Message()));
        }
        QVERIFY(q.QueryTransaction()->Lost());
        // A later statement must not start a fresh transaction of its own.
        q.SetSQL(QStringLiteral("insert into t(id) values (3)"));
        QVERIFY_THROWS_EXCEPTION(ETransactionLost, q.Execute());
        // A query sharing the transaction is refused the same way.
        TSQLQueryEx shared(FDb.get(), q.QueryTransaction());
        shared.SetSQL(QStringLiteral("insert into t(id) values (4)"));
        QVERIFY_THROWS_EXCEPTION(ETransactionLost, shared.Execute());
        shared.Free();
        QVERIFY_THROWS_EXCEPTION(ETransactionLost, q.Free()); // and so is the commit
        QCOMPARE(committedRows(), 0);

        // Rolled back, the transaction can be used again.
        TSQLQueryEx q2(FDb.get());
        TSQLTransaction* t = q2.QueryTransaction();
        q2.SetSQL(QStringLiteral("insert into t(id) values (5)"));
        q2.Execute();
        const unsigned long id = FDb->ThreadID();
        FCheck->ExecuteDirect(QStringLiteral("kill connection %1").arg(id).toUtf8());
        waitGone(id);
        q2.SetSQL(QStringLiteral("insert into t(id) values (6)"));
        QVERIFY_THROWS_EXCEPTION(ESQLDatabaseError, q2.Execute());
        QVERIFY(t->Lost());
        t->Rollback();
        QVERIFY(!t->Lost());
        q2.Execute();
        q2.Free();
        QCOMPARE(ScalarQuery(*FCheck, QStringLiteral("select group_concat(id order by id) from t")),
                 QStringLiteral("6"));
    }

    // A connection that went away unnoticed (2006, seen when the statement is
    // sent) runs the statement once more on a new connection when it was the
    // first of its transaction, like 2013; after earlier statements it is
    // reported and nothing is rerun.
    void goneAwayRunsAgainOnlyWhenFirst() {
        TcpProxy proxy(FServer.Port);
        TSQLConnection db;
        FServer.Configure(db, DbName, proxy.Port());
        db.Open();
        TSQLQueryEx q(&db);
        q.SetSQL(QStringLiteral("insert into t(id) values (1)"));
        q.Execute();
        q.Free();
        proxy.CutAll();
        TSQLQueryEx q2(&db);
        q2.SetSQL(QStringLiteral("insert into t(id) values (2)"));
        q2.Execute();
        QCOMPARE(proxy.Connections(), 2); // one reconnect
        q2.SetSQL(QStringLiteral("insert into t(id) values (3)"));
        q2.Execute();
        proxy.CutAll();
        q2.SetSQL(QStringLiteral("insert into t(id) values (4)"));
        try {
            q2.Execute();
            QFAIL("the lost transaction must be reported");
        } catch (const ESQLDatabaseError& e) {
            QVERIFY2(e.ErrorCode == 2006 || e.ErrorCode == 2013, qPrintable(e.Message()));
            QVERIFY2(e.Message().startsWith(ConnectionLostText()), qPrintable(e.Message()));
        }
        QCOMPARE(proxy.Connections(), 2); // not run again
        QVERIFY(!db.Connected());
        QVERIFY_THROWS_EXCEPTION(ETransactionLost, q2.Free());
        QCOMPARE(committedRows(), 1);
    }

    // The server drops an idle connection (wait_timeout), as over a night:
    // the next statement runs on a new connection without any error.
    void idleTimeoutReconnects() {
        const unsigned long before = FDb->ThreadID();
        FDb->ExecuteDirect("set session wait_timeout=1");
        waitGone(before);
        TSQLQueryEx q(FDb.get());
        q.SetSQL(QStringLiteral("insert into t(id) values (1)"));
        q.Execute();
        q.Free();
        QVERIFY(FDb->Connected());
        QVERIFY(FDb->ThreadID() != before);
        QCOMPARE(committedRows(), 1);
    }

    // A statement whose answer never comes ends after the connection's
    // timeout with the connection closed, is not run again, and the next
    // statement works on a new connection.
    void unansweredStatementTimesOut_data() {
        QTest::addColumn<bool>("afterOtherStatement");
        QTest::addColumn<bool>("forwardOnly");
        QTest::newRow("first statement") << false << false;
        QTest::newRow("after another statement") << true << false;
        QTest::newRow("forward-only read") << false << true;
    }
    void unansweredStatementTimesOut() {
        QFETCH(bool, afterOtherStatement);
        QFETCH(bool, forwardOnly);
        TcpProxy proxy(FServer.Port);
        TSQLConnection db;
        openThrough(proxy, db);
        TSQLQueryEx q(&db);
        if (afterOtherStatement) {
            q.SetSQL(QStringLiteral("insert into t(id) values (1)"));
            q.Execute();
        }
        q.SetSQL(QStringLiteral("select id from t where id > :n"));
        q.ParamByName(QStringLiteral("n")).SetAsInteger(0);
        proxy.SetHold(true);
        QElapsedTimer t;
        t.start();
        try {
            if (forwardOnly)
                TForwardCursor rows = q.OpenForwardOnly();
            else
                q.Open();
            QFAIL("the unanswered statement must fail");
        } catch (const ESQLDatabaseError& e) {
            QVERIFY2(e.TimedOut, qPrintable(e.Message()));
            QVERIFY2(e.Message().startsWith(QStringLiteral("应用数据库在 2 秒内没有应答，连接已断开，请稍后重试")),
                     qPrintable(e.Message()));
        }
        // Bounded by the timeout, not by TCP's quarter of an hour (and no
        // second wait for a rerun).
        QVERIFY2(t.elapsed() < 3900, qPrintable(QString::number(t.elapsed())));
        QVERIFY(!db.Connected());
        QCOMPARE(proxy.Connections(), 1);
        QCOMPARE(q.QueryTransaction()->Lost(), afterOtherStatement);
        if (afterOtherStatement)
            QVERIFY_THROWS_EXCEPTION(ETransactionLost, q.Free());
        else
            q.Free();
        proxy.SetHold(false);
        TSQLQueryEx next(&db);
        next.SetSQL(QStringLiteral("insert into t(id) values (2)"));
        next.Execute();
        next.Free();
        QCOMPARE(proxy.Connections(), 2);
        QCOMPARE(ScalarQuery(*FCheck, QStringLiteral("select group_concat(id) from t")), QStringLiteral("2"));
    }

    // Lost while COMMIT was on its way: the server did commit here, so
    // saying "not saved" would be as wrong as saying nothing.
    void commitWithUnknownOutcome() {
        TcpProxy proxy(FServer.Port);
        TSQLConnection db;
        openThrough(proxy, db);
        TSQLQueryEx q(&db);
        q.SetSQL(QStringLiteral("insert into t(id) values (1)"));
        q.Execute();
        proxy.SetHold(true);
        try {
            q.Free();
            QFAIL("the commit's answer never came: it must not pass for success");
        } catch (const ECommitOutcomeUnknown& e) {
            QVERIFY2(e.Message().startsWith(QStringLiteral("提交更改时与应用数据库的连接中断，无法确定更改是否已保存")),
                     qPrintable(e.Message()));
        }
        QVERIFY(!db.Connected());
        QTRY_COMPARE(committedRows(), 1);
        proxy.SetHold(false);
    }

    // A server that accepts the login and drops the first statement: the
    // statement of the connect's own hook fails the attempt, once, instead of
    // reconnecting from inside the hook without end.
    void hookLosingConnectionFailsTheAttempt() {
        TcpProxy proxy(FServer.Port);
        TSQLConnection db;
        FServer.Configure(db, DbName, proxy.Port());
        int hookRuns = 0;
        db.AfterConnect = [&] {
            ++hookRuns;
            TSQLQueryEx q(&db);
            q.SetSQL(QStringLiteral("select connection_id()"));
            q.Open();
            q.Free();
        };
        proxy.SetDropFirstStatement(true);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, db.Open());
        QVERIFY(!db.Connected());
        QCOMPARE(hookRuns, 1);
        QCOMPARE(proxy.Connections(), 1);
        // A statement on the closed connection makes one attempt, no more.
        TSQLQueryEx q(&db);
        q.SetSQL(QStringLiteral("select 1"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.Open());
        q.Free();
        QCOMPARE(hookRuns, 2);
        QCOMPARE(proxy.Connections(), 2);
        proxy.SetDropFirstStatement(false);
        db.Open();
        QVERIFY(db.Connected());
        QCOMPARE(hookRuns, 3);
    }

    // Several servers: the library tries them in order; after a lost
    // connection the list starts after the node that was lost, even when
    // that node still answers, and the connection names the node it reached.
    void serverListRotatesAfterLoss() {
        TcpProxy first(FServer.Port), second(FServer.Port);
        TSQLConnection db;
        FServer.Configure(db, DbName);
        db.HostName = QStringLiteral("127.0.0.1:%1, 127.0.0.1:%2").arg(first.Port()).arg(second.Port());
        db.Port = 1; // every entry names its own port
        auto node = [](const TcpProxy& p) { return QStringLiteral("127.0.0.1:%1").arg(p.Port()); };
        auto insert = [&](int id) {
            TSQLQueryEx q(&db);
            q.SetSQL(QStringLiteral("insert into t(id) values (:id)"));
            q.ParamByName(QStringLiteral("id")).SetAsInteger(id);
            q.Execute();
            q.Free();
        };
        db.Open();
        QCOMPARE(db.ConnectedNode(), node(first));
        first.CutAll();
        insert(1);
        QCOMPARE(db.ConnectedNode(), node(second));
        QCOMPARE(first.Connections(), 1);
        QCOMPARE(second.Connections(), 1);
        second.CutAll();
        insert(2);
        QCOMPARE(db.ConnectedNode(), node(first));
        // A node that is down is passed over by the library itself.
        first.SetRefuse(true);
        first.CutAll();
        insert(3);
        QCOMPARE(db.ConnectedNode(), node(second));
        QCOMPARE(committedRows(), 3);
        // An explicit close keeps the order: the node that served goes on serving.
        db.Close();
        first.SetRefuse(false);
        db.Open();
        QCOMPARE(db.ConnectedNode(), node(second));
    }

    void lostErrorsCloseTheHandle_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("lost");
        QTest::newRow("gone away") << 2006 << true;
        QTest::newRow("lost during query") << 2013 << true;
        QTest::newRow("out of sync") << 2014 << true;
        QTest::newRow("lost, extended") << 2055 << true;
        QTest::newRow("killed") << 1927 << true;
        QTest::newRow("shutdown") << 1053 << true;
        QTest::newRow("cluster node not ready") << 1047 << true;
        QTest::newRow("duplicate key") << 1062 << false;
        QTest::newRow("syntax") << 1064 << false;
        QTest::newRow("lock wait timeout") << 1205 << false;
    }
    void lostErrorsCloseTheHandle() {
        QFETCH(int, code);
        QFETCH(bool, lost);
        QCOMPARE(IsConnectionLostError(code), lost);
    }

    // An ordinary SQL error keeps the handle and its session.
    void ordinaryErrorKeepsConnection() {
        const unsigned long before = FDb->ThreadID();
        TSQLQueryEx q(FDb.get());
        q.SetSQL(QStringLiteral("select * from no_such_table"));
        QVERIFY_THROWS_EXCEPTION(ESQLDatabaseError, q.Open());
        QVERIFY(FDb->Connected());
        QCOMPARE(FDb->ThreadID(), before);
        q.Free();
    }

    // A statement run while the connection is closed opens it by itself.
    void autoOpen() {
        FDb->Close();
        TSQLQueryEx q(FDb.get());
        q.SetSQL(QStringLiteral("select 1"));
        q.Open();
        QVERIFY(FDb->Connected());
        q.Free();
    }

    // Closing the connection closes every open result set on it.
    void closeEndsQueries() {
        TSQLQueryEx q(FDb.get());
        q.SetSQL(QStringLiteral("select 1 union select 2"));
        q.Open();
        QVERIFY(q.Active());
        FDb->Close();
        QVERIFY(!q.Active());
        QVERIFY(!q.QueryTransaction()->Active());
        q.Free();
    }
};

QTEST_GUILESS_MAIN(tst_trans_query)
#include "tst_trans_query.moc"
