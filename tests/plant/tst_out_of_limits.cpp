#include "plant/out_of_limits.h"

#include "env_records_data.h"

#include <QTest>

#include <cmath>

using namespace EnvRecordsData;

namespace {

const TDateTime Day0 = at("2024-03-10 08:00:00");

// Minutes from Day0, rounded to hide the rounding of the times as days.
QString minutes(TDateTime t) {
    return QString::number(std::round((t - Day0) / Minute * 1000) / 1000);
}

// "K1 T 1-3 >33": machine, quantity, start and end in minutes from Day0, side and worst value.
QString describe(const TOutOfLimitsPeriod& p) {
    return QStringLiteral("%1 %2 %3-%4 %5%6")
        .arg(p.MachineNum, p.Quantity == TLimitQuantity::Temperature ? "T" : "RH", minutes(p.Start),
             minutes(p.End), p.Above ? ">" : "<")
        .arg(p.Worst);
}

QStringList describe(const std::vector<TOutOfLimitsPeriod>& periods) {
    QStringList out;
    for (const TOutOfLimitsPeriod& p : periods)
        out << describe(p);
    return out;
}

// The limits the cases give a machine, apart from the defaults (25/35 ℃, 60/70 %).
const TEnvLimits Custom{20, 30, 40, 50};

// A (Custom limits, a reading a minute), B (not asked for, always out), C
// (default limits, a reading every 5 minutes) and E (within the defaults).
TMachineEnvRecords severalRecords() {
    TArrayOfMachineEnvRec recs;
    // A, Custom limits: one reading a minute.
    const double aT[] = {31, 31, 31, 19, 25, 25}, aRH[] = {45, 55, 55, 45, 39, 45};
    for (int i = 0; i < 6; ++i)
        recs.push_back(rec(QStringLiteral("A"), Day0 + i * Minute, aT[i], aRH[i]));
    // B, not asked for: always out of its limits.
    for (int i = 0; i < 3; ++i)
        recs.push_back(rec(QStringLiteral("B"), Day0 + i * Minute, 40, 90));
    // C, no limits of its own: one reading every 5 minutes, which over
    // all the rows would be a gap of five intervals.
    const double cT[] = {36, 37, 30, 30, 36, 30}, cRH[] = {65, 65, 65, 65, 65, 71};
    for (int i = 0; i < 6; ++i)
        recs.push_back(rec(QStringLiteral("C"), Day0 + 5 * i * Minute, cT[i], cRH[i]));
    for (int i = 0; i < 6; ++i)
        recs.push_back(rec(QStringLiteral("E"), Day0 + i * Minute, 30, 65));
    TMachineEnvRecords records;
    records.Assign(Day0, Day0 + 1, std::move(recs));
    return records;
}

// "C|温度过高|08:20|0:05:00": machine, item, start's clock time or the
// count, duration.
QStringList tableRows(const TOutOfLimitsTable& table) {
    QStringList rows;
    for (int r = 0; r < table.RowCount(); ++r) {
        const QStringList c = table.Row(r);
        rows << QStringList{c[0], c[1], c[2].size() > 16 ? c[2].mid(11, 5) : c[2], c[4]}.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace

class tst_out_of_limits : public QObject {
    Q_OBJECT

private slots:
    // One machine's readings of one quantity, the other one missing; K1 has
    // the Custom limits unless the case takes them away.
    void periods_data() {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QList<double>>("times"); // minutes from Day0; empty: one a minute from 0
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<double>("from"); // minutes from Day0
        QTest::addColumn<double>("to");
        QTest::addColumn<bool>("hasLimits");
        QTest::addColumn<QStringList>("expected");

        const QList<double> steady;
        // A reading stands for the time until the next one.
        QTest::newRow("single reading out lasts its interval")
            << "T" << steady << QList<double>{25, 31, 25} << -1.0 << 100.0 << true
            << QStringList{"K1 T 1-2 >31"};
        QTest::newRow("on a limit is within")
            << "T" << steady << QList<double>{20, 30, 30.5, 30, 20, 19.5, 20} << -1.0 << 100.0 << true
            << QStringList{"K1 T 2-3 >30.5", "K1 T 5-6 <19.5"};
        QTest::newRow("above then below, worst of each")
            << "T" << steady << QList<double>{25, 31, 33, 32, 18, 17.5, 19, 25} << -1.0 << 100.0 << true
            << QStringList{"K1 T 1-4 >33", "K1 T 4-7 <17.5"};
        // The reading before the missing value stands until it.
        QTest::newRow("missing value ends a period")
            << "T" << steady << QList<double>{31, 32, NaN, 33, 25} << -1.0 << 100.0 << true
            << QStringList{"K1 T 0-2 >32", "K1 T 3-4 >33"};
        // The worst reading before the range is not the period's worst.
        QTest::newRow("starts before the range") << "T" << steady << QList<double>{36, 32, 31, 31.5, 25, 25}
                                                 << 2.0 << 100.0 << true << QStringList{"K1 T 2-4 >31.5"};
        // The range's end is exclusive: the reading at minute 3 is out, and
        // the last one inside stands until the range's end.
        QTest::newRow("ends after the range") << "T" << steady << QList<double>{25, 31, 32, 39, 31} << 0.0
                                              << 3.0 << true << QStringList{"K1 T 1-3 >32"};
        QTest::newRow("last reading until the range's end")
            << "T" << steady << QList<double>{25, 25, 31} << -1.0 << 2.5 << true << QStringList{"K1 T 2-2.5 >31"};
        // Nor past the gap bar: a sensor that stopped is not out of limits.
        QTest::newRow("last reading at most the gap bar")
            << "T" << steady << QList<double>{25, 25, 31} << -1.0 << 100.0 << true << QStringList{"K1 T 2-5 >31"};
        QTest::newRow("gap of three intervals keeps it")
            << "T" << QList<double>{0, 1, 2, 3, 6, 7, 8} << QList<double>{25, 31, 31, 32, 31, 31, 25} << -1.0
            << 100.0 << true << QStringList{"K1 T 1-8 >32"};
        // The mean interval, 1.5 minutes, would allow this gap; the median does not.
        // The reading before the gap stands for the gap bar, three minutes.
        QTest::newRow("gap of four intervals ends it")
            << "T" << QList<double>{0, 1, 2, 3, 7, 8, 9} << QList<double>{25, 31, 31, 32, 31, 31, 25} << -1.0
            << 100.0 << true << QStringList{"K1 T 1-6 >32", "K1 T 7-9 >31"};
        QTest::newRow("gap judged by the machine's own interval")
            << "T" << QList<double>{0, 5, 10, 25, 30, 35} << QList<double>{25, 31, 33, 31, 32, 25} << -1.0
            << 100.0 << true << QStringList{"K1 T 5-35 >33"};
        QTest::newRow("gap of ten intervals ends it")
            << "T" << QList<double>{0, 5, 10, 60, 65, 70} << QList<double>{25, 31, 33, 34, 32, 25} << -1.0
            << 100.0 << true << QStringList{"K1 T 5-25 >33", "K1 T 60-70 >34"};
        // Readings every 15 s: three intervals are 45 s, but a minute is allowed.
        QTest::newRow("a minute's gap is always allowed")
            << "T" << QList<double>{0, 0.25, 0.5, 0.75, 1.75, 2, 2.25}
            << QList<double>{25, 31, 31, 31, 32, 31, 25} << -1.0 << 100.0 << true
            << QStringList{"K1 T 0.25-2.25 >32"};
        QTest::newRow("more than a minute ends it")
            << "T" << QList<double>{0, 0.25, 0.5, 0.75, 2, 2.25, 2.5}
            << QList<double>{25, 31, 31, 31, 32, 31, 25} << -1.0 << 100.0 << true
            << QStringList{"K1 T 0.25-1.75 >31", "K1 T 2-2.5 >32"};
        QTest::newRow("rh") << "RH" << steady << QList<double>{45, 50, 51, 52, 39, 40, 45} << -1.0 << 100.0
                            << true << QStringList{"K1 RH 2-4 >52", "K1 RH 4-5 <39"};
        // 24 and 25 are within the Custom limits, 35 beyond them.
        QTest::newRow("no limits: the defaults")
            << "T" << steady << QList<double>{30, 36, 24, 25, 35} << -1.0 << 100.0 << false
            << QStringList{"K1 T 1-2 >36", "K1 T 2-3 <24"};
        QTest::newRow("no limits: the rh defaults")
            << "RH" << steady << QList<double>{65, 59.5, 60, 70, 70.5} << -1.0 << 100.0 << false
            << QStringList{"K1 RH 1-2 <59.5", "K1 RH 4-7 >70.5"};
        QList<double> hourly, hot;
        for (int h = 0; h < 24; ++h)
            hourly << h * 60.0, hot << 31;
        QTest::newRow("an hourly day all out lasts the day")
            << "T" << hourly << hot << 0.0 << 1440.0 << true << QStringList{"K1 T 0-1440 >31"};
    }
    void periods() {
        QFETCH(QString, quantity);
        QFETCH(QList<double>, times);
        QFETCH(QList<double>, values);
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(bool, hasLimits);
        QFETCH(QStringList, expected);

        TArrayOfMachineEnvRec recs;
        for (qsizetype i = 0; i < values.size(); ++i) {
            const TDateTime t = Day0 + (times.isEmpty() ? double(i) : times[i]) * Minute;
            const bool isT = quantity == QLatin1String("T");
            recs.push_back(rec(QStringLiteral("K1"), t, isT ? values[i] : NaN, isT ? NaN : values[i]));
        }
        TMachineEnvRecords records;
        records.Assign(Day0 - 1, Day0 + 1, std::move(recs));
        std::map<QString, TEnvLimits> limits;
        if (hasLimits)
            limits[QStringLiteral("K1")] = Custom;

        const auto periods = FindOutOfLimits(records, limits, Day0 + from * Minute, Day0 + to * Minute,
                                             {QStringLiteral("K1")});
        QCOMPARE(describe(periods), expected);
    }

    // Machines in the order asked for, each judged on its own rows, limits and
    // interval; by start; the machine not asked for ignored; totals.
    void severalMachines() {
        const TMachineEnvRecords records = severalRecords();
        const std::map<QString, TEnvLimits> limits{{QStringLiteral("A"), Custom},
                                                   {QStringLiteral("B"), Custom}};

        const auto periods = FindOutOfLimits(records, limits, Day0, Day0 + 30 * Minute, {"C", "D", "A"});
        // Each machine's periods by start, either quantity.
        QCOMPARE(describe(periods),
                 QStringList({"C T 0-10 >37", "C T 20-25 >36", "C RH 25-30 >71", "A T 0-3 >31", "A RH 1-3 >55",
                              "A T 3-4 <19", "A RH 4-5 <39"}));

        QStringList totals;
        for (const TOutOfLimitsTotal& t : TotalOutOfLimits(periods))
            totals << QStringLiteral("%1 %2 %3 min %4")
                          .arg(t.MachineNum, t.Quantity == TLimitQuantity::Temperature ? "T" : "RH")
                          .arg(std::round(t.Duration / Minute * 1000) / 1000)
                          .arg(t.Periods);
        QCOMPARE(totals, QStringList({"C T 15 min 2", "C RH 5 min 1", "A T 4 min 2", "A RH 3 min 2"}));
    }

    // The table: each machine's periods by start, a total per quantity that
    // has periods and none for one that has not (E stays within its limits),
    // a row for a machine without readings (D). A header click orders the
    // periods inside each machine's group, or the groups by machine.
    void table_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("expected");
        const QString cT = "C|温度累计超限|共2段|0:15:00", cRH = "C|相对湿度累计超限|共1段|0:05:00",
                      d = "D|无记录||", aT = "A|温度累计超限|共2段|0:04:00",
                      aRH = "A|相对湿度累计超限|共2段|0:03:00";
        QTest::newRow("as built") << -1 << true
                                  << QStringList{"C|温度过高|08:00|0:10:00", "C|温度过高|08:20|0:05:00",
                                                 "C|相对湿度过高|08:25|0:05:00", cT, cRH, d,
                                                 "A|温度过高|08:00|0:03:00", "A|相对湿度过高|08:01|0:02:00",
                                                 "A|温度过低|08:03|0:01:00", "A|相对湿度过低|08:04|0:01:00", aT, aRH};
        // Ties keep the order by start.
        QTest::newRow("duration, longest first")
            << int(TOutOfLimitsTable::ColDuration) << false
            << QStringList{"C|温度过高|08:00|0:10:00", "C|温度过高|08:20|0:05:00", "C|相对湿度过高|08:25|0:05:00",
                           cT, cRH, d, "A|温度过高|08:00|0:03:00", "A|相对湿度过高|08:01|0:02:00",
                           "A|温度过低|08:03|0:01:00", "A|相对湿度过低|08:04|0:01:00", aT, aRH};
        QTest::newRow("worst value, lowest first")
            << int(TOutOfLimitsTable::ColWorst) << true
            << QStringList{"C|温度过高|08:20|0:05:00", "C|温度过高|08:00|0:10:00", "C|相对湿度过高|08:25|0:05:00",
                           cT, cRH, d, "A|温度过低|08:03|0:01:00", "A|温度过高|08:00|0:03:00",
                           "A|相对湿度过低|08:04|0:01:00", "A|相对湿度过高|08:01|0:02:00", aT, aRH};
        QTest::newRow("start, latest first")
            << int(TOutOfLimitsTable::ColStart) << false
            << QStringList{"C|相对湿度过高|08:25|0:05:00", "C|温度过高|08:20|0:05:00", "C|温度过高|08:00|0:10:00",
                           cT, cRH, d, "A|相对湿度过低|08:04|0:01:00", "A|温度过低|08:03|0:01:00",
                           "A|相对湿度过高|08:01|0:02:00", "A|温度过高|08:00|0:03:00", aT, aRH};
        QTest::newRow("machine")
            << int(TOutOfLimitsTable::ColMachine) << true
            << QStringList{"A|温度过高|08:00|0:03:00", "A|相对湿度过高|08:01|0:02:00", "A|温度过低|08:03|0:01:00",
                           "A|相对湿度过低|08:04|0:01:00", aT, aRH, "C|温度过高|08:00|0:10:00",
                           "C|温度过高|08:20|0:05:00", "C|相对湿度过高|08:25|0:05:00", cT, cRH, d};
    }
    void table() {
        QFETCH(int, column);
        QFETCH(bool, ascending);
        QFETCH(QStringList, expected);
        const std::map<QString, TEnvLimits> limits{{QStringLiteral("A"), Custom}};
        TOutOfLimitsTable table;
        table.Build(severalRecords(), limits, Day0, Day0 + 30 * Minute, {"C", "D", "E", "A"});
        if (column >= 0) {
            // Sorted from another order than the one built: the result
            // depends on the column alone.
            table.Sort(TOutOfLimitsTable::ColEnd, false);
            table.Sort(column, ascending);
        }
        QCOMPARE(tableRows(table), expected);
        for (int r = 0; r < table.RowCount(); ++r)
            QCOMPARE(table.IsTotal(r), table.Row(r)[1].contains(QStringLiteral("累计超限")));
    }

    // The table names a machine with no reading in the range "无记录" and
    // goes on with the next one, also when no machine has any rows at all.
    void tableOfMachinesWithoutReadings_data() {
        QTest::addColumn<QList<double>>("aTimes"); // minutes from Day0 of A's readings, in range
        QTest::addColumn<QStringList>("expected"); // machine and kind of each row
        QTest::newRow("no rows at all") << QList<double>{} << QStringList{"A 无记录", "X 无记录"};
        QTest::newRow("A only, in range")
            << QList<double>{0, 1, 2}
            << QStringList{"A 温度过高", "A 温度累计超限", "X 无记录"};
        QTest::newRow("A only, before the range") << QList<double>{-3, -2} << QStringList{"A 无记录", "X 无记录"};
    }
    void tableOfMachinesWithoutReadings() {
        QFETCH(QList<double>, aTimes);
        QFETCH(QStringList, expected);
        TArrayOfMachineEnvRec recs;
        for (const double m : aTimes)
            recs.push_back(rec(QStringLiteral("A"), Day0 + m * Minute, 40, 65));
        TMachineEnvRecords records;
        records.Assign(Day0 - 1, Day0 + 1, std::move(recs));

        TOutOfLimitsTable table;
        table.Build(records, {}, Day0, Day0 + 10 * Minute, {"A", "X"});
        QStringList rows;
        for (int r = 0; r < table.RowCount(); ++r)
            rows << table.Row(r)[0] + QLatin1Char(' ') + table.Row(r)[1];
        QCOMPARE(rows, expected);
    }
};

QTEST_APPLESS_MAIN(tst_out_of_limits)
#include "tst_out_of_limits.moc"
