// What the alarm states add to a status refresh, against that refresh, side
// by side: an area of 500 machines with a day of readings each minute and
// an op_log of 10,000,000 rows with no index but its key (sql/bench_alarms.sql,
// sql/bench_alarms_log.sql). Figures:
//   status_refresh_ms       the area's status refresh (all statuses, the area)
//   alarm_states_ms         the same refresh's alarm states: the op_log rows
//                           by key, the area's latest reading times, the
//                           starts of new episodes
//   alarm_states_ratio      the two, side by side (target 0.10 or less)
//   alarm_states_start_ms   the first refresh of a PC that starts: the log
//                           read back by pages of its key, every running
//                           episode's start
// Between refreshes the family's other modules write rows of their own and
// another PC now and then an answer.
#include "db/DM.h"
#include "db/trans_query.h"
#include "plant/factory_layout.h"
#include "plant/machine_latest_status.h"
#include "store/alarm_store.h"
#include "store/employee_store.h"
#include "store/layout_store.h"
#include "store/thresholds_store.h"
#include "views/alarm_monitor.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void figure(const char* name, double value, const char* unit) {
    std::printf("%s %.3f %s\n", name, value, unit);
    std::fflush(stdout);
}

void open(TSQLConnection& db) {
    db.HostName = qEnvironmentVariable("MEROLAN_BENCH_DB_HOST");
    db.Port = quint16(qEnvironmentVariableIntValue("MEROLAN_BENCH_DB_PORT"));
    db.UserName = qEnvironmentVariable("MEROLAN_BENCH_DB_USER");
    db.Password = qEnvironmentVariable("MEROLAN_BENCH_DB_PASSWORD");
    db.DatabaseName = qEnvironmentVariable("MEROLAN_BENCH_DB_NAME");
    db.Open();
}

double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("MEROLAN_BENCH_DB_HOST")) {
        std::fprintf(stderr, "alarm states: skipped (set MEROLAN_BENCH_DB_*)\n");
        return 0;
    }
    try {
        TfmDM dm;
        dm.ReadClientHost = &TEmployeeStore::ReadClientHost;
        TSQLConnection& db = *dm.AppDB;
        open(db);
        TSQLConnection others;
        open(others);
        const TLayoutStore layout(&db);
        const TAlarmStore alarms(&db);
        const TThresholdsStore thresholds(&db);
        const TAlarmStore otherPcs(&others);
        const TAlarmAuthor pc{QStringLiteral("user7(员工7)"), QStringLiteral("PC-7(10.0.7.1)")};

        TAllMachinesStatus statuses;
        TFacoriesLayout tree;
        layout.EnsureRoot(tree);
        TArea area(&statuses);
        layout.LoadArea(area, 2);
        std::fprintf(stderr, "area: %d statuses, %lld machines\n", statuses.Count(),
                     qlonglong(area.FMachineNums.size()));

        std::vector<double> starts;
        size_t alarmCount = 0, stopped = 0;
        for (int i = 0; i < 3; ++i) {
            TAlarmMonitor first(&alarms, &thresholds);
            QElapsedTimer t;
            t.start();
            first.Refresh(statuses, &area, Now(), 30, 0);
            starts.push_back(ms(t));
            alarmCount = first.Entries().size();
            stopped = first.Stopped().size();
        }
        figure("alarm_states_start_ms", median(starts), "ms");
        std::fprintf(stderr, "alarms: %zu, data stops: %zu\n", alarmCount, stopped);

        TAlarmMonitor monitor(&alarms, &thresholds);
        layout.ReloadArea(area);
        monitor.Refresh(statuses, &area, Now(), 30, 0);
        std::vector<double> status, states;
        for (int i = 0; i < 21; ++i) {
            // The family's other modules between two refreshes a minute
            // apart: about what ten million rows over three years make.
            TSQLQueryEx q(&others);
            q.SetSQL(QStringLiteral(
                "insert into op_log(op_time, operator, client, op_type, op_desc) select NOW(), "
                "'user1', 'PC-1', '工单下达', 'WO' from seq_1_to_7"));
            q.Execute();
            q.Free();
            if (i % 3 == 0)
                otherPcs.WriteAlarmRows(
                    pc.Operator, pc.Client,
                    {ShelveRow(QStringLiteral("BA-%1").arg(1 + i, 3, 10, QLatin1Char('0')), 1,
                               QStringLiteral("检修"))});
            QElapsedTimer t;
            t.start();
            layout.ReloadArea(area);
            status.push_back(ms(t));
            t.restart();
            monitor.Refresh(statuses, &area, Now(), 30, 0);
            states.push_back(ms(t));
        }
        const double s = median(status), a = median(states);
        figure("status_refresh_ms", s, "ms");
        figure("alarm_states_ms", a, "ms");
        figure("alarm_states_ratio", a / s, "x");
        std::fprintf(stderr, "log rows held: %d\n", monitor.Board().Log().Count());
        // Where the time goes: each statement alone.
        QElapsedTimer t;
        t.start();
        const TAlarmLogRead read = alarms.ReadAlarmRows(monitor.Board().Log().HighestID() - 2000);
        std::fprintf(stderr, "op_log read: %.3f ms, %zu rows\n", ms(t), read.Rows.size());
        t.restart();
        const auto latest = alarms.ReadLatestReadingTimes(area.FLocation);
        std::fprintf(stderr, "latest readings: %.3f ms, %zu machines\n", ms(t), latest.size());
        t.restart();
        const auto rows = alarms.ReadReadings(area.FMachineNums.mid(0, 25), Now() - 1);
        std::fprintf(stderr, "a day of 25 machines: %.3f ms\n", ms(t));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
