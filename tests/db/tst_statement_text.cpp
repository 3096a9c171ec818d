/*
 * Runs sample statements through ServerStatement and StatementParamNames and compares both results
 * with a table of expected values. Qt Test calls serverForm once for each row of serverForm_data,
 * so a fetched name and type must match a column declared there. Checking both functions on the
 * same text shows that they agree on what counts as a parameter.
 */
#include "db/statement_text.h"

#include <QTest>

// The statement text the server prepares: every parameter a placeholder,
// everything else as written. Needs no server.
class tst_statement_text : public QObject {
    Q_OBJECT

private slots:
    void serverForm_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("server");
        // The placeholders in order; binary ones (x:name) as "x:name".
        QTest::addColumn<QStringList>("placeholders");
        // StatementParamNames: each name once.
        QTest::addColumn<QStringList>("names");
        QTest::newRow("plain") << "select :a, :b from t" << QByteArray("select ?, ? from t")
                               << QStringList{"a", "b"} << QStringList{"a", "b"};
        // Each occurrence gets its own placeholder and keeps its spelling, while the name list
        // keeps only the first spelling: id and ID give two placeholders but one name.
        QTest::newRow("a name used twice, case ignored")
            << "where x=:id or y=:ID" << QByteArray("where x=? or y=?") << QStringList{"id", "ID"}
            << QStringList{"id"};
        QTest::newRow("binary form") << "values(:n, x:file_data)" << QByteArray("values(?, ?)")
                                     << QStringList{"n", "x:file_data"} << QStringList{"n", "file_data"};
        QTest::newRow("binary form, capital X")
            << "icon=X:icon" << QByteArray("icon=?") << QStringList{"x:icon"} << QStringList{"icon"};
        QTest::newRow("binary form opening the text")
            << "x:b" << QByteArray("?") << QStringList{"x:b"} << QStringList{"b"};
        // The x stays in the text because a letter or digit stands before it, so v and w are
        // ordinary parameters.
        QTest::newRow("x ending a longer word is not the binary form")
            << "select ax:v, 0x:w" << QByteArray("select ax?, 0x?") << QStringList{"v", "w"}
            << QStringList{"v", "w"};
        QTest::newRow("x apart from the colon")
            << "select x :v" << QByteArray("select x ?") << QStringList{"v"} << QStringList{"v"};
        // A doubled quote or a backslash before a quote does not end the string, so :d and :e are
        // still inside it.
        QTest::newRow("quoted text and names hold no parameters")
            << "select ':a', \":b\", `:c`, 'it''s :d', 'x\\':e', :f"
            << QByteArray("select ':a', \":b\", `:c`, 'it''s :d', 'x\\':e', ?") << QStringList{"f"}
            << QStringList{"f"};
        // Two dashes open a comment only with a blank after them, so 1--:e still holds a
        // parameter.
        QTest::newRow("comments hold no parameters")
            << "select 1 -- :a\n, :b # :c\n/* :d */ , 1--:e"
            << QByteArray("select 1 -- :a\n, ? # :c\n/* :d */ , 1--?") << QStringList{"b", "e"}
            << QStringList{"b", "e"};
        QTest::newRow("double colon")
            << "select :a::b" << QByteArray("select ?::b") << QStringList{"a"} << QStringList{"a"};
        QTest::newRow("lone colon") << "select a : b" << QByteArray("select a : b") << QStringList{}
                                    << QStringList{};
        QTest::newRow("name in Chinese")
            << QStringLiteral("where t=:温度") << QByteArray("where t=?")
            << QStringList{QStringLiteral("温度")} << QStringList{QStringLiteral("温度")};
        // An unclosed quote reaches to the end of the text, hiding :b.
        QTest::newRow("unclosed quote") << "select :a, 'open :b" << QByteArray("select ?, 'open :b")
                                        << QStringList{"a"} << QStringList{"a"};
    }
    void serverForm() {
        QFETCH(QString, text);
        QFETCH(QByteArray, server);
        QFETCH(QStringList, placeholders);
        QFETCH(QStringList, names);
        const TServerStatement s = ServerStatement(text);
        QCOMPARE(s.Text, server);
        QStringList got;
        // Folding the binary flag into the name lets one comparison check order, spelling and
        // kind.
        for (const TStatementParam& p : s.Params)
            got.append(p.Binary ? QStringLiteral("x:") + p.Name : p.Name);
        QCOMPARE(got, placeholders);
        QCOMPARE(StatementParamNames(text), names);
    }
};

QTEST_GUILESS_MAIN(tst_statement_text)
#include "tst_statement_text.moc"
