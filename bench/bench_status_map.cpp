// Prints how long the status view takes to load and to paint an area of
// 2,000 machines, and to load a layout tree of a few thousand nodes (figures,
// not a test).
//
// Painting needs no database. Loading runs against a scratch database that
// holds the schema (scripts/db_load.sh --create --data none NAME ...); its
// layout and machines are replaced. Connection from the environment:
//   MEROLAN_BENCH_DB_HOST, MEROLAN_BENCH_DB_PORT, MEROLAN_BENCH_DB_USER,
//   MEROLAN_BENCH_DB_PASSWORD, MEROLAN_BENCH_DB_NAME
#include "db/DM.h"
#include "db/trans_query.h"
#include "plant/factory_layout.h"
#include "plant/machine_latest_status.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTreeWidget>

#include <cstdio>
#include <limits>

namespace {

constexpr int Machines = 2000;
constexpr int Columns = 50; // 50 x 40 machines
constexpr double MachineW = 30, MachineH = 14, CellW = 36, CellH = 20;

QString machineNum(int i) {
    return QStringLiteral("BM-%1").arg(i, 4, 10, QLatin1Char('0'));
}

TLayoutRect machineRect(int i) {
    const int col = i % Columns, row = i / Columns;
    // Every seventh machine stands upright, to paint both kinds of symbol.
    if (i % 7 == 0)
        return {row * CellH, col * CellW, MachineH, MachineW / 2};
    return {row * CellH, col * CellW, MachineW, MachineH};
}

// Mixed states: normal, alarms, sensor failures, communication failures, no sensor.
std::unique_ptr<TMStatus> machineStatus(int i) {
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    auto s = std::make_unique<TMStatus>();
    s->MachineNum = machineNum(i);
    s->MachineClass = i % 3 == 0 ? QStringLiteral("贴片机") : QStringLiteral("恒温柜");
    s->MachineLocation = QStringLiteral("基准区");
    s->HasSensor = i % 11 != 0;
    s->CommFailure = i % 13 == 0;
    s->Temperature = i % 17 == 0 ? NaN : 25.0 + i % 12;
    s->RH = i % 17 == 0 ? NaN : 55.0 + i % 20;
    s->AlertT = s->Temperature > 35 ? 1 : 0;
    s->AlertRH = s->RH > 70 ? 1 : (s->RH < 60 ? -1 : 0);
    return s;
}

double paintMs(TArea& area, int width, int height, int rounds) {
    QImage img(width, height, QImage::Format_RGB32);
    QElapsedTimer t;
    t.start();
    for (int r = 0; r < rounds; ++r) {
        img.fill(Qt::black);
        QPainter p(&img);
        area.PaintMap(&p, QRect(QPoint(5, 5), QPoint(width - 5, height - 5)));
        QString text;
        area.StatusText(text, true);
    }
    return double(t.nsecsElapsed()) / 1e6 / rounds;
}

void benchPainting() {
    std::vector<std::unique_ptr<TMStatus>> statuses;
    for (int i = 0; i < Machines; ++i)
        statuses.push_back(machineStatus(i));
    std::vector<TMStatus*> raw;
    for (auto& s : statuses)
        raw.push_back(s.get());
    AllMachinesStatus().Assign(std::move(statuses));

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
        m->FStatus = raw[size_t(i)];
        area.FChildren.push_back(std::move(m));
    }
    paintMs(area, 1200, 800, 1); // warm the font caches
    std::printf("paint %d machines, 1200 x 800 (zoom 1):    %7.2f ms per painting\n", Machines,
                paintMs(area, 1200, 800, 20));
    std::printf("paint %d machines, 2400 x 1600 (zoom 2):   %7.2f ms per painting\n", Machines,
                paintMs(area, 2400, 1600, 10));
    std::printf("paint %d machines, 4800 x 3200 (zoom 4):   %7.2f ms per painting\n", Machines,
                paintMs(area, 4800, 3200, 5));
}

void exec(TSQLQueryEx& q, const QString& sql) {
    q.SetSQL(sql);
    q.Execute();
}

bool benchLoading() {
    const QByteArray host = qgetenv("MEROLAN_BENCH_DB_HOST");
    if (host.isEmpty()) {
        std::printf("loading: skipped (set MEROLAN_BENCH_DB_* to a scratch database holding the schema)\n");
        return true;
    }
    fmDM = new TfmDM();
    TSQLConnection& db = *fmDM->AppDB;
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
            rows << QStringLiteral("('%1', '%2', '车间0', %3, %4, %5, %6, %7, %8)")
                        .arg(s->MachineNum, s->MachineClass)
                        .arg(r.Left)
                        .arg(r.Top)
                        .arg(r.Left + r.Width)
                        .arg(r.Top + r.Height)
                        .arg(int(s->HasSensor))
                        .arg(int(s->CommFailure));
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
    TFacoriesLayout layout(&db);
    QTreeWidget tv;
    t.start();
    layout.LoadTree(&tv);
    const double treeMs = double(t.nsecsElapsed()) / 1e6;
    int nodes = 0;
    for (QTreeWidgetItemIterator it(&tv); *it; ++it)
        ++nodes;
    std::printf("load layout tree of %d nodes:             %7.2f ms\n", nodes, treeMs);

    t.restart();
    AllMachinesStatus().Load();
    const double statusMs = double(t.nsecsElapsed()) / 1e6;
    TArea area;
    t.restart();
    area.Load(2);
    const double areaMs = double(t.nsecsElapsed()) / 1e6;
    std::printf("load all machine statuses (%d rows):      %7.2f ms\n", AllMachinesStatus().Count(),
                statusMs);
    std::printf("load the area of %zu machines:             %7.2f ms\n", area.FChildren.size(), areaMs);
    t.restart();
    area.Reload();
    std::printf("refresh (statuses and area):               %7.2f ms\n", double(t.nsecsElapsed()) / 1e6);
    std::printf("paint the loaded area, 1200 x 800:         %7.2f ms per painting\n",
                paintMs(area, 1200, 800, 20));
    delete fmDM;
    fmDM = nullptr;
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        benchPainting();
        benchLoading();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    FreeAllMachinesStatus();
    return 0;
}
