// Prints the figures of the records view (one "name value unit" per line):
// loading a year of readings of five machines and the last 24 hours of a
// 500-machine area against a minimal prepared-statement fetch of the same
// statement in the same process, the memory of the loaded set, writing its
// CSV against loading it, the cost of painting the chart and of one mouse
// move over it, and the month overview of 30 machines read each minute
// against loading its rows.
//
// The database is a scratch one filled by sql/bench_records.sql; connection
// from MEROLAN_BENCH_DB_HOST, _PORT, _USER, _PASSWORD, _NAME.
#include "base/save_file.h"
#include "db/sql_connection.h"
#include "plant/env_thresholds.h"
#include "plant/machine_running_env.h"
#include "plant/month_overview.h"
#include "plant/out_of_limits.h"
#include "plant/records_export.h"
#include "store/records_store.h"
#include "store/thresholds_store.h"
#include "views/env_chart.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <mysql.h>
#include <unistd.h>
#include <vector>

namespace {

QString env(const char* name) {
    return QString::fromLocal8Bit(qgetenv(name));
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

long residentBytes() {
    std::ifstream f("/proc/self/statm");
    long size = 0, resident = 0;
    f >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

MYSQL_TIME mysqlTime(TDateTime t) {
    const QDateTime dt = FromDateTime(t);
    MYSQL_TIME m{};
    m.year = unsigned(dt.date().year());
    m.month = unsigned(dt.date().month());
    m.day = unsigned(dt.date().day());
    m.hour = unsigned(dt.time().hour());
    m.minute = unsigned(dt.time().minute());
    m.second = unsigned(dt.time().second());
    m.time_type = MYSQL_TIMESTAMP_DATETIME;
    return m;
}

// The least a client can do: prepare, bind plain buffers, fetch every row.
long floorFetch(MYSQL* h, const QByteArray& sql, TDateTime from, TDateTime to, const QStringList& machines) {
    MYSQL_STMT* st = mysql_stmt_init(h);
    if (mysql_stmt_prepare(st, sql.constData(), sql.size()) != 0)
        qFatal("prepare: %s", mysql_stmt_error(st));
    MYSQL_TIME p[2] = {mysqlTime(from), mysqlTime(to)};
    std::vector<QByteArray> nums;
    for (const QString& m : machines)
        nums.push_back(m.toUtf8());
    std::vector<MYSQL_BIND> pb(2 + nums.size());
    for (size_t i = 0; i < 2; ++i) {
        pb[i].buffer_type = MYSQL_TYPE_DATETIME;
        pb[i].buffer = &p[i];
    }
    for (size_t i = 0; i < nums.size(); ++i) {
        pb[2 + i].buffer_type = MYSQL_TYPE_STRING;
        pb[2 + i].buffer = nums[i].data();
        pb[2 + i].buffer_length = (unsigned long)nums[i].size();
    }
    mysql_stmt_bind_param(st, pb.data());
    if (mysql_stmt_execute(st) != 0)
        qFatal("execute: %s", mysql_stmt_error(st));
    char num[128];
    unsigned long numLen = 0;
    MYSQL_TIME t;
    double temp = 0, rh = 0;
    my_bool nulls[4] = {};
    MYSQL_BIND rb[4] = {};
    rb[0].buffer_type = MYSQL_TYPE_STRING;
    rb[0].buffer = num;
    rb[0].buffer_length = sizeof num;
    rb[0].length = &numLen;
    rb[1].buffer_type = MYSQL_TYPE_DATETIME;
    rb[1].buffer = &t;
    rb[2].buffer_type = MYSQL_TYPE_DOUBLE;
    rb[2].buffer = &temp;
    rb[3].buffer_type = MYSQL_TYPE_DOUBLE;
    rb[3].buffer = &rh;
    for (int i = 0; i < 4; ++i)
        rb[i].is_null = &nulls[i];
    mysql_stmt_bind_result(st, rb);
    long rows = 0;
    while (mysql_stmt_fetch(st) == 0)
        ++rows;
    mysql_stmt_close(st);
    return rows;
}

QByteArray placeholders(QString sql) {
    return sql.replace(QLatin1String(":from_time"), QLatin1String("?"))
        .replace(QLatin1String(":to_time"), QLatin1String("?"))
        .replace(QRegularExpression(QStringLiteral(":machine_num_\\d+")), QStringLiteral("?"))
        .toUtf8();
}

template <typename F> double seconds(F f) {
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e9;
}

void print(const char* name, double value, const char* unit) {
    std::printf("%s %.4g %s\n", name, value, unit);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TSQLConnection db;
    db.HostName = env("MEROLAN_BENCH_DB_HOST");
    db.Port = quint16(env("MEROLAN_BENCH_DB_PORT").toUInt());
    db.UserName = env("MEROLAN_BENCH_DB_USER");
    db.Password = env("MEROLAN_BENCH_DB_PASSWORD");
    db.DatabaseName = env("MEROLAN_BENCH_DB_NAME");
    db.Open();
    // A second connection for the floor, so both read the same way.
    MYSQL* raw = mysql_init(nullptr);
    mysql_options(raw, MYSQL_SET_CHARSET_NAME, "utf8");
    if (!mysql_real_connect(raw, db.HostName.toUtf8().constData(), db.UserName.toUtf8().constData(),
                            db.Password.toUtf8().constData(), db.DatabaseName.toUtf8().constData(), db.Port,
                            nullptr, 0))
        qFatal("connect: %s", mysql_error(raw));

    const TDateTime now = Now();
    const QStringList year = {QStringLiteral("BY-1"), QStringLiteral("BY-2"), QStringLiteral("BY-3"),
                              QStringLiteral("BY-4"), QStringLiteral("BY-5")};
    const TDateTime yearFrom = now - 366, yearTo = now + 1.0 / 1440;
    const QByteArray yearSQL = placeholders(TRecordsStore::StatementText(year.size()));

    // Load and floor side by side, alternating, median of three each; the
    // periods out of limits of each loaded year beside its load, as the
    // view finds them after a refresh, and its CSV written as the export
    // button writes it.
    const std::map<QString, TEnvLimits> limits = TThresholdsStore(&db).ReadLimits(year);
    QTemporaryDir csvDir;
    const QString csvFile = csvDir.filePath(QStringLiteral("records.csv"));
    std::vector<double> load, floor, outOfLimits, exports;
    long rows = 0;
    size_t periods = 0;
    for (int round = 0; round < 3; ++round) {
        {
            TMachineEnvRecords r;
            load.push_back(seconds([&] { TRecordsStore(&db).Load(r, yearFrom, yearTo, year); }));
            rows = r.Count();
            TOutOfLimitsTable table;
            outOfLimits.push_back(seconds([&] { table.Build(r, limits, r.FromTime, r.ToTime, year); }));
            periods = size_t(table.RowCount());
            exports.push_back(seconds(
                [&] { SaveFile(csvFile, [&](QIODevice& out) { return ExportRecordsCsv(r, &out); }); }));
        }
        floor.push_back(seconds([&] { floorFetch(raw, yearSQL, yearFrom, yearTo, year); }));
    }
    print("records_rows", double(rows), "rows");
    print("records_load_s", median(load), "s");
    print("records_floor_s", median(floor), "s");
    print("records_load_ratio", median(load) / median(floor), "x");
    print("records_out_of_limits_rows", double(periods), "rows");
    print("records_out_of_limits_ms", median(outOfLimits) * 1000, "ms");
    print("records_out_of_limits_share", median(outOfLimits) / median(load), "x");
    print("records_export_s", median(exports), "s");
    print("records_export_ratio", median(exports) / median(load), "ratio");

    malloc_trim(0);
    const long before = residentBytes();
    TMachineEnvRecords records;
    TRecordsStore(&db).Load(records, yearFrom, yearTo, year);
    malloc_trim(0);
    print("records_bytes_per_row", double(residentBytes() - before) / records.Count(), "B");

    // Painting: 1,000 rows against the year, five machines, 1920 x 1080.
    TMachineEnvRecords small;
    TRecordsStore(&db).Load(small, now - 200.0 / 1440, now, year);
    QImage img(1920, 1080, QImage::Format_RGB32);
    // The chart as the view sets it up: the records taken (their windows'
    // spreads found) once, then painted.
    // Their limits as a refresh reads them: the paint has its limit lines.
    auto setUp = [&](TEnvChartDrawing& c, const TMachineEnvRecords& r) {
        c.Model.Machines = year;
        c.Model.Limits = limits;
        c.Model.FromTime = r.FromTime;
        c.Model.ToTime = r.ToTime;
        c.Model.TakeRecords(&r);
    };
    auto paintMs = [&](const TMachineEnvRecords& r) {
        TEnvChartDrawing c;
        setUp(c, r);
        std::vector<double> v;
        for (int i = 0; i < 7; ++i)
            v.push_back(seconds([&] { c.Paint(img); }) * 1000);
        return median(v);
    };
    const double paint1k = paintMs(small), paintYear = paintMs(records);
    print("chart_paint_1k_rows", double(small.Count()), "rows");
    print("chart_paint_1k_ms", paint1k, "ms");
    print("chart_paint_year_ms", paintYear, "ms");
    print("chart_paint_ratio", paintYear / paint1k, "x");

    // A day zoomed inside the year against the day loaded, side by side.
    // Each zoomed paint is one pixel further along, as when dragging, so
    // none reuses the columns of the one before.
    {
        TMachineEnvRecords day;
        TRecordsStore(&db).Load(day, now - 1, now, year);
        TEnvChartDrawing loaded, zoomed;
        setUp(loaded, day);
        setUp(zoomed, records);
        zoomed.Paint(img);
        zoomed.Model.ZoomTo(now - 1.5, now - 0.5);
        std::vector<double> dayMs, zoomMs;
        for (int i = 0; i < 15; ++i) {
            dayMs.push_back(seconds([&] { loaded.Paint(img); }) * 1000);
            zoomed.Model.PanBy(i % 2 ? 1 : -1);
            zoomMs.push_back(seconds([&] { zoomed.Paint(img); }) * 1000);
        }
        print("records_day_paint_ms", median(dayMs), "ms");
        print("records_zoom_paint_ms", median(zoomMs), "ms");
        print("records_zoom_paint_ratio", median(zoomMs) / median(dayMs), "x");
    }

    TEnvChartDrawing c;
    setUp(c, records);
    c.Paint(img);
    std::vector<double> moves;
    for (int i = 0; i < 200; ++i) {
        const int x = 100 + (i * 37) % 1700, y = 120 + (i * 53) % 900;
        moves.push_back(seconds([&] { c.HoverMove(img, QPoint(x, y)); }) * 1000);
    }
    print("chart_hover_ms", median(moves), "ms");
    print("chart_hover_ratio", median(moves) / paintYear, "x");

    // The range table of a 500-machine area.
    QStringList area;
    for (int i = 1; i <= 500; ++i)
        area.append(QStringLiteral("BD-%1").arg(i, 3, 10, QLatin1Char('0')));
    const QByteArray areaSQL = placeholders(TRecordsStore::StatementText(area.size()));
    std::vector<double> range, rangeFloor;
    long rangeRows = 0;
    for (int round = 0; round < 3; ++round) {
        TMachineEnvRange r;
        const TDateTime t = Now();
        range.push_back(
            seconds([&] { rangeRows = TRecordsStore(&db).LoadRange(r, t - 1.0, t, area); }));
        rangeFloor.push_back(seconds([&] { floorFetch(raw, areaSQL, t - 1.0, t, area); }));
    }
    print("range24h_rows", double(rangeRows), "rows");
    print("range24h_s", median(range), "s");
    print("range24h_floor_s", median(rangeFloor), "s");
    print("range24h_ratio", median(range) / median(rangeFloor), "x");

    // The month overview of 30 machines read each minute (scripts/bench.sh
    // fills this month), against loading the same rows, side by side.
    QStringList month;
    for (int i = 1; i <= 30; ++i)
        month.append(QStringLiteral("BM-%1").arg(i, 2, 10, QLatin1Char('0')));
    const QDate today = QDate::currentDate();
    const std::map<QString, TEnvLimits> monthLimits = TThresholdsStore(&db).ReadLimits(month);
    std::vector<double> overview, monthLoad;
    qint64 monthRows = 0;
    for (int round = 0; round < 3; ++round) {
        {
            TMonthOverview o;
            overview.push_back(seconds(
                [&] { monthRows = TRecordsStore(&db).LoadMonthOverview(o, today, month, monthLimits); }));
        }
        TMachineEnvRecords r;
        monthLoad.push_back(
            seconds([&] { TRecordsStore(&db).Load(r, MonthStart(today), MonthEnd(today), month); }));
    }
    print("month_overview_rows", double(monthRows), "rows");
    print("month_overview_s", median(overview), "s");
    print("month_overview_load_s", median(monthLoad), "s");
    print("month_overview_ratio", median(overview) / median(monthLoad), "x");
    mysql_close(raw);
    return 0;
}
