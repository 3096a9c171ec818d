/*
 * Runs TRecordsStore against machine_running_rec on a real server: the statement it builds, the
 * rows, index and curves it loads, its limits, and what is left after a failure. Slots insert
 * readings dated 2031, load them into a TMachineEnvRecords or stream them into a TMachineEnvRange,
 * and check the result against values worked out here. TMemoryRecordsStore gets the same rows and
 * must give the same answers, compared as text through the describe functions. The last slot
 * follows loaded records into a CSV file and back. init() clears the 2031 rows, so each slot and
 * data row starts without those of the one before.
 */
#include "store/records_store.h"

#include "base/save_file.h"
#include "db/DM.h"
#include "db/trans_query.h"
#include "plant/env_records_data.h"
#include "plant/humidity.h"
#include "plant/records_export.h"
#include "support/app_fixture.h"
#include "support/csv_reader.h"
#include "support/memory_records_store.h"
#include "support/tcp_proxy.h"
#include "support/test_files.h"

#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>
#include <map>

namespace {

using namespace EnvRecordsData;

// Doubles backslashes and quotes for a literal in the server's default mode: B'06 becomes B''06
// and M\11 becomes M\\11. Under NO_BACKSLASH_ESCAPES the doubled backslash would be stored as two.
// The copy is needed because replace changes the string it is called on.
QString sqlText(const QString& s) {
    return QString(s)
        .replace(QLatin1String("\\"), QLatin1String("\\\\"))
        .replace(QLatin1String("'"), QLatin1String("''"));
}

// Every value exactly, so two loads compare equal only when they are.
QString exact(double v) {
    // Seventeen significant digits tell any two doubles apart. NaN becomes "nan", so two missing
    // readings compare equal as text where the numbers themselves would not.
    return QString::number(v, 'g', 17);
}
QString describe(const TMachineEnvRec& r) {
    return QStringList{r.MachineNum, exact(r.RecTime), exact(r.Temperature), exact(r.RH), exact(r.AbsH)}.join(
        QLatin1Char(' '));
}
QStringList describe(const TArrayOfMachineEnvRec& rows) {
    QStringList out;
    for (const TMachineEnvRec& r : rows)
        out << describe(r);
    return out;
}
// The rows come first, then the time range, then each machine with its first and last index, so a
// wrong index shows even when the rows agree.
QStringList describe(const TMachineEnvRecords& r) {
    QStringList out = describe(r.Recs);
    out << exact(r.FromTime) << exact(r.ToTime);
    for (const TMachineNumRange& m : r.Machines)
        out << QStringLiteral("%1 [%2, %3]").arg(m.MachineNum).arg(m.FirstIndex).arg(m.LastIndex);
    return out;
}
// One line with the six extremes, then six lines with the readings that reach them, in the same
// order. An extreme without readings gives an empty line, so the lines keep their places.
QStringList describe(const TMachineEnvRange& r) {
    QStringList out{QStringList{exact(r.MinT), exact(r.MaxT), exact(r.MinRH), exact(r.MaxRH),
                                exact(r.MinAbsH), exact(r.MaxAbsH)}
                        .join(QLatin1Char(' '))};
    for (const TArrayOfMachineEnvRec* rows :
         {&r.MinTRecs, &r.MaxTRecs, &r.MinRHRecs, &r.MaxRHRecs, &r.MinAbsHRecs, &r.MaxAbsHRecs})
        out << describe(*rows).join(QLatin1Char('|'));
    return out;
}
QString describe(const TTemperatureStats& t) {
    return QStringList{exact(t.Min), exact(t.Max), exact(t.Mean), exact(t.Mkt), QString::number(t.Readings)}
        .join(QLatin1Char(' '));
}
// The map is walked in key order, so two maps with the same content give the same list however
// they were filled.
QStringList describe(const std::map<QString, TTemperatureStats>& stats) {
    QStringList out;
    for (const auto& [num, t] : stats)
        out << num + QLatin1Char(' ') + describe(t);
    return out;
}
QStringList describe(const TMonthOverview& o) {
    QStringList out{o.Month.toString(Qt::ISODate)};
    for (const TMonthRow& row : o.Rows)
        for (size_t d = 0; d < row.Days.size(); ++d) {
            // Days are held from index 0 and written from 1, so Days[19] appears as day 20.
            const TMonthDay& day = row.Days[d];
            out << QStringLiteral("%1 %2: %3 %4 %5 %6")
                       .arg(row.MachineNum)
                       .arg(d + 1)
                       .arg(day.HasReadings)
                       .arg(exact(day.MinutesOut))
                       .arg(day.Periods)
                       .arg(describe(day.Temperature));
        }
    return out;
}

} // namespace

class tst_records_store : public QObject {
    Q_OBJECT
    AppFixture F;

    // Three readings a minute apart from 2031-05-01 08:00 for a machine.
    void insertRows(const QString& num, int n = 3, const QString& rh = QStringLiteral("60")) {
        // i becomes the minute, padded to two digits, so n may not exceed 60. The temperatures
        // rise from 25 by one a row. All four values go into a single arg call, so a number such
        // as P%1 is not taken for a marker; rh is SQL text and may be NULL.
        for (int i = 0; i < n; ++i)
            F.Exec(
                QStringLiteral("insert into machine_running_rec values ('%1', '2031-05-01 08:%2:00', %3, %4)")
                    .arg(sqlText(num), QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')),
                         QString::number(25 + i), rh));
    }

    // perMachine readings a minute apart from 2031-06-01 00:01 for each
    // machine: temperature (200 + i % 100) / 10, RH 50 + i % 30 or NULL
    // for every 17th reading (i counting from 1).
    void insertMany(const QStringList& nums, int perMachine) {
        // seq_1_to_N is a table of MariaDB's sequence engine, so a single statement writes all
        // rows of a machine. The two arg calls are chained here, so the machine numbers must not
        // hold a marker such as %1.
        for (const QString& num : nums)
            F.Exec(
                QStringLiteral("insert into machine_running_rec select '%1', "
                               "timestamp('2031-06-01') + interval seq minute, (200 + mod(seq, 100)) / 10, "
                               "case when mod(seq, 17) = 0 then null else 50 + mod(seq, 30) end "
                               "from seq_1_to_%2")
                    .arg(sqlText(num))
                    .arg(perMachine));
    }

    // The statements f ran on the records table.
    int recordStatements(const std::function<void()>& f) {
        // Counts through the connection's log: each "Execute" whose text reads from the table adds
        // one, so inserts do not count. The handler refers to the local n and is put back only
        // after f returns, so f has to handle its own exceptions.
        int n = 0;
        auto old = F.DM->AppDB->OnLog;
        F.DM->AppDB->OnLog = [&](const QString& kind, const QString& msg) {
            n += kind == QLatin1String("Execute") && msg.contains(QLatin1String("from machine_running_rec"));
        };
        f();
        F.DM->AppDB->OnLog = old;
        return n;
    }

private slots:
    void initTestCase() {
        QVERIFY2(F.SetUp(QStringLiteral("merolan_t_env_rec")), qPrintable(F.Error));
        // Writing to a socket whose other end is gone raises SIGPIPE, which by default ends the
        // process; the proxy test cuts connections on purpose.
        TestSockets::IgnoreBrokenPipes();
    }
    void cleanupTestCase() { F.TearDown(); }
    // Only rows from 2031 on are removed, so older rows in the table stay. Readings a slot adds
    // must be dated 2031 or later to be cleared.
    void init() { F.Exec(QStringLiteral("delete from machine_running_rec where rec_time >= '2031-01-01'")); }

    // An empty list means all machines, one gives an equality and several an "in" list. The loaded
    // machines come back sorted by number, not as asked: E3, E1 loads E1, E3.
    void statementForms_data() {
        QTest::addColumn<QStringList>("machines");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QStringList>("loaded");
        QTest::newRow("none") << QStringList{} << QString()
                              << QStringList{QStringLiteral("E1"), QStringLiteral("E2"),
                                             QStringLiteral("E3")};
        QTest::newRow("one") << QStringList{QStringLiteral("E2")}
                             << QStringLiteral(" and (machine_num = :machine_num_0)")
                             << QStringList{QStringLiteral("E2")};
        QTest::newRow("several") << QStringList{QStringLiteral("E3"), QStringLiteral("E1")}
                                 << QStringLiteral(" and (machine_num in (:machine_num_0, :machine_num_1))")
                                 << QStringList{QStringLiteral("E1"), QStringLiteral("E3")};
        // A value is bound, never part of the text: a quote or backslash in
        // a number finds nothing rather than ending a literal early.
        QTest::newRow("quote and backslash")
            << QStringList{QStringLiteral("B'06"), QStringLiteral("E1\\")}
            << QStringLiteral(" and (machine_num in (:machine_num_0, :machine_num_1))") << QStringList{};
    }
    void statementForms() {
        QFETCH(QStringList, machines);
        QFETCH(QString, condition);
        QFETCH(QStringList, loaded);
        // The text depends on the number of machines alone; their values are bound later.
        const QString sql = TRecordsStore::StatementText(machines.size());
        // The whole text is compared. It fixes the half-open time range, the limit of 50 degrees,
        // and the sorting by machine and then time that the index of machines relies on.
        QCOMPARE(
            sql,
            QStringLiteral("select machine_num, rec_time, temperature, RH from machine_running_rec where "
                           "(rec_time >= :from_time) and (rec_time < :to_time)") +
                condition + QStringLiteral(" and (temperature < 50) order by machine_num, rec_time"));

        for (const char* num : {"E1", "E2", "E3"})
            insertRows(QString::fromLatin1(num));
        TMachineEnvRecords r;
        TRecordsStore(F.DM->AppDB.get())
            .Load(r, at("2031-05-01 00:00:00"), at("2031-05-02 00:00:00"), machines);
        QCOMPARE(r.Count(), 3 * int(loaded.size()));
        QCOMPARE(int(r.Recs.capacity()), r.Count()); // no spare capacity
        QCOMPARE(int(r.Machines.size()), int(loaded.size()));
        for (int m = 0; m < int(loaded.size()); ++m) {
            QCOMPARE(r.Machines[size_t(m)].MachineNum, loaded[m]);
            // Three rows each, so machine m holds rows 3m to 3m + 2: the second one rows 3 to 5,
            // both ends included.
            QCOMPARE(r.Machines[size_t(m)].FirstIndex, 3 * m);
            QCOMPARE(r.Machines[size_t(m)].LastIndex, 3 * m + 2);
            for (int i = 3 * m; i <= 3 * m + 2; ++i) {
                QCOMPARE(r.Recs[size_t(i)].MachineNum, loaded[m]);
                // Times are counted in days and Minute is a fraction of one. QCOMPARE allows
                // doubles a tiny relative difference, which covers the rounding of the sum.
                QCOMPARE(r.Recs[size_t(i)].RecTime, at("2031-05-01 08:00:00") + (i - 3 * m) * Minute);
                QCOMPARE(r.Recs[size_t(i)].Temperature, 25.0 + (i - 3 * m));
            }
        }
    }

    // Each special number stands next to a decoy that a wrongly built literal
    // would select instead (or as well).
    void escaping_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("decoy");
        QTest::addColumn<bool>("noBackslashEscapes");
        QTest::newRow("quote") << QStringLiteral("Q'7") << QStringLiteral("Q7") << false;
        QTest::newRow("backslash") << QStringLiteral("M\\11") << QStringLiteral("M11") << false;
        QTest::newRow("backslash before quote") << QStringLiteral("M\\") << QStringLiteral("M'") << false;
        QTest::newRow("percent") << QStringLiteral("P%1") << QStringLiteral("PX1") << false;
        QTest::newRow("underscore") << QStringLiteral("U_1") << QStringLiteral("UX1") << false;
        QTest::newRow("backslash, NO_BACKSLASH_ESCAPES")
            << QStringLiteral("M\\11") << QStringLiteral("M11") << true;
    }
    void escaping() {
        QFETCH(QString, target);
        QFETCH(QString, decoy);
        QFETCH(bool, noBackslashEscapes);
        // Target, decoy and Z9 have 3, 2 and 1 rows, so the counts below show which of them were
        // loaded: 3 for the target alone, 4 with Z9.
        insertRows(target, 3);
        insertRows(decoy, 2);
        insertRows(QStringLiteral("Z9"), 1);
        // Switched only after the inserts, since sqlText doubles backslashes for the default mode.
        if (noBackslashEscapes)
            F.DM->AppDB->ExecuteDirect("set session sql_mode = concat(@@sql_mode, ',NO_BACKSLASH_ESCAPES')");
        const TDateTime from = at("2031-05-01 00:00:00"), to = at("2031-05-02 00:00:00");
        // One machine and then two, so both the equality and the "in" form are tried with the
        // special number.
        for (const QStringList& list : {QStringList{target}, QStringList{target, QStringLiteral("Z9")}}) {
            TMachineEnvRecords r;
            TRecordsStore(F.DM->AppDB.get()).Load(r, from, to, list);
            QCOMPARE(r.Count(), list.size() == 1 ? 3 : 4);
            QCOMPARE(r.FindMachine(target), std::make_pair(0, 2));
            // A machine that is not there gives first 0 and last -1, an empty range that a loop
            // from first to last passes over.
            QCOMPARE(r.FindMachine(decoy), std::make_pair(0, -1));
        }
        // The connection is shared by all slots, so the mode must not stay changed for the next
        // one.
        F.DM->AppDB->ExecuteDirect("set session sql_mode = default");
    }

    // Many rows, machines changing inside the loader's blocks: every row
    // arrives in order with its values, the index and the curves match.
    void largeLoadKeepsEveryRow() {
        const QStringList nums{QStringLiteral("L1"), QStringLiteral("L2"), QStringLiteral("L3")};
        // 50000 minutes are about 34.7 days, so the last reading falls on 2031-07-05, well inside
        // the range loaded below.
        const int perMachine = 50000;
        insertMany(nums, perMachine);
        TMachineEnvRecords r;
        TRecordsStore(F.DM->AppDB.get()).Load(r, at("2031-06-01 00:00:00"), at("2031-08-01 00:00:00"), nums);
        QCOMPARE(r.Count(), 3 * perMachine);
        QCOMPARE(int(r.Recs.capacity()), r.Count());
        QCOMPARE(int(r.Machines.size()), 3);
        for (int m = 0; m < 3; ++m) {
            QCOMPARE(r.Machines[size_t(m)].MachineNum, nums[m]);
            QCOMPARE(r.Machines[size_t(m)].FirstIndex, m * perMachine);
            QCOMPARE(r.Machines[size_t(m)].LastIndex, (m + 1) * perMachine - 1);
            // i counts from 1 like the sequence that made the rows, hence the - 1 in the index:
            // the first row of L2 is 50000 + 1 - 1 = 50000.
            for (int i = 1; i <= perMachine; ++i) {
                const TMachineEnvRec& row = r.Recs[size_t(m * perMachine + i - 1)];
                // Dividing by 10.0 gives the double nearest to the decimal, the same one that
                // reading "20.1" gives, so the values can be compared without a tolerance. For i =
                // 17 the temperature is 21.7 and RH is missing.
                const double T = (200 + i % 100) / 10.0;
                const double RH = i % 17 == 0 ? NaN : 50 + i % 30;
                // Missing values need isnan, as NaN differs from itself. AbsH must be missing
                // exactly where RH is. The times get 1e-9 of a day, less than a tenth of a
                // millisecond. One plain condition stands in for several QCOMPARE calls on each of
                // 150000 rows.
                if (row.MachineNum != nums[m] ||
                    std::fabs(row.RecTime - (at("2031-06-01 00:00:00") + i * Minute)) > 1e-9 ||
                    row.Temperature != T || (std::isnan(RH) ? !std::isnan(row.RH) : row.RH != RH) ||
                    (std::isnan(RH) ? !std::isnan(row.AbsH) : row.AbsH != RHToAbsH(T, RH)))
                    QFAIL(qPrintable(QStringLiteral("row %1 of %2 differs").arg(i).arg(nums[m])));
            }
        }
        double dt = 0;
        const int n = r.CurveWindows(dt);
        for (const QString& num : nums) {
            const auto* points = r.CurvePoints(num);
            QVERIFY(points);
            // n windows have n + 1 points, as both ends of the range get one.
            QCOMPARE(int(points->size()), n + 1);
            // Every seventh point is worked out again with AverageAt; point k must equal the
            // average at k window widths after the start.
            for (int k = 0; k <= n; k += 7) {
                const TMachineEnvRec a = r.AverageAt(num, r.FromTime + k * dt, dt);
                QCOMPARE((*points)[size_t(k)].Temperature, a.Temperature);
                QCOMPARE((*points)[size_t(k)].AbsH, a.AbsH);
            }
        }
    }

    // Longer than 400 days is refused before anything is read or dropped;
    // a year (最近一年), leap or not, loads.
    void rangeLimit_data() {
        QTest::addColumn<double>("days");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("a year") << 365.0 << true;
        QTest::newRow("a leap year") << 366.0 << true;
        QTest::newRow("400 days") << 400.0 << true;
        // The limit itself still loads and a single minute beyond it does not, which fixes the
        // comparison at "more than 400".
        QTest::newRow("400 days and a minute") << 400.0 + Minute << false;
        QTest::newRow("ten years") << 3652.0 << false;
    }
    void rangeLimit() {
        QFETCH(double, days);
        QFETCH(bool, allowed);
        insertRows(QStringLiteral("R1"));
        const TDateTime from = at("2031-05-01 00:00:00"), to = at("2031-05-02 00:00:00");
        TMachineEnvRecords r;
        // A good load comes first, so that the end of the slot can show a refused one left its
        // rows, times and curves alone.
        TRecordsStore(F.DM->AppDB.get()).Load(r, from, to, {QStringLiteral("R1")});
        QCOMPARE(r.Count(), 3);
        // Never opened: a refused range must not reach the database at all.
        TSQLConnection unused;
        // Configured but not opened, so Connected() would give away a load that went to the
        // database before it checked the range.
        F.Server.Configure(unused, F.Database);
        if (allowed) {
            CheckRecordsRange(to - days, to);
            TRecordsStore(F.DM->AppDB.get()).Load(r, to - days, to, {QStringLiteral("R1")});
            // The count stays 3 because the longer range only adds time before the rows; the moved
            // FromTime shows that a new load took place.
            QCOMPARE(r.Count(), 3);
            QCOMPARE(r.FromTime, to - days);
            return;
        }
        // The check alone and the load must refuse with the same message.
        for (auto check :
             {std::function<void()>([&] { CheckRecordsRange(to - days, to); }), std::function<void()>([&] {
                  TRecordsStore(&unused).Load(r, to - days, to, {QStringLiteral("R1")});
              })}) {
            try {
                check();
                QFAIL("the range must be refused");
            } catch (const Exception& e) {
                QCOMPARE(e.Message(), QStringLiteral("所选时间范围超过400天，请缩小时间范围"));
            }
        }
        QVERIFY(!unused.Connected());
        QCOMPARE(r.Count(), 3);
        QCOMPARE(r.FromTime, from);
        QCOMPARE(r.ToTime, to);
        QVERIFY(r.CurvePoints(QStringLiteral("R1")));
    }

    // A load cut in the middle of its rows keeps none of them (nor what was
    // loaded before): the chart is never drawn from half a range.
    void cutLoadLeavesNothing() {
        const QStringList nums{QStringLiteral("P1"), QStringLiteral("P2")};
        // 20000 minutes are not quite 14 days, so all 40000 rows lie within June.
        insertMany(nums, 20000);
        TcpProxy proxy(F.Server.Port);
        TSQLConnection db;
        F.Server.Configure(db, F.Database, proxy.Port());
        const TDateTime from = at("2031-06-01 00:00:00"), to = at("2031-07-01 00:00:00");
        TMachineEnvRecords r;
        // A full load first opens the one connection through the proxy and fills r, so there is
        // something the cut load has to drop.
        TRecordsStore(&db).Load(r, from, to, nums);
        QCOMPARE(r.Count(), 40000);
        proxy.CutAfterServerBytes(64 * 1024); // a twentieth of the answer
        try {
            TRecordsStore(&db).Load(r, from, to, nums);
            QFAIL("the cut load must fail");
        } catch (const ESQLDatabaseError& e) {
            QVERIFY2(IsConnectionLostError(e.ErrorCode),
                     qPrintable(QString::number(e.ErrorCode) + e.Message()));
            QVERIFY2(e.Message().startsWith(ConnectionLostText()), qPrintable(e.Message()));
        }
        QCOMPARE(proxy.Connections(), 1); // rows had come: the statement is not run again
        // Unlike a refused range, which leaves the old records, a load that fails while reading
        // empties them: rows, index, times and curves.
        QCOMPARE(r.Count(), 0);
        QVERIFY(r.Machines.empty());
        QVERIFY(std::isnan(r.FromTime) && std::isnan(r.ToTime));
        QVERIFY(!r.CurvePoints(QStringLiteral("P1")));
        double dt = 0;
        QCOMPARE(r.CurveWindows(dt), 0);

        TRecordsStore(&db).Load(r, from, to, nums); // and the next load works on a new connection
        QCOMPARE(r.Count(), 40000);
        QCOMPARE(proxy.Connections(), 2);
    }

    void nullRHAndExcludedRows() {
        // The first row lacks RH, the third a temperature, the fourth has exactly 50 degrees. What
        // remains is 24.0 without RH, 26.0 with 70 and 49.9 with 66.
        F.Exec(QStringLiteral(
            "insert into machine_running_rec values ('N1', '2031-05-01 08:00:00', 24.0, NULL), "
            "('N1', '2031-05-01 08:01:00', 26.0, 70), ('N1', '2031-05-01 08:02:00', NULL, 65), "
            "('N1', '2031-05-01 08:03:00', 50.0, 65), ('N1', '2031-05-01 08:04:00', 49.9, 66)"));
        TMachineEnvRecords r;
        TRecordsStore(F.DM->AppDB.get())
            .Load(r, at("2031-05-01 00:00:00"), at("2031-05-02 00:00:00"), {QStringLiteral("N1")});
        QCOMPARE(r.Count(), 3); // NULL temperature and 50 degrees are never loaded
        QVERIFY(std::isnan(r.Recs[0].RH));
        QVERIFY(std::isnan(r.Recs[0].AbsH));
        QCOMPARE(r.Recs[1].AbsH, RHToAbsH(26.0, 70));
        TMachineEnvRange range;
        r.ComputeRange(range);
        // The lowest temperature comes from the row without RH: a reading counts for each value it
        // has. The lowest RH is 66, since both rows with 65 are not loaded.
        QCOMPARE(range.MinT, 24.0);
        QCOMPARE(range.MaxT, 49.9);
        QCOMPARE(range.MinRH, 66.0);
        QCOMPARE(int(range.MinTRecs.size()), 1);
        QCOMPARE(range.MinTRecs[0].RecTime, at("2031-05-01 08:00:00"));

        // LoadRange fills the extremes without a TMachineEnvRecords and returns the number of rows
        // it read; they must match those computed from the loaded records.
        TMachineEnvRange streamed;
        QCOMPARE(TRecordsStore(F.DM->AppDB.get())
                     .LoadRange(streamed, r.FromTime, r.ToTime, {QStringLiteral("N1")}),
                 3);
        QCOMPARE(streamed.MaxRH, range.MaxRH);
        QCOMPARE(streamed.MinAbsH, range.MinAbsH);
        QCOMPARE(int(streamed.MaxTRecs.size()), 1);

        r.Clear();
        QVERIFY(std::isnan(r.FromTime) && std::isnan(r.ToTime));
        QCOMPARE(r.Count(), 0);
        // With no rows the extremes become NaN and the readings found before are dropped, so a
        // range object can be used again.
        r.ComputeRange(range);
        QVERIFY(std::isnan(range.MinT) && range.MinTRecs.empty());
    }

    // The store held in memory, which the views' tests run on, answers every
    // call as this one does over the same rows, and counts one read for each
    // statement this one runs: the time range half open, the machines by
    // their exact numbers in binary order, no reading of 50 ℃ or without a
    // temperature; the month overview in one statement for all its machines.
    void memoryStoreAnswersAlike_data() {
        // K-1 finds nothing although k-1 has a row, since case counts. A range that starts where
        // it ends is empty because its end is not included.
        QTest::addColumn<QStringList>("machines");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("all machines") << QStringList{} << "2031-05-01 08:00:00"
                                      << "2031-05-01 09:00:00";
        QTest::newRow("one") << QStringList{QStringLiteral("K-2")} << "2031-05-01 08:00:00"
                             << "2031-05-01 09:00:00";
        QTest::newRow("several, any order, case kept")
            << QStringList{QStringLiteral("K-10"), QStringLiteral("k-1"), QStringLiteral("K'3"),
                           QStringLiteral("机台K")}
            << "2031-05-01 08:00:00"
            << "2031-05-02 00:00:00";
        QTest::newRow("none of them") << QStringList{QStringLiteral("K-1")} << "2031-05-01 00:00:00"
                                      << "2031-06-01 00:00:00";
        QTest::newRow("an empty range") << QStringList{QStringLiteral("K-2")} << "2031-05-01 08:30:00"
                                        << "2031-05-01 08:30:00";
    }
    void memoryStoreAnswersAlike() {
        QFETCH(QStringList, machines);
        QFETCH(QString, from);
        QFETCH(QString, to);
        struct Row {
            const char* Num;
            const char* Time;
            double T, RH;
        };
        // From 08:00:00 to 09:00:00 the first bound is loaded and the second is not. K-2 has three
        // rows there, 08:00:00, 08:10:00 and 08:59:59, as 50 degrees and the missing temperature
        // drop out; all machines together have seven. The rows of 04-30 and 06-01 lie just outside
        // May, for the month overview.
        const Row rows[] = {
            {"K-2", "2031-05-01 08:00:00", 25.5, 60},  {"K-2", "2031-05-01 08:59:59", 36, 71.5},
            {"K-2", "2031-05-01 09:00:00", 20, 40},    {"K-2", "2031-05-01 07:59:59", 20, 40},
            {"K-2", "2031-05-01 08:30:00", 50, 65},    {"K-2", "2031-05-01 08:31:00", NaN, 65},
            {"K-2", "2031-05-01 08:10:00", 49.9, NaN}, {"K-10", "2031-05-01 08:20:00", -5.25, 99.9},
            {"K-10", "2031-05-01 08:05:00", 24, 58},   {"k-1", "2031-05-01 08:15:00", 24, 58},
            {"K'3", "2031-05-01 12:00:00", 30, 66},    {"机台K", "2031-05-01 08:01:00", 28, 70},
            {"K-2", "2031-04-30 23:59:59", 30, 65},    {"K-2", "2031-06-01 00:00:00", 30, 65},
            {"K-10", "2031-05-20 10:00:00", 36, 75},   {"K-10", "2031-05-20 10:30:00", 36, 75},
        };
        TMemoryRecordsStore memory;
        for (const Row& r : rows) {
            const QString num = QString::fromUtf8(r.Num);
            F.Exec(QStringLiteral("insert into machine_running_rec values ('%1', '%2', %3, %4)")
                       .arg(sqlText(num), QString::fromLatin1(r.Time),
                            std::isnan(r.T) ? QStringLiteral("NULL") : QString::number(r.T),
                            std::isnan(r.RH) ? QStringLiteral("NULL") : QString::number(r.RH)));
            memory.Add(num, at(r.Time), r.T, r.RH);
        }
        const TRecordsStore server(F.DM->AppDB.get());
        const TDateTime fromTime = at(qPrintable(from)), toTime = at(qPrintable(to));

        TMachineEnvRecords a, b;
        // The counter runs on over all calls, so the difference is what one call adds.
        int loads = memory.Loads;
        QCOMPARE(recordStatements([&] { server.Load(a, fromTime, toTime, machines); }), 1);
        memory.Load(b, fromTime, toTime, machines);
        QCOMPARE(memory.Loads - loads, 1);
        QCOMPARE(describe(b), describe(a));

        TMachineEnvRange rangeA, rangeB;
        std::map<QString, TTemperatureStats> statsA, statsB;
        int countA = 0;
        QCOMPARE(
            recordStatements([&] { countA = server.LoadRange(rangeA, fromTime, toTime, machines, &statsA); }),
            1);
        QCOMPARE(memory.LoadRange(rangeB, fromTime, toTime, machines, &statsB), countA);
        QCOMPARE(countA, a.Count());
        QCOMPARE(describe(rangeB), describe(rangeA));
        QCOMPARE(describe(statsB), describe(statsA));
        // Asked again without the statistics, which must change neither the count nor the
        // extremes.
        QCOMPARE(memory.LoadRange(rangeB, fromTime, toTime, machines), countA);
        QCOMPARE(describe(rangeB), describe(rangeA));

        // Only two of the machines have limits, so the stores must also agree on the month of a
        // machine without any.
        const std::map<QString, TEnvLimits> limits{{QStringLiteral("K-10"), {25, 35, 60, 70}},
                                                   {QStringLiteral("K-2"), {20, 30, 50, 60}}};
        const QDate day = FromDateTime(fromTime).date();
        TMonthOverview monthA, monthB;
        qint64 monthCount = 0;
        loads = memory.Loads;
        // An empty list means no machines here and runs no statement, whereas for Load it means
        // all of them.
        QCOMPARE(
            recordStatements([&] { monthCount = server.LoadMonthOverview(monthA, day, machines, limits); }),
            machines.isEmpty() ? 0 : 1);
        QCOMPARE(memory.LoadMonthOverview(monthB, day, machines, limits), monthCount);
        QCOMPARE(memory.Loads - loads, machines.isEmpty() ? 0 : 1);
        QCOMPARE(describe(monthB), describe(monthA));
        // Each machine asked for gets a row, K-1 with no readings included.
        QCOMPARE(int(monthA.Rows.size()), int(machines.size()));
    }

    // A failure set for the next call fails that call alone, as the server's
    // would: a load keeps nothing, the next call reads again.
    void memoryStoreFailsOnce() {
        TMemoryRecordsStore memory;
        memory.Add(QStringLiteral("F1"), at("2031-05-01 08:00:00"), 25, 60);
        const TDateTime from = at("2031-05-01 00:00:00"), to = at("2031-05-02 00:00:00");
        TMachineEnvRecords r;
        memory.Load(r, from, to, {});
        QCOMPARE(r.Count(), 1);
        memory.FailNext(TMemoryRecordsStore::MissingTable());
        try {
            memory.Load(r, from, to, {});
            QFAIL("the load must fail");
        } catch (const ESQLDatabaseError& e) {
            // 1146 is the server's code for a table that does not exist.
            QCOMPARE(e.ErrorCode, 1146);
        }
        QCOMPARE(r.Count(), 0);
        QVERIFY(std::isnan(r.FromTime));
        memory.Load(r, from, to, {});
        QCOMPARE(r.Count(), 1);
        // A refused range reads nothing.
        const int loads = memory.Loads;
        // 401 days are over the limit. The range is refused before the read is counted, and r
        // keeps its row, while the failed read above emptied it.
        QVERIFY_THROWS_EXCEPTION(Exception, memory.Load(r, to - 401, to, {}));
        QCOMPARE(memory.Loads, loads);
        QCOMPARE(r.Count(), 1);
        // What the server raises for the missing table, named as the memory store names it.
        F.Exec(QStringLiteral("rename table machine_running_rec to machine_running_rec_away"));
        try {
            TRecordsStore(F.DM->AppDB.get()).Load(r, from, to, {});
            // The table gets its name back on both ways out, here before QFAIL returns and in the
            // handler before the first comparison; the later slots need it.
            F.Exec(QStringLiteral("rename table machine_running_rec_away to machine_running_rec"));
            QFAIL("the load must fail");
        } catch (const ESQLDatabaseError& e) {
            F.Exec(QStringLiteral("rename table machine_running_rec_away to machine_running_rec"));
            QCOMPARE(e.ErrorCode, TMemoryRecordsStore::MissingTable().ErrorCode);
            QVERIFY2(e.Message().contains(QLatin1String(".machine_running_rec' doesn't exist")),
                     qPrintable(e.Message()));
        }
        QCOMPARE(r.Count(), 0);
    }

    // What a supervisor loaded comes back field by field from the file.
    void exportReadsBack() {
        // The numbers hold a comma, a quote, a backslash, an apostrophe and Chinese characters.
        // The backslash is escaped once for C++ and once for SQL, so C\\\\3 is stored as C\3.
        F.Exec(QStringLiteral(
            "insert into machine_running_rec values "
            "('A,1', '2031-05-01 08:00:07', 24.96, 60.04), ('A,1', '2031-05-01 23:59:59', -3.25, NULL), "
            "('B\"2', '2031-05-02 00:00:00', 35, 70), ('C\\\\3', '2031-05-01 08:00:00', 20.05, 55.55), "
            "('D''4,\"x\"', '2031-05-01 08:00:00', 21, 65), ('机台5', '2031-05-01 12:30:00', 22.5, 99.95)"));
        TMachineEnvRecords records;
        TRecordsStore(F.DM->AppDB.get())
            .Load(records, at("2031-05-01 00:00:00"), at("2031-05-03 00:00:00"), {});
        QCOMPARE(records.Count(), 6);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("records.csv"));
        QVERIFY(SaveFile(file, [&](QIODevice& out) { return ExportRecordsCsv(records, &out); }));
        const QByteArray data = ReadWholeFile(file);
        // The byte order mark lets a spreadsheet recognise the file as UTF-8.
        QVERIFY(data.startsWith(CsvBom));
        QVERIFY(data.endsWith("\r\n"));
        // The quoting itself, as a spreadsheet expects it.
        QVERIFY(data.contains("\r\n\"B\"\"2\",2031-05-02 00:00:00,35.0,70.0,"));
        QVERIFY(data.contains("\r\nC\\3,2031-05-01 08:00:00,"));
        QVERIFY(data.contains("\r\n\"D'4,\"\"x\"\"\",2031-05-01 08:00:00,21.0,65.0,"));

        // The mark is cut off before parsing, or it would stick to the first heading.
        const QList<QStringList> rows = ParseCsv(data.mid(CsvBom.size()));
        QCOMPARE(rows.size(), records.Count() + 1);
        QCOMPARE(rows[0],
                 (QStringList{QStringLiteral("机台号"), QStringLiteral("时间"), QStringLiteral("温度(℃)"),
                              QStringLiteral("相对湿度(%)"), QStringLiteral("绝对湿度(g/m³)")}));
        for (int i = 0; i < records.Count(); ++i) {
            const TMachineEnvRec& r = records.Recs[size_t(i)];
            // The expected fields are made from the loaded records, so the file is held to one
            // decimal: 24.96 is written as 25.0.
            const QStringList expected{
                r.MachineNum, FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), r.RecTime),
                CsvOneDecimal(r.Temperature), CsvOneDecimal(r.RH), CsvOneDecimal(r.AbsH)};
            QCOMPARE(rows[i + 1], expected);
        }
        // Row 0 holds the headings and A,1 sorts first, so row 2 is its second reading, the one
        // stored without RH.
        QCOMPARE(rows[2][1], QStringLiteral("2031-05-01 23:59:59"));
        QCOMPARE(rows[2][3], QString()); // no RH: empty, and no AbsH either
        QCOMPARE(rows[2][4], QString());
    }
};

QTEST_MAIN(tst_records_store)
#include "tst_records_store.moc"
