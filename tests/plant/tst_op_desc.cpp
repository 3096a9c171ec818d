/*
 * Checks the text form of a log description: key=value fields joined by single spaces, with quotes
 * and backslash escapes where a value needs them. FormatOpDesc builds the text and ParseOpDesc
 * turns it back into fields or gives an empty optional, so most cases send a value through both
 * and compare the ends. AcknowledgeRow is tested on top of them, with an alarm and comments too
 * long for the row. The cases share no state and can run in any order.
 */
#include "plant/alarm_log.h"
#include "plant/op_desc.h"

#include <QTest>

#include <stdexcept>

// The operation log's description fields: written, read back, cut to fit.
class tst_op_desc : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("written"); // the value as it stands in the text
        QTest::newRow("bare") << "S1-02"
                              << "S1-02";
        QTest::newRow("chinese bare") << "温湿度报警"
                                      << "温湿度报警";
        // Quotes are what tell an empty value from a missing one: a bare "a= b=2" is refused in
        // notOurs.
        QTest::newRow("empty") << ""
                               << "\"\"";
        QTest::newRow("space") << "相对湿度↓ 温度↑"
                               << "\"相对湿度↓ 温度↑\"";
        QTest::newRow("quotes") << "say \"hi\""
                                << "\"say \\\"hi\\\"\"";
        QTest::newRow("line breaks") << "a\r\nb\tc"
                                     << "\"a\\r\\nb\\tc\"";
        // The value ends in a backslash; written singly, it would escape the closing quote and
        // leave the field open.
        QTest::newRow("backslash") << "C:\\x\\"
                                   << "\"C:\\\\x\\\\\"";
        QTest::newRow("equals") << "a=b"
                                << "\"a=b\"";
        // Unquoted, the part after the space would read as a second machine field.
        QTest::newRow("looks like a field") << "x machine=S9"
                                            << "\"x machine=S9\"";
    }
    void roundTrip() {
        QFETCH(QString, value);
        QFETCH(QString, written);
        // The value stands between two plain fields, so one that ends too early or too late also
        // spoils kind or the field count.
        const TOpDescText text =
            FormatOpDesc({{"machine", "S1-02"}, {"comment", value}, {"kind", "数据中断"}});
        QCOMPARE(text.Text, "machine=S1-02 comment=" + written + " kind=数据中断");
        QVERIFY(!text.Cut);
        const std::optional<TOpDescFields> back = ParseOpDesc(text.Text);
        // QVERIFY returns from the test when it fails, so an empty optional is not dereferenced
        // below.
        QVERIFY(back);
        QCOMPARE(back->size(), 3);
        QCOMPARE(OpDescValue(*back, "comment"), value);
        QCOMPARE(OpDescValue(*back, "kind"), QStringLiteral("数据中断"));
    }

    // Texts another writer left, or damaged ones, read as nothing.
    void notOurs_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("free text") << "用户注销登录";
        QTest::newRow("unclosed quote") << "a=\"x";
        QTest::newRow("unknown escape") << "a=\"\\q\"";
        QTest::newRow("two spaces") << "a=1  b=2";
        QTest::newRow("no value") << "a= b=2";
        QTest::newRow("key with a dash") << "a-b=1";
    }
    void notOurs() {
        QFETCH(QString, text);
        QVERIFY(!ParseOpDesc(text));
    }

    // A comment too long for 255 characters is cut, whole characters from
    // its end; escapes are counted as written, characters not bytes.
    void cutToFit_data() {
        QTest::addColumn<QString>("comment");
        QTest::newRow("300 chinese") << QString(300, QChar(0x4E2D));
        QTest::newRow("300 ascii") << QString(300, 'a');
        // Each of these 300 characters needs an escape, so the comment would take 600 characters
        // as written.
        QTest::newRow("quotes and breaks") << QString("\"\n\\").repeated(100);
    }
    void cutToFit() {
        QFETCH(QString, comment);
        TAlarm a{"S1-02", "车间A.线1", TAlarmKind::Climate, 45000.5, TAlarmSince::Reading, "温度↑"};
        const TAlarmLogWrite row = AcknowledgeRow(a, comment);
        QVERIFY(row.Cut);
        QVERIFY(row.OpDesc.size() <= OpDescMaxChars);
        // An escape takes two characters and is kept or dropped whole, so one place may stay
        // unused.
        QVERIFY(row.OpDesc.size() >= OpDescMaxChars - 1); // no more cut than needed
        const std::optional<TOpDescFields> back = ParseOpDesc(row.OpDesc);
        QVERIFY(back);
        const QString kept = OpDescValue(*back, "comment");
        QVERIFY(!kept.isEmpty());
        // What is left must be an unaltered beginning of the comment, with no mark added for the
        // cut.
        QVERIFY(comment.startsWith(kept));
        QCOMPARE(OpDescValue(*back, "machine"), QStringLiteral("S1-02"));
        QCOMPARE(OpDescValue(*back, "words"), QStringLiteral("温度↑"));
        QVERIFY(!AcknowledgeRow(a, comment.left(20)).Cut);
    }

    // The connection carries no character outside the Basic Multilingual
    // Plane: each one becomes U+FFFD and counts as one.
    void outsideTheBmp() {
        // The emoji is a surrogate pair, two QChars, yet one replacement comes out: 8 characters
        // for "comment=" and 3 for the value make 11.
        const QString emoji = QString::fromUtf8("好\xF0\x9F\x98\x80!");
        const TOpDescText text = FormatOpDesc({{"comment", emoji}});
        QCOMPARE(text.Text, QString::fromUtf8("comment=好\xEF\xBF\xBD!"));
        QCOMPARE(text.Text.size(), 11);
    }

    void tooLongWithoutCut() {
        // No field is named here as the one to shorten, so 308 characters raise an error instead
        // of losing their end.
        QVERIFY_THROWS_EXCEPTION(std::length_error, FormatOpDesc({{"machine", QString(300, 'x')}}));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, FormatOpDesc({{"bad key", "x"}}));
    }

    // Another writer's row (a limit changed, with machine, before/after and
    // reason) fits the same format and reads back.
    void anotherKindOfRow() {
        const TOpDescText text = FormatOpDesc({{"machine", "S1-02"},
                                               {"before", "T 18~28; RH 40~70"},
                                               {"after", "T 18~30; RH 40~70"},
                                               {"reason", "换季"}},
                                              "reason");
        QCOMPARE(text.Text,
                 QStringLiteral(
                     "machine=S1-02 before=\"T 18~28; RH 40~70\" after=\"T 18~30; RH 40~70\" reason=换季"));
        QCOMPARE(OpDescValue(*ParseOpDesc(text.Text), "after"), QStringLiteral("T 18~30; RH 40~70"));
    }
};

QTEST_APPLESS_MAIN(tst_op_desc)
#include "tst_op_desc.moc"
