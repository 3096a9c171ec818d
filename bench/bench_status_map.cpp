// Prints how long the status view takes to load and to paint an area of
// 2,000 machines, and to load a layout tree of a few thousand nodes (figures,
// not a test).
//
// Painting needs no database. Loading runs against a scratch database that
// holds the schema (scripts/lib/db_load.sh --create --data none NAME ...); its
// layout and machines are replaced. Connection from the environment:
//   MEROLAN_BENCH_DB_HOST, MEROLAN_BENCH_DB_PORT, MEROLAN_BENCH_DB_USER,
//   MEROLAN_BENCH_DB_PASSWORD, MEROLAN_BENCH_DB_NAME
#include "db/DM.h"
#include "db/trans_query.h"
#include "plant/factory_layout.h"
#include "plant/machine_latest_status.h"
#include "store/employee_store.h"
#include "store/layout_store.h"
#include "widgets/area_map.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

namespace {

// Has to stay a multiple of Columns: the areas below take Machines / Columns as their row count,
// so with 2,010 machines a 41st row would lie outside their 40 rows.
constexpr int Machines = 2000;
constexpr int Columns = 50; // 50 x 40 machines
// In layout units. The cell is 6 larger than a machine each way, which leaves the gaps between
// symbols; the whole grid is 50 x 36 = 1800 wide and 40 x 20 = 800 high.
constexpr double MachineW = 30, MachineH = 14, CellW = 36, CellH = 20;

// The number ties a machine's symbol, status, table row and reading together, so all of them must
// get it from here. Padded to four digits: 7 gives BM-0007.
QString machineNum(int i) {
    return QStringLiteral("BM-%1").arg(i, 4, 10, QLatin1Char('0'));
}

// Fills the grid row by row; the fields are top, left, width, height. Machine 53 is in column 3 of
// row 1: top 20, left 108, 30 x 14. Machine 56 is a multiple of 7 and gets 14 x 15, still inside
// its cell.
TLayoutRect machineRect(int i) {
    const int col = i % Columns, row = i / Columns;
    // Every seventh machine stands upright, to paint both kinds of symbol.
    if (i % 7 == 0)
        return {row * CellH, col * CellW, MachineH, MachineW / 2};
    return {row * CellH, col * CellW, MachineW, MachineH};
}

// Mixed states: normal, alarms, sensor failures, communication failures, no sensor.
std::unique_ptr<TMStatus> machineStatus(int i) {
    // Everything follows from i alone, so painting and loading get the same machines on each run.
    // The different divisors make the states overlap: machine 0 has no sensor, a communication
    // failure and no values all at once.
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    auto s = std::make_unique<TMStatus>();
    s->MachineNum = machineNum(i);
    s->MachineClass = i % 3 == 0 ? QStringLiteral("贴片机") : QStringLiteral("恒温柜");
    s->MachineLocation = QStringLiteral("基准区");
    s->HasSensor = i % 11 != 0;
    s->CommFailure = i % 13 == 0;
    // Temperatures run from 25 to 36 and humidities from 55 to 74. Machine 23 gets 36 and 58, so
    // its temperature alert is 1 and its humidity alert -1.
    s->Temperature = i % 17 == 0 ? NaN : 25.0 + i % 12;
    s->RH = i % 17 == 0 ? NaN : 55.0 + i % 20;
    // Comparisons with NaN are false, so a machine without values ends with both alerts at 0.
    s->AlertT = s->Temperature > 35 ? 1 : 0;
    s->AlertRH = s->RH > 70 ? 1 : (s->RH < 60 ? -1 : 0);
    return s;
}

// Sorts its own copy, so the caller's order stays. The vector must not be empty; with an even
// count the upper of the two middle values is taken.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One paint of a 1200 x 800 viewport onto the map zoomed to zoom x that
// size, the viewport centred on the map, as the status view paints when
// scrolled there: the painter clips to the exposed part.
double viewportPaintMs(TArea& area, double zoom, int rounds) {
    constexpr int VW = 1200, VH = 800;
    // At zoom 4 the map is 4800 x 3200 and the viewport starts at (1800, 1200); at zoom 1 it
    // starts at (0, 0) and shows the whole map.
    const int w = int(VW * zoom), h = int(VH * zoom);
    const QPoint origin((w - VW) / 2, (h - VH) / 2);
    QImage img(VW, VH, QImage::Format_RGB32);
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r) {
        // Clearing the image comes before the timer starts, so it is not part of the figure.
        img.fill(Qt::black);
        QElapsedTimer t;
        t.start();
        QPainter p(&img);
        p.translate(-origin);
        // Set after the translation, so the rectangle is in map coordinates and covers exactly the
        // image. Set before it, the same rectangle would miss part or all of the image at zoom 4.
        p.setClipRect(QRect(origin, QSize(VW, VH)));
        TAreaMapPainter::PaintMap(&p, area, QRect(QPoint(5, 5), QPoint(w - 5, h - 5)));
        // Ends the painter before the clock is read, so that any work left until then is counted
        // too.
        p.end();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

void figure(const char* name, double value, const char* unit) {
    std::printf("%s %.3f %s\n", name, value, unit);
}

void benchPainting() {
    std::vector<std::unique_ptr<TMStatus>> statuses;
    for (int i = 0; i < Machines; ++i)
        statuses.push_back(machineStatus(i));
    // Declared before the area, so it outlives the machine areas whose statuses are looked up in
    // it.
    TAllMachinesStatus all;
    all.Assign(std::move(statuses));

    TArea area;
    area.FTitle = area.FLocation = QStringLiteral("基准区");
    area.FRect = {0, 0, Columns * CellW, (Machines / Columns) * CellH};
    area.FMachineLevel = true;
    for (int i = 0; i < Machines; ++i) {
        auto m = std::make_unique<TMachineArea>();
        m->FParent = &area;
        m->FNodeID = -1;
        m->FTitle = machineNum(i);
        m->FRect = machineRect(i);
        m->FStatus = all.FindByNum(machineNum(i));
        area.FChildren.push_back(std::move(m));
    }
    viewportPaintMs(area, 1, 2); // warm the font caches
    viewportPaintMs(area, 4, 2);
    // Side by side, alternating, so both see the same machine load.
    std::vector<double> z1, z4;
    // An odd number of rounds gives a true middle value for each zoom.
    for (int i = 0; i < 9; ++i) {
        z1.push_back(viewportPaintMs(area, 1, 1));
        z4.push_back(viewportPaintMs(area, 4, 1));
    }
    const double m1 = median(z1), m4 = median(z4);
    figure("status_paint_zoom1_ms", m1, "ms");
    figure("status_paint_zoom4_ms", m4, "ms");
    figure("status_paint_zoom4_ratio", m4 / m1, "x");
}

void exec(TSQLQueryEx& q, const QString& sql) {
    q.SetSQL(sql);
    q.Execute();
}

// Replaces the layout, machines and readings of the database, then times four loads, each run
// once, so these figures are single samples and not medians. Without a host it does nothing and
// still answers true.
bool benchLoading() {
    const QByteArray host = qgetenv("MEROLAN_BENCH_DB_HOST");
    if (host.isEmpty()) {
        std::fprintf(stderr,
                     "loading: skipped (set MEROLAN_BENCH_DB_* to a scratch database holding the schema)\n");
        return true;
    }
    TfmDM dm;
    dm.ReadClientHost = &TEmployeeStore::ReadClientHost;
    TSQLConnection& db = *dm.AppDB;
    db.HostName = QString::fromLocal8Bit(host);
    db.Port = quint16(qEnvironmentVariableIntValue("MEROLAN_BENCH_DB_PORT"));
    db.UserName = qEnvironmentVariable("MEROLAN_BENCH_DB_USER");
    db.Password = qEnvironmentVariable("MEROLAN_BENCH_DB_PASSWORD");
    db.DatabaseName = qEnvironmentVariable("MEROLAN_BENCH_DB_NAME");
    db.Open();

    // A layout of 3,000 nodes, one of which holds the 2,000 machines.
    constexpr int Halls = 30, RowsPerHall = 99;
    {
        TSQLQueryEx q(&db);
        exec(q, QStringLiteral("delete from machine_running_rec"));
        exec(q, QStringLiteral("delete from machines"));
        exec(q, QStringLiteral("delete from sys_trees where tree_name='生产布局'"));
        exec(q, QStringLiteral(
                    "insert into sys_trees(node_id, tree_name, parent_id, ord, node_level, node_title, "
                    "node_text) values (1, '生产布局', NULL, 0, 0, 'Veyra生产布局', "
                    "'{\"rect\": {\"top\": 0, \"left\": 0, \"bottom\": 1000, \"right\": 2000}}')"));
        QStringList rows;
        // Ids are given out in order: hall h gets 2 + 100 h and its rows the 99 ids after it. Hall
        // 0 is therefore node 2, which the delete below and LoadArea rely on.
        int id = 2;
        for (int h = 0; h < Halls; ++h) {
            const int hall = id++;
            rows << QStringLiteral(
                        "(%1, '生产布局', 1, %2, 1, '车间%2', '{\"rect\": {\"top\": 0, \"left\": 0, "
                        "\"bottom\": %3, \"right\": %4}}')")
                        .arg(hall)
                        .arg(h)
                        .arg((Machines / Columns) * CellH)
                        .arg(Columns * CellW);
            for (int r = 0; r < RowsPerHall; ++r)
                rows
                    << QStringLiteral("(%1, '生产布局', %2, %3, 2, '区%3', NULL)").arg(id++).arg(hall).arg(r);
        }
        exec(q, QStringLiteral(
                    "insert into sys_trees(node_id, tree_name, parent_id, ord, node_level, node_title, "
                    "node_text) values ") +
                    rows.join(QLatin1Char(',')));
        // Hall 0 gets the machines and no rows of its own.
        exec(q, QStringLiteral("delete from sys_trees where parent_id=2"));
        rows.clear();
        QStringList readings;
        for (int i = 0; i < Machines; ++i) {
            const TLayoutRect r = machineRect(i);
            const auto s = machineStatus(i);
            // The table holds edges, not sizes: machine 53 is written as left 108, top 20, right
            // 138, bottom 34. The location must equal the title of hall 0.
            rows << QStringLiteral("('%1', '%2', '车间0', %3, %4, %5, %6, %7, %8)")
                        .arg(s->MachineNum, s->MachineClass)
                        .arg(r.Left)
                        .arg(r.Top)
                        .arg(r.Left + r.Width)
                        .arg(r.Top + r.Height)
                        .arg(int(s->HasSensor))
                        .arg(int(s->CommFailure));
            // Machines without a sensor get no reading, which leaves 1,818 of the 2,000. NaN has
            // no SQL literal, so it goes in as NULL.
            if (s->HasSensor)
                readings << QStringLiteral("('%1', now(), %2, %3)")
                                .arg(s->MachineNum)
                                .arg(std::isnan(s->Temperature) ? QStringLiteral("NULL")
                                                                : QString::number(s->Temperature))
                                .arg(std::isnan(s->RH) ? QStringLiteral("NULL") : QString::number(s->RH));
        }
        exec(q, QStringLiteral(
                    "insert into machines(machine_num, machine_class, machine_location, r_left, r_top, "
                    "r_right, r_bottom, t_sensor, comm_state) values ") +
                    rows.join(QLatin1Char(',')));
        exec(q, QStringLiteral(
                    "insert into machine_running_rec(machine_num, rec_time, temperature, RH) values ") +
                    readings.join(QLatin1Char(',')));
        q.Free();
    }

    QElapsedTimer t;
    TFacoriesLayout layout;
    // Done before the timer starts, so the tree figure covers only reading the nodes.
    TLayoutStore(&db).EnsureRoot(layout);
    t.start();
    const int nodes = int(TLayoutStore(&db).ReadNodes(layout).size());
    figure("status_tree_load_ms", double(t.nsecsElapsed()) / 1e6, "ms");
    std::fprintf(stderr, "layout tree: %d nodes\n", nodes);

    t.restart();
    TAllMachinesStatus statuses;
    statuses.Replace(TLayoutStore(&db).ReadLatestStatuses());
    figure("status_list_load_ms", double(t.nsecsElapsed()) / 1e6, "ms");
    TArea area(&statuses);
    t.restart();
    TLayoutStore(dm.AppDB.get()).LoadArea(area, 2);
    figure("status_area_load_ms", double(t.nsecsElapsed()) / 1e6, "ms");
    std::fprintf(stderr, "statuses: %d, area machines: %zu\n", statuses.Count(), area.FChildren.size());
    t.restart();
    // Runs on the area just loaded, so it measures a refresh and not a first load.
    TLayoutStore(dm.AppDB.get()).ReloadArea(area);
    figure("status_refresh_ms", double(t.nsecsElapsed()) / 1e6, "ms");
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    // The platform plugin is chosen when the application object is built, so the default must be
    // set before that. A value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    try {
        // Painting goes first, so its figures are printed even when the database fails.
        benchPainting();
        benchLoading();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
