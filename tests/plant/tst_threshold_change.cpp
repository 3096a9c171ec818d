/*
 * Checks the text form of a change of environment limits in both directions: ThresholdChangeDesc
 * writes a change as one line of key=value fields, and ParseThresholdChange returns the change or,
 * for other text, nothing. ThresholdChanges is checked for which machines a save reports. The new
 * limits are the shared constant Changed, so the cases differ in the old limits, the names and the
 * reasons.
 */
#include "plant/threshold_change.h"

#include "plant/op_desc.h"

#include <QTest>

Q_DECLARE_METATYPE(TThresholdChange)

namespace {
// The order is temperature min and max, humidity min and max, then absolute humidity min and max:
// descFields expects 20~30.25, 55.5~75 and 9.5~23.1 from it.
const TEnvThresholds Changed{{20, 30.25, 55.5, 75}, 9.5, 23.1};
} // namespace

class tst_threshold_change : public QObject {
    Q_OBJECT

private slots:
    // Every field reads back as written, whatever the machine number and the
    // reason hold.
    void descReadsBack_data() {
        QTest::addColumn<TThresholdChange>("change");
        QTest::newRow("stored range")
            << TThresholdChange{"A1-01", {{24, 34, 61, 69}, 13.1, 26.0}, Changed, false, "温控器更换"};
        QTest::newRow("defaults before") << TThresholdChange{"B-02", {}, Changed, true, "未填写"};
        // The name and the reason hold characters that the key=value form itself uses, so they
        // must be quoted or escaped to come back. The minus sign stands beside the ~ of a range.
        QTest::newRow("quote, space and negative limits") << TThresholdChange{
            "B'06 x", {{-45.5, 0, 0, 100}, 0.1, 1}, Changed, false, "换季 \"夏季\" a=b\\c\n下一行"};
        // 25.1234 must come back equal, so writing the limits with fewer than four decimals would
        // fail here.
        QTest::newRow("four decimals")
            << TThresholdChange{"T-NUM", {{25.1234, 35.4321, 60, 70}, 13.8, 27.6}, Changed, false, "x"};
    }
    void descReadsBack() {
        QFETCH(TThresholdChange, change);
        const QString desc = ThresholdChangeDesc(change);
        QVERIFY(desc.size() <= OpDescMaxChars);
        QCOMPARE(ParseThresholdChange(desc), std::optional<TThresholdChange>(change));
        QCOMPARE(desc.contains(QLatin1String("before=defaults")), change.BeforeDefaults);
    }

    void descFields() {
        const QString desc = ThresholdChangeDesc({"A1-01", {}, Changed, true, "换季"});
        QCOMPARE(desc, QStringLiteral("machine=A1-01 before=defaults T_old=25~35 T_new=20~30.25 RH_old=60~70 "
                                      "RH_new=55.5~75 AbsH_old=13.8~27.6 AbsH_new=9.5~23.1 reason=换季"));
    }

    // A reason too long for the column loses its end; the limits stay whole.
    void longReasonIsCut() {
        // 400 characters of one UTF-16 unit overrun the column, so the exact size below shows that
        // the cut reason fills all the room left.
        const TThresholdChange change{"A1-01", {}, Changed, false, QString(400, QChar(0x6E29))};
        const QString desc = ThresholdChangeDesc(change);
        QCOMPARE(desc.size(), OpDescMaxChars);
        const auto back = ParseThresholdChange(desc);
        // A failed check returns from the test here, before the empty optional is dereferenced.
        QVERIFY(back);
        QCOMPARE(back->After, Changed);
        QVERIFY(change.Reason.startsWith(back->Reason));
        QVERIFY(back->Reason.size() < change.Reason.size());
    }

    void otherDescriptionsAreNoChange_data() {
        QTest::addColumn<QString>("desc");
        QTest::newRow("empty") << "";
        QTest::newRow("free text") << "密码错误";
        QTest::newRow("acknowledgement") << "machine=A1-01 kind=T comment=ok";
        // T_old has no ~ and no upper limit, while the other five ranges are whole.
        QTest::newRow("range without max") << "machine=A1 T_old=25 T_new=20~30 RH_old=60~70 RH_new=60~70 "
                                              "AbsH_old=1~2 AbsH_new=1~2";
    }
    void otherDescriptionsAreNoChange() {
        QFETCH(QString, desc);
        QVERIFY(!ParseThresholdChange(desc));
    }

    // One machine: its row even when nothing differs. Every machine: a row
    // for each whose limits differ, defaults that equal the new ones included.
    void changesOfASave_data() {
        QTest::addColumn<bool>("all");
        QTest::addColumn<QStringList>("machines");
        QTest::newRow("this machine, unchanged") << false << QStringList{"A"};
        QTest::newRow("all machines") << true << QStringList{"A", "C"};
    }
    void changesOfASave() {
        QFETCH(bool, all);
        QFETCH(QStringList, machines);
        std::map<QString, TStoredThresholds> before;
        before["A"] = {{}, true};
        if (all) {
            before["B"] = {Changed, false};
            // C differs from Changed in the last limit alone, 23.2 against 23.1, and must be
            // reported; B equals Changed and must not.
            before["C"] = {{{20, 30.25, 55.5, 75}, 9.5, 23.2}, false};
        } else {
            before["A"] = {Changed, false};
        }
        const QList<TThresholdChange> changes = ThresholdChanges(before, Changed, QStringLiteral("r"), all);
        QStringList got;
        for (const TThresholdChange& c : changes) {
            got << c.Machine;
            QCOMPARE(c.Before, before.at(c.Machine).Thresholds);
            QCOMPARE(c.BeforeDefaults, before.at(c.Machine).Defaults);
            QCOMPARE(c.After, Changed);
            QCOMPARE(c.Reason, QStringLiteral("r"));
        }
        QCOMPARE(got, machines);
    }

    void signatureFailedDesc() {
        QCOMPARE(SignatureFailedDesc(QStringLiteral("A1-01"), false, QStringLiteral("密码错误")),
                 QStringLiteral("machine=A1-01 reason=密码错误"));
        // A name with a space is put in quotes, and the flag adds scope=all between machine and
        // reason.
        QCOMPARE(SignatureFailedDesc(QStringLiteral("A 1"), true, QStringLiteral("不是本人的卡")),
                 QStringLiteral("machine=\"A 1\" scope=all reason=不是本人的卡"));
    }
};

QTEST_MAIN(tst_threshold_change)
#include "tst_threshold_change.moc"
