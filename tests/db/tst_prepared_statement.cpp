/*
 * Runs SQL against a live test server along two routes, ExecuteDirect for the text protocol and
 * the prepared path behind ExecutePrepared and TSQLQueryEx, and compares what comes back. Most
 * checks are table-driven: a _data function lists column definitions, SQL values and expected
 * answers, and the function of the same name runs once for each row. The tests share one database,
 * made anew in initTestCase, and one connection pointer, filled in init and emptied in cleanup.
 * Tests that need a table rebuild tv for themselves, so they do not depend on the order they run
 * in.
 */
#include "db/trans_query.h"
#include "support/test_db.h"

#include <QCryptographicHash>
#include <QTest>

#include <cmath>
#include <limits>
#include <type_traits>

namespace {
// Used both to recreate the database and to connect to it, so the tests work in the database that
// initTestCase has just prepared.
const QString DbName = QStringLiteral("merolan_t_prepared");
} // namespace

// Every statement of a query is prepared by the server, its values bound to
// placeholders and its rows sent in the binary protocol. What it stores and
// what it reads must be what the text protocol, with values written into the
// statement as literals, stored and read.
class tst_prepared_statement : public QObject {
    Q_OBJECT
    TestServer FServer = TestServer::FromEnvironment();
    // Holds a connection only between init and cleanup. Qt Test calls a _data function before the
    // first init of its test, so those functions must not use this pointer.
    std::unique_ptr<TSQLConnection> FDb;

    // A table tv (id, v) with v of the given definition.
    void createTable(const QString& definition) {
        // The table name is the same for all data rows while the column type changes, so the old
        // table has to go first; otherwise the second create would fail.
        FDb->ExecuteDirect("drop table if exists tv");
        // The definition is pasted in as it stands and may carry a length, a character set or
        // attributes: "int(5) zerofill" gives "v int(5) zerofill".
        FDb->ExecuteDirect(QStringLiteral("create table tv (id int primary key, v %1) engine=InnoDB")
                               .arg(definition)
                               .toUtf8());
    }

    // The kind, not the QVariant's own type, chooses the setter and so the way the value is bound.
    // Binary data travels as hex text, and "null" ignores the value altogether. An unknown kind
    // fails the test, so a misspelt data row cannot pass unnoticed with its parameter unset.
    static void setParam(TParam& p, const QString& kind, const QVariant& value) {
        if (kind == QLatin1String("text"))
            p.SetAsString(value.toString());
        else if (kind == QLatin1String("integer"))
            p.SetAsInteger(value.toInt());
        else if (kind == QLatin1String("largeint"))
            p.SetAsLargeInt(value.toLongLong());
        else if (kind == QLatin1String("float"))
            p.SetAsFloat(value.toDouble());
        else if (kind == QLatin1String("currency"))
            p.SetAsCurrency(value.toDouble());
        else if (kind == QLatin1String("datetime"))
            p.SetAsDateTime(ToDateTime(value.toDateTime()));
        else if (kind == QLatin1String("binary"))
            p.SetAsBinaryHex(value.toString());
        else if (kind == QLatin1String("null"))
            p.Clear();
        else
            QFAIL(qPrintable(QStringLiteral("unknown kind ") + kind));
    }

private slots:
    void initTestCase() {
        REQUIRE_TEST_SERVER(FServer);
        FServer.RecreateDatabase(DbName);
    }
    void init() {
        // A new connection for each data row keeps session state such as "set names" from leaking
        // into the next one. It also means that session settings have to be made again here each
        // time.
        FDb = FServer.Connect(DbName);
        // Zero dates are among the values read back.
        FDb->ExecuteDirect("set session sql_mode = ''");
    }
    // Runs after a failed test as well. The queries are locals of the test functions, so they are
    // gone before the connection they were given.
    void cleanup() { FDb.reset(); }

    // A value of each column type, and expressions of the types a table
    // cannot hold, read through the prepared path: names, types and cells
    // come out as the text protocol gives them.
    void resultsReadAsTheTextProtocolGivesThem_data() {
        QTest::addColumn<QString>("definition"); // empty: no table, the value is an expression
        // SQL source text, not a finished value: it is pasted into the statement, which is why
        // strings and dates carry their own quotes and expressions such as 1e0/3 are possible.
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("names"); // the connection's character set for results
        const QString utf8 = QStringLiteral("utf8");
        // The binary protocol sends integers, floating-point numbers and dates in binary form, so
        // the client has to write them out as the server would have. For example, 42 in int(5)
        // zerofill must read 00042, and a float of 23.456789 must read 23.4568. The rows therefore
        // gather range ends, zero fill, fractional seconds, negative zero and very large or small
        // exponents.
        const struct {
            const char* definition;
            const char* value;
        } rows[] = {
            {"int", "-42"},
            {"int", "2147483647"},
            {"bigint", "-9223372036854775808"},
            {"bigint unsigned", "18446744073709551615"},
            {"tinyint", "-128"},
            {"tinyint unsigned", "255"},
            {"smallint", "-32768"},
            {"mediumint", "-8388608"},
            {"int(5) zerofill", "42"},
            {"bigint(20) unsigned zerofill", "7"},
            {"year", "2019"},
            {"year", "0"},
            {"bit(10)", "b'1010000001'"},
            {"bool", "true"},
            {"double", "0.1"},
            {"double", "1e0/3"},
            {"double", "0.1e0 + 0.2e0"},
            {"double", "1e15"},
            {"double", "999999999999999.9"},
            {"double", "123456789012345"},
            {"double", "-123456.5"},
            {"double", "1e21"},
            {"double", "-1.5e300"},
            {"double", "1.7976931348623157e308"},
            {"double", "4.9e-324"},
            {"double", "1e-15"},
            {"double", "1.2345678901234567e-15"},
            {"double", "1.2345678901234567e-16"},
            {"double", "0"},
            {"double", "-0e0"},
            {"double(10,2)", "-3.5"},
            {"double(10,2)", "1e7"},
            {"double(20,6)", "-0.0000004"},
            {"float", "23.456789"},
            {"float", "0.1"},
            {"float", "1234567"},
            {"float", "1e10"},
            {"float", "-1e20"},
            {"float", "3.4e38"},
            {"float", "1e-40"},
            {"float(7,3)", "1.5"},
            {"float(7,3)", "-0.0005"},
            {"decimal(10,3)", "-1.5"},
            {"decimal(65,30)", "12345678901234567890.123456789012345678901234567890"},
            {"decimal(5,0)", "0"},
            {"date", "'2019-08-24'"},
            {"date", "'0000-00-00'"},
            {"datetime", "'2019-08-24 20:11:22'"},
            {"datetime(3)", "'2019-08-24 20:11:22.5'"},
            {"datetime(6)", "'2019-08-24 20:11:22.000001'"},
            {"datetime(2)", "'0000-00-00 00:00:00'"},
            {"timestamp(6) null", "'1999-01-01 00:00:00'"},
            {"time", "'-838:59:59'"},
            {"time", "'00:00:00'"},
            {"time(2)", "'-12:00:01.5'"},
            {"time(3)", "'838:59:59'"},
            {"varchar(20) charset utf8mb4", "'中文'"},
            {"varchar(20) charset utf8mb4", "''"},
            {"varchar(20) charset utf8mb4", "NULL"},
            {"varchar(10) charset latin1", "'café'"},
            {"char(5)", "'ab'"},
            {"enum('a','b')", "'b'"},
            {"set('a','b','c')", "'a,c'"},
            {"json", "'{\"a\": [1, 2.5]}'"},
            {"blob", "x'00FF10'"},
            {"blob", "''"},
            {"longblob", "repeat(x'00FF', 70000)"}, // longer than the first buffer
            {"", "null"},
            {"", "1e0 * null"},
            {"", "1.5e0 + 1"},
            {"", "sqrt(2)"},
            {"", "-0e0"},
            {"", "cast(23.456789 as float)"},
            {"", "1/3"},
            {"", "1.5 div 1"},
            {"", "18446744073709551615"},
            {"", "cast(-1 as unsigned)"},
            {"", "b'101'"},
            {"", "x'00ff'"},
            {"", "timestamp('2019-08-24 20:11:22') + interval 1 second"},
            {"", "cast('2019-08-24 20:11:22.5' as datetime(3))"},
            {"", "cast('12:34:56.5' as time(2))"},
            {"", "sec_to_time(3600.5)"},
            {"", "date('2019-08-24')"},
            {"", "year('2019-08-24')"},
            {"", "concat('a', 1.5e0)"},
        };
        // The row name is built from the definition and the value, so a failure names the case.
        // For expressions the definition is empty and the name starts with a space.
        for (const auto& r : rows)
            QTest::addRow("%s %s", r.definition, r.value)
                << QString::fromUtf8(r.definition) << QString::fromUtf8(r.value) << utf8;
        // A character beyond the BMP, in either character set of the results.
        QTest::newRow("utf8mb4 text, utf8 results")
            << "varchar(20) charset utf8mb4" << QStringLiteral("concat('a', x'F09F9880', '中')") << utf8;
        // The character takes four bytes in UTF-8. Where the server's utf8 means the three-byte
        // set, it cannot come back unchanged under the previous row but can under this one. Either
        // way both protocols must give the same bytes.
        QTest::newRow("utf8mb4 text, utf8mb4 results")
            << "varchar(20) charset utf8mb4" << QStringLiteral("concat('a', x'F09F9880', '中')")
            << QStringLiteral("utf8mb4");
    }
    // Runs one select over both protocols on the same connection and compares names, types and the
    // single cell, then reads the cell a third time through a query object.
    void resultsReadAsTheTextProtocolGivesThem() {
        QFETCH(QString, definition);
        QFETCH(QString, value);
        QFETCH(QString, names);
        // Must come before the insert and the select: it also tells the server how to read the
        // statement's own bytes, which are UTF-8 in both cases.
        FDb->ExecuteDirect(QStringLiteral("set names %1").arg(names).toUtf8());
        QByteArray select;
        if (definition.isEmpty()) {
            // The alias gives the column a fixed name, so the name comparison below does not hang
            // on how the server labels an expression.
            select = QStringLiteral("select %1 as v").arg(value).toUtf8();
        } else {
            createTable(definition);
            // The value is stored through the text protocol, so a difference found below comes
            // from reading and not from storing.
            FDb->ExecuteDirect(QStringLiteral("insert into tv values (1, %1)").arg(value).toUtf8());
            select = "select v from tv";
        }
        TResultSet text, prepared;
        FDb->ExecuteDirect(select, &text);
        FDb->ExecutePrepared(select, {}, &prepared);
        QCOMPARE(prepared.FieldNames, text.FieldNames);
        QCOMPARE(prepared.FieldTypes, text.FieldTypes);
        // QCOMPARE leaves the function on a mismatch, so the first row is indexed below only if
        // both results have it.
        QCOMPARE(prepared.Rows.size(), size_t(1));
        QCOMPARE(text.Rows.size(), size_t(1));
        const std::optional<QByteArray>& expected = text.Rows[0][0];
        const std::optional<QByteArray>& got = prepared.Rows[0][0];
        // An empty optional is SQL NULL, which differs from an empty string; the data has a row
        // for each. Comparing has_value first keeps the two apart and guards the dereference that
        // follows.
        QCOMPARE(got.has_value(), expected.has_value());
        if (expected)
            QCOMPARE(*got, *expected);

        // The query reads it the same way: Open is the prepared path.
        TSQLQueryEx q(FDb.get());
        q.SetSQL(QString::fromUtf8(select));
        q.Open();
        QCOMPARE(q.Fields(0).IsNull(), !expected.has_value());
        // A NULL field is expected to give empty bytes, so only the IsNull check above tells it
        // from an empty string.
        QCOMPARE(q.Fields(0).AsBytes(), expected.value_or(QByteArray()));
        q.Free();
    }

    // A number read as double and as 64-bit integer: the forward-only
    // cursor answers what the stored rows' fields answer, raising where they
    // raise. "error" stands for EDatabaseError; doubles are written with 17
    // significant digits.
    void numbersReadAlikeByCursorAndFields_data() {
        QTest::addColumn<QString>("definition");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("asFloat");
        QTest::addColumn<QString>("asLargeInt");
        // The integer must not be read by way of a double: 9007199254740993 is 2^53 + 1, which a
        // double rounds to 9007199254740992, yet AsLargeInt has to return it exactly.
        // 18446744073709551615 exceeds the signed 64-bit maximum of 9223372036854775807, so it
        // raises as an integer but reads as a double. NULL gives 0 in both forms without raising.
        const struct {
            const char *definition, *value, *asFloat, *asLargeInt;
        } rows[] = {
            {"bigint", "-9223372036854775808", "-9.2233720368547758e+18", "-9223372036854775808"},
            {"bigint unsigned", "18446744073709551615", "1.8446744073709552e+19", "error"},
            {"bigint unsigned", "9223372036854775807", "9.2233720368547758e+18", "9223372036854775807"},
            {"bigint(20) unsigned zerofill", "7", "7", "7"},
            {"int", "NULL", "0", "0"},
            {"decimal(20,0)", "9007199254740993", "9007199254740992", "9007199254740993"},
            {"decimal(20,0)", "12345678901234567890", "1.2345678901234567e+19", "error"},
            {"decimal(20,0)", "-9223372036854775808", "-9.2233720368547758e+18", "-9223372036854775808"},
            {"decimal(10,3)", "-1.5", "-1.5", "error"},
            {"double", "42", "42", "42"},
            {"double", "0.5", "0.5", "error"},
            {"float", "23.456789", "23.456800000000001", "error"},
            {"varchar(20)", "'12'", "12", "12"},
            {"varchar(20)", "'x'", "error", "error"},
        };
        for (const auto& r : rows)
            QTest::addRow("%s %s", r.definition, r.value)
                << QString::fromUtf8(r.definition) << QString::fromUtf8(r.value)
                << QString::fromUtf8(r.asFloat) << QString::fromUtf8(r.asLargeInt);
    }
    void numbersReadAlikeByCursorAndFields() {
        QFETCH(QString, definition);
        QFETCH(QString, value);
        QFETCH(QString, asFloat);
        QFETCH(QString, asLargeInt);
        createTable(definition);
        FDb->ExecuteDirect(QStringLiteral("insert into tv values (1, %1)").arg(value).toUtf8());
        // Turns a reading into text, whether it returned a number or raised, so that one QCOMPARE
        // covers both outcomes.
        const auto answer = [](const auto& read) {
            try {
                const auto v = read();
                // Chosen at compile time by the reader's return type. Integers are printed in
                // full, since passing them through the double branch would lose digits beyond
                // 2^53.
                if constexpr (std::is_integral_v<decltype(v)>)
                    return QString::number(v);
                else
                    return QString::number(v, 'g', 17);
            } catch (const EDatabaseError&) {
                // Only EDatabaseError counts as the expected refusal; another exception type
                // escapes and fails the test.
                return QStringLiteral("error");
            }
        };
        TSQLQueryEx q(FDb.get());
        q.SetSQL(QStringLiteral("select v from tv"));
        q.Open();
        // The stored row's two answers are taken before the same query is opened again as a
        // forward-only cursor.
        QCOMPARE(answer([&] { return q.Fields(0).AsFloat(); }), asFloat);
        QCOMPARE(answer([&] { return q.Fields(0).AsLargeInt(); }), asLargeInt);
        TForwardCursor rows = q.OpenForwardOnly();
        // The cursor already stands on the first row after opening, so no Next is needed before
        // reading.
        QVERIFY(!rows.Eof());
        QCOMPARE(answer([&] { return rows.AsFloat(0); }), asFloat);
        QCOMPARE(answer([&] { return rows.AsLargeInt(0); }), asLargeInt);
        rows.Close();
        q.Free();
    }

    // Each kind of parameter, bound by the server, stores what the literal
    // it once was stored: compared cell by cell through the text protocol.
    void parametersStoreWhatTheirLiteralsStored_data() {
        QTest::addColumn<QString>("definition");
        QTest::addColumn<QString>("expression"); // around the value, at %1
        // ":v" is the ordinary form; "x:v" is the form for binary data, which mirrors the x'…'
        // literal. The parameter is called v in both.
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariant>("value");
        // SQL source text that goes where the placeholder stood, quotes included.
        QTest::addColumn<QString>("literal");
        const QString v = QStringLiteral(":v"), xv = QStringLiteral("x:v"), plain = QStringLiteral("%1");
        const QDateTime when(QDate(2019, 8, 24), QTime(20, 11, 22));
        // The pattern repeats every 251 bytes, which does not divide evenly into power-of-two
        // buffers, so a chunk that is lost, repeated or misplaced changes the content.
        const QByteArray big = [] {
            QByteArray b(200000, Qt::Uninitialized);
            for (qsizetype i = 0; i < b.size(); ++i)
                b[i] = char((i * 7919) % 251);
            return b;
        }();
        // The literals the text path wrote: text quoted, numbers as
        // QByteArray::number(v, 'g', 17), currency with four decimals,
        // date-times quoted, binary data as x'…'.
        QTest::newRow("text") << "varchar(50) charset utf8mb4" << plain << v << "text"
                              << QVariant(QStringLiteral("中文 it's")) << QStringLiteral("'中文 it''s'");
        QTest::newRow("empty text") << "varchar(50)" << plain << v << "text" << QVariant(QString(""))
                                    << QStringLiteral("''");
        // Here the server does the conversion: the bound text has to become the number 42 just as
        // the quoted literal does.
        QTest::newRow("text into int")
            << "int" << plain << v << "text" << QVariant(QStringLiteral("42")) << QStringLiteral("'42'");
        QTest::newRow("integer") << "int" << plain << v << "integer" << QVariant(-42)
                                 << QStringLiteral("-42");
        QTest::newRow("integer into text")
            << "varchar(10)" << plain << v << "integer" << QVariant(7) << QStringLiteral("7");
        QTest::newRow("large integer") << "bigint" << plain << v << "largeint"
                                       << QVariant(Q_INT64_C(9000000000)) << QStringLiteral("9000000000");
        // This value has no positive counterpart in 64 bits, so code that splits off the sign and
        // negates the rest would overflow.
        QTest::newRow("smallest large integer")
            << "bigint" << plain << v << "largeint" << QVariant(std::numeric_limits<qint64>::min())
            << QStringLiteral("-9223372036854775808");
        // 17 significant digits are enough to name a double exactly, so literal and bound value
        // are the same number: 0.1 is written 0.10000000000000001. The value -2.5e-310 lies below
        // the normal range of a double.
        for (double d : {0.1, 1e300, -2.5e-310, 123456789.125}) {
            const QString literal = QString::fromLatin1(QByteArray::number(d, 'g', 17));
            QTest::addRow("float %s", qPrintable(literal))
                << "double" << plain << v << "float" << QVariant(d) << literal;
        }
        // SQL has no literal for NaN, so the expected cell is NULL.
        QTest::newRow("float NaN") << "double" << plain << v << "float" << QVariant(std::nan("")) << "NULL";
        // 0.125 is exact in binary and lies midway between 0.12 and 0.13, so this row pins that a
        // bound double and a decimal literal round a tie alike.
        QTest::newRow("float into decimal")
            << "decimal(10,2)" << plain << v << "float" << QVariant(0.125) << QStringLiteral("0.125");
        // Currency is rounded to four decimals before it is stored: -27.72897 becomes -27.7290.
        QTest::newRow("currency") << "decimal(19,4)" << plain << v << "currency" << QVariant(-27.72897)
                                  << QStringLiteral("-27.7290");
        // Fifteen digits before the point and four after fill decimal(19,4) completely.
        QTest::newRow("large currency") << "decimal(19,4)" << plain << v << "currency" << QVariant(-1e14)
                                        << QStringLiteral("-100000000000000.0000");
        QTest::newRow("currency into double")
            << "double" << plain << v << "currency" << QVariant(1.25) << QStringLiteral("1.2500");
        // The thresholds are written so, into JSON.
        QTest::newRow("currency into json") << "longtext" << QStringLiteral("json_object('min', %1)") << v
                                            << "currency" << QVariant(25.0) << QStringLiteral("25.0000");
        QTest::newRow("date-time") << "datetime" << plain << v << "datetime" << QVariant(when)
                                   << QStringLiteral("'2019-08-24 20:11:22'");
        QTest::newRow("date-time with milliseconds")
            << "datetime(3)" << plain << v << "datetime" << QVariant(when.addMSecs(123))
            << QStringLiteral("'2019-08-24 20:11:22.123'");
        // The time part is still sent, as midnight, and the server drops it on storing into a date
        // column.
        QTest::newRow("date-time into date")
            << "date" << plain << v << "datetime" << QVariant(QDateTime(when.date(), QTime(0, 0)))
            << QStringLiteral("'2019-08-24 00:00:00'");
        QTest::newRow("date-time into text") << "varchar(30)" << plain << v << "datetime" << QVariant(when)
                                             << QStringLiteral("'2019-08-24 20:11:22'");
        // The value is one second later than the constant, so the comparison must store 1. It
        // shows that the bound value takes part in an expression as the quoted literal does.
        QTest::newRow("date-time compared")
            << "int" << QStringLiteral("%1 > '2019-08-24 20:11:21'") << v << "datetime" << QVariant(when)
            << QStringLiteral("'2019-08-24 20:11:22'");
        QTest::newRow("binary") << "blob" << plain << xv << "binary" << QVariant(QStringLiteral("00FF10"))
                                << QStringLiteral("x'00FF10'");
        QTest::newRow("binary, lower case hex")
            << "blob" << plain << xv << "binary" << QVariant(QStringLiteral("00ff10"))
            << QStringLiteral("x'00ff10'");
        QTest::newRow("empty binary")
            << "blob" << plain << xv << "binary" << QVariant(QString("")) << QStringLiteral("x''");
        // hex() works on the bytes before a column type can convert them. FF occurs in no valid
        // UTF-8 text, so handling the value as characters would show in the result.
        QTest::newRow("binary in an expression")
            << "varchar(20)" << QStringLiteral("hex(%1)") << xv << "binary"
            << QVariant(QStringLiteral("C3A9FF")) << QStringLiteral("x'C3A9FF'");
        QTest::newRow("binary beyond a packet's first buffer")
            << "mediumblob" << plain << xv << "binary" << QVariant(QString::fromLatin1(big.toHex()))
            << QStringLiteral("x'%1'").arg(QString::fromLatin1(big.toHex()));
        QTest::newRow("null") << "varchar(10)" << plain << v << "null" << QVariant()
                              << QStringLiteral("NULL");
        // NULL in the binary form must stay NULL and not turn into an empty blob.
        QTest::newRow("null in the binary form")
            << "blob" << plain << xv << "null" << QVariant() << QStringLiteral("NULL");
    }
    // Stores the bound value as row 1 and the literal as row 2 of the same table, then compares
    // the two rows.
    void parametersStoreWhatTheirLiteralsStored() {
        QFETCH(QString, definition);
        QFETCH(QString, expression);
        QFETCH(QString, placeholder);
        QFETCH(QString, kind);
        QFETCH(QVariant, value);
        QFETCH(QString, literal);
        createTable(definition);
        TSQLQueryEx q(FDb.get());
        q.SetSQL(QStringLiteral("insert into tv(id, v) values (1, %1)").arg(expression.arg(placeholder)));
        setParam(q.ParamByName(QStringLiteral("v")), kind, value);
        q.Execute();
        q.Free();
        FDb->ExecuteDirect(
            QStringLiteral("insert into tv(id, v) values (2, %1)").arg(expression.arg(literal)).toUtf8());
        TResultSet rs;
        // hex(v) and length(v) show the stored bytes even where the text form would hide a
        // difference, and the order by id puts the bound value in Rows[0] and the literal in
        // Rows[1].
        FDb->ExecuteDirect("select v, hex(v), length(v) from tv order by id", &rs);
        QCOMPARE(rs.Rows.size(), size_t(2));
        for (size_t col = 0; col < 3; ++col) {
            QCOMPARE(rs.Rows[0][col].has_value(), rs.Rows[1][col].has_value());
            QCOMPARE(rs.Rows[0][col].value_or(QByteArray()), rs.Rows[1][col].value_or(QByteArray()));
        }
        // Two rows that are wrong in the same way would pass the comparison above, so plain binary
        // data is also checked against the input. hex() answers in upper case, hence toUpper for
        // input such as 00ff10. The row with hex(%1) is left out because its column holds hex
        // text, which would be encoded twice.
        if (kind == QLatin1String("binary") && expression == QLatin1String("%1"))
            QCOMPARE(rs.Rows[0][1].value_or(QByteArray()), value.toString().toUpper().toLatin1());
    }

    // x:name stands where binary data goes: a value of another kind there is
    // refused before anything reaches the server.
    void binaryFormTakesOnlyBinaryData() {
        createTable(QStringLiteral("blob"));
        TSQLQueryEx q(FDb.get());
        q.SetSQL(QStringLiteral("insert into tv(id, v) values (1, x:v)"));
        // "00FF" would be valid hex, so the refusal must come from the parameter's kind and not
        // from its content.
        q.ParamByName(QStringLiteral("v")).SetAsString(QStringLiteral("00FF"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.Execute());
        // The refused call must not leave a transaction open behind it.
        QVERIFY(!q.QueryTransaction()->Active());
        q.ParamByName(QStringLiteral("v")).SetAsInteger(0);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.Execute());
        q.Free();
        // Counted after both attempts, so it covers the text and the integer.
        QCOMPARE(ScalarQuery(*FDb, QStringLiteral("select count(*) from tv")), QStringLiteral("0"));
    }

    // The binary data read back through the stored path is the bytes that
    // went in, as a release's parts are loaded.
    void binaryReadsBackWhole() {
        createTable(QStringLiteral("mediumblob"));
        // 300000 bytes exceed the 65535 of a plain blob, hence mediumblob. As 31 is odd, the
        // pattern runs through all 256 byte values, including zero, quotes and the backslash.
        QByteArray bytes(300000, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 31) % 256);
        TSQLQueryEx q(FDb.get());
        q.SetSQL(QStringLiteral("insert into tv(id, v) values (:id, x:v)"));
        // The SQL is set once and executed twice with new values, so the second run also covers
        // binding again on the same query.
        for (int id = 1; id <= 2; ++id) {
            q.ParamByName(QStringLiteral("id")).SetAsInteger(id);
            q.ParamByName(QStringLiteral("v")).SetAsBinaryHex(QString::fromLatin1(bytes.toHex()));
            q.Execute();
        }
        q.SetSQL(QStringLiteral("select v, md5(v) from tv order by id"));
        q.Open();
        QCOMPARE(q.RecordCount(), 2);
        for (; !q.Eof(); q.Next()) {
            QCOMPARE(q.Fields(0).AsBytes(), bytes);
            // The server computes md5 from what it stored, so this separates a storing fault from
            // a reading one. Both sides are lower-case hex.
            QCOMPARE(q.Fields(1).AsString().toLatin1(),
                     QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
        }
        q.Free();
    }

    // A statement that answers more than one result (a procedure's CALL):
    // the query reads the first, and the connection goes on with the next
    // statement as if nothing else had come.
    void severalResultsLeaveTheConnectionReady_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("stored") << "open";
        QTest::newRow("executed") << "execute";
        QTest::newRow("forward-only, read to the end") << "forward";
        QTest::newRow("forward-only, closed after a row") << "forward-close";
    }
    void severalResultsLeaveTheConnectionReady() {
        QFETCH(QString, how);
        FDb->ExecuteDirect("drop procedure if exists two_results");
        // seq_1_to_1000 is a virtual table of MariaDB's sequence engine, so this test needs a
        // MariaDB server. The procedure answers 1000 rows, then a second result of one row.
        FDb->ExecuteDirect("create procedure two_results() begin select seq as a from seq_1_to_1000; "
                           "select 'x' as b; end");
        // The server's connection id. If it is unchanged at the end, the connection itself was
        // left usable and was not quietly replaced by a new one.
        const unsigned long session = FDb->ThreadID();
        TSQLQueryEx q(FDb.get());
        q.SetSQL(QStringLiteral("call two_results()"));
        if (how == QLatin1String("open")) {
            q.Open();
            // Exactly the first result: the row of the second select must not be added to it.
            QCOMPARE(q.RecordCount(), 1000);
            QCOMPARE(q.FieldByName(QStringLiteral("a")).AsInteger(), 1);
        } else if (how == QLatin1String("execute")) {
            q.Execute();
        } else {
            // The cursor lives only in this block and is gone before the next statement. In the
            // "forward-close" case it goes with 999 rows and the whole second result still unread.
            TForwardCursor rows = q.OpenForwardOnly();
            QCOMPARE(rows.AsLargeInt(0), Q_INT64_C(1));
            // Starts at 1 because the cursor stands on the first row already.
            int n = 1;
            if (how == QLatin1String("forward"))
                for (rows.Next(); !rows.Eof(); rows.Next())
                    ++n;
            QCOMPARE(n, how == QLatin1String("forward") ? 1000 : 1);
        }
        // Results still pending on the connection would make the client library reject this
        // statement as out of sync. With n bound to 1 it must answer 2.
        q.SetSQL(QStringLiteral("select :n + 1"));
        q.ParamByName(QStringLiteral("n")).SetAsInteger(1);
        q.Open();
        QCOMPARE(q.Fields(0).AsInteger(), 2);
        q.Free();
        QCOMPARE(FDb->ThreadID(), session);
    }

    // What the server will not prepare is an error of the statement, never
    // sent another way with its values pasted in.
    void unpreparableStatementIsRefused() {
        const unsigned long session = FDb->ThreadID();
        TSQLQueryEx q(FDb.get());
        // PREPARE is itself a statement that the prepared protocol does not accept, which makes it
        // a dependable example of a refusal by the server.
        q.SetSQL(QStringLiteral("prepare s from 'select 1'"));
        try {
            q.Execute();
            // Reached only if Execute returns without raising.
            QFAIL("the server prepares no PREPARE");
        } catch (const ESQLDatabaseError& e) {
            QCOMPARE(e.ErrorCode, 1295); // not supported in the prepared statement protocol
        }
        q.Free();
        // The refusal concerns the statement alone: the same server session must still be in use
        // afterwards.
        QCOMPARE(FDb->ThreadID(), session);
    }
};

// The guiless main creates a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(tst_prepared_statement)
#include "tst_prepared_statement.moc"
