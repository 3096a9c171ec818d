/*
 * Loads the test plant's layout tree, areas and machine statuses through TLayoutStore from a
 * fixture database and compares them with written-out tables. A TArea is built over a shared table
 * of statuses, filled by LoadArea, and then asked for its children, number lists, status text or
 * painted map. The plant held in memory is asked the same questions, and both answers are turned
 * into text and compared. The slots share one database and one set of loaded statuses, so a slot
 * that changes rows puts them back before it checks its result.
 */
#include "store/layout_store.h"

#include "config/app_cfg.h"
#include "db/DM.h"
#include "db/db_errors.h"
#include "db/trans_query.h"
#include "plant/factory_layout.h"
#include "plant/machine_latest_status.h"
#include "support/app_fixture.h"
#include "support/memory_layout_store.h"
#include "support/memory_stores.h"
#include "support/tcp_proxy.h"
#include "widgets/area_map.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>

namespace {

// The colour subAreaBox expects two pixels inside the lower right corner of a painted sub-area.
const QColor BoxGrey(102, 102, 102);

QColor pixel(const QImage& img, int x, int y) {
    return img.pixelColor(x, y);
}

// Top comes before Left here, the order of the "rect" texts in load_data; statusText below puts
// left before top.
QString rectText(const TLayoutRect& r) {
    return QStringLiteral("%1 %2 %3 %4").arg(r.Top).arg(r.Left).arg(r.Width).arg(r.Height);
}

// An area as loaded, with its children one level deep, as text to compare.
QString areaText(const TArea& a) {
    // Each arg call fills the lowest markers still open, so the calls must stay in the order of
    // the numbers; the call with three strings fills %2, %3 and %4 in one pass.
    QStringList lines{QStringLiteral("%1 %2 %3 [%4] %5 machines:%6 sensors:%7")
                          .arg(a.FNodeID)
                          .arg(a.FTitle, a.FLocation, rectText(a.FRect))
                          .arg(int(a.FMachineLevel))
                          .arg(a.FMachineNums.join(','), a.FSensorMachineNums.join(','))};
    for (const auto& c : a.FChildren) {
        // Children are TMachineArea objects only at machine level. A sub-area, or a machine
        // without a status, shows "-", so the text also tells the two kinds of area apart.
        const auto* m = dynamic_cast<const TMachineArea*>(c.get());
        lines << QStringLiteral("  %1 %2 %3 [%4] status:%5")
                     .arg(c->FNodeID)
                     .arg(c->FTitle, c->FLocation, rectText(c->FRect))
                     .arg(m && m->FStatus ? m->FStatus->MachineNum : QStringLiteral("-"));
    }
    return lines.join('\n');
}

// A status row as text; readings to the tenth, a missing one as "nan".
QString statusText(const TMStatus& s) {
    // NaN never equals itself, so a missing reading is turned into a word before it is compared;
    // other values get three decimals, 28 becoming "28.000".
    const auto v = [](double x) {
        return std::isnan(x) ? QStringLiteral("nan") : QString::number(x, 'f', 3);
    };
    return QStringLiteral("%1 %2 %3 %4 [%5 %6 %7 %8] comm:%9 sensor:%10 %11 %12 %13 alerts:%14 %15 %16")
        .arg(s.MachineNum, s.MachineClass, s.MachinePosition, s.MachineLocation)
        .arg(s.LayoutLeft)
        .arg(s.LayoutTop)
        .arg(s.LayoutWidth)
        .arg(s.LayoutHeight)
        .arg(int(s.CommFailure))
        .arg(int(s.HasSensor))
        .arg(v(s.Temperature), v(s.RH), v(s.AbsH))
        .arg(s.AlertT)
        .arg(s.AlertRH)
        .arg(s.AlertAbsH);
}

} // namespace

// QTest runs the slots in the order they are declared, with init() before each of them and before
// each row of a _data table. F, with its database, connection and loaded statuses, lives through
// the whole run, so whatever a slot leaves behind reaches the next one.
class tst_layout_store : public QObject {
    Q_OBJECT
    AppFixture F;

    // The program's connection through a proxy on the port, or (0) to the server itself again.
    bool connectThrough(uint16_t port) {
        // The configuration is written first, then GlobalConfig is replaced by a new object that
        // picks it up, and only then is the connection made again. Pointers into the old
        // GlobalConfig are dead after this call.
        F.Server.WriteGlobalConfig(GetFamilyConfigDir(), F.Database, F.Server.Password, port);
        delete GlobalConfig;
        GlobalConfig = new TGlobalConfig();
        return F.DM->ConnectAppDB(true);
    }

private slots:
    void initTestCase() { QVERIFY2(F.SetUp(QStringLiteral("merolan_t_layout")), qPrintable(F.Error)); }
    void cleanupTestCase() { F.TearDown(); }
    // Reads the statuses afresh for each slot and data row. reloadReadsNewStatuses, for one,
    // leaves A1-05 in memory without its failure although the table has it again.
    void init() { F.LoadStatuses(); }

    void layoutTree() {
        TFacoriesLayout layout;
        TLayoutStore(F.DM->AppDB.get()).EnsureRoot(layout);
        QCOMPARE(layout.RootID(), 1);
        QCOMPARE(layout.GetTreeName(), QStringLiteral("生产布局"));
        QCOMPARE(layout.GetRootTitle(), QStringLiteral("Veyra生产布局"));
    }

    // The number lists are compared in order. The expected lists put the two Reflow machines A1-04
    // and A1-05 first and the 贴片机 after them, each group by number. The sensor lists leave out the
    // machines without a sensor: eight machines at 车间A, but six in its sensor list.
    void load_data() {
        QTest::addColumn<int>("node");
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("machineLevel");
        QTest::addColumn<QStringList>("children");
        QTest::addColumn<QStringList>("machineNums");
        QTest::addColumn<QStringList>("sensorNums");
        QTest::addColumn<QString>("rect");
        // Machines standing at an area with sub-areas (A-99 at 车间A) are counted, not shown.
        QTest::newRow("area with sub-areas")
            << 2 << "车间A" << false << QStringList{"线1", "线10"}
            << QStringList{"A1-04", "A1-05", "A-99", "A1-01", "A1-02", "A1-03", "A10-01", "A10-02"}
            << QStringList{"A1-05", "A1-01", "A1-02", "A1-03", "A10-01", "A10-02"} << "10 10 200 100";
        // 线10 starts with the characters of 线1 but is another area.
        QTest::newRow("machine level")
            << 3 << "车间A.线1" << true << QStringList{"A1-04", "A1-05", "A1-01", "A1-02", "A1-03"}
            << QStringList{"A1-04", "A1-05", "A1-01", "A1-02", "A1-03"}
            << QStringList{"A1-05", "A1-01", "A1-02", "A1-03"} << "10 10 180 30";
        QTest::newRow("sibling with longer title")
            << 4 << "车间A.线10" << true << QStringList{"A10-01", "A10-02"} << QStringList{"A10-01", "A10-02"}
            << QStringList{"A10-01", "A10-02"} << "50 10 180 40";
        // An area with neither sub-areas nor machines counts as machine level, so the flag alone
        // does not promise children.
        QTest::newRow("empty area") << 6 << "空区" << true << QStringList{} << QStringList{} << QStringList{}
                                    << "120 10 100 80";
        QTest::newRow("no rectangle")
            << 7 << "未规划" << true << QStringList{} << QStringList{} << QStringList{} << "0 0 0 0";
        // An unknown id raises nothing: the area keeps the id it was asked for, with an empty
        // location, no children and a zero rectangle.
        QTest::newRow("missing node")
            << 999 << "" << true << QStringList{} << QStringList{} << QStringList{} << "0 0 0 0";
    }
    void load() {
        QFETCH(int, node);
        QFETCH(QString, location);
        QFETCH(bool, machineLevel);
        QFETCH(QStringList, children);
        QFETCH(QStringList, machineNums);
        QFETCH(QStringList, sensorNums);
        QFETCH(QString, rect);
        // The area is tied to the context's statuses, the table init() has just loaded, so its
        // machines can be compared with F.Statuses by identity.
        TArea area(&F.Context().AllMachinesStatus());
        TLayoutStore(F.DM->AppDB.get()).LoadArea(area, node);
        QCOMPARE(area.FNodeID, node);
        QCOMPARE(area.FLocation, location);
        QCOMPARE(area.FMachineLevel, machineLevel);
        QStringList titles;
        for (const auto& c : area.FChildren) {
            titles << c->FTitle;
            // The back pointer must be the address of this very area, so an area with loaded
            // children cannot be copied or moved without setting it again.
            QCOMPARE(c->FParent, &area);
            QCOMPARE(dynamic_cast<TMachineArea*>(c.get()) != nullptr, machineLevel);
            // A machine carries the location of the area it stands in, while a sub-area adds its
            // own title: 线1 below 车间A has 车间A.线1.
            QCOMPARE(c->FLocation, machineLevel ? location : location + QLatin1Char('.') + c->FTitle);
            // The static_cast relies on the dynamic_cast comparison above, which leaves the slot
            // on a mismatch. The pointers are compared, so a copy of the status with equal values
            // would fail.
            if (machineLevel)
                QCOMPARE(static_cast<TMachineArea*>(c.get())->FStatus, F.Statuses->FindByNum(c->FTitle));
        }
        QCOMPARE(titles, children);
        QCOMPARE(area.FMachineNums, machineNums);
        QCOMPARE(area.FSensorMachineNums, sensorNums);
        QCOMPARE(QStringLiteral("%1 %2 %3 %4")
                     .arg(area.FRect.Top)
                     .arg(area.FRect.Left)
                     .arg(area.FRect.Width)
                     .arg(area.FRect.Height),
                 rect);
    }

    // Sub-areas are loaded one level deep, with their rectangles relative to the parent.
    void subAreaRectangles() {
        TArea area(&F.Context().AllMachinesStatus());
        TLayoutStore(F.DM->AppDB.get()).LoadArea(area, 2);
        // The second child of node 2 is 线10, following the order that load checks for the same
        // node.
        const TArea* line10 = area.FChildren[1].get();
        QCOMPARE(line10->FNodeID, 4);
        QCOMPARE(line10->FRect.Top, 50.0);
        QCOMPARE(line10->FRect.Left, 10.0);
        QCOMPARE(line10->FRect.Width, 180.0);
        QCOMPARE(line10->FRect.Height, 40.0);
        // Node 4 has two machines when it is loaded itself; as a child of node 2 it comes without
        // them.
        QVERIFY(line10->FChildren.empty());
        QVERIFY(line10->FMachineNums.isEmpty());
    }

    // An area title holding LIKE wildcards or the escape character selects
    // only its own machines.
    void locationMatchesLiterally_data() {
        // Each title would go wrong in a LIKE pattern if it were not escaped: 线_ would also match
        // 线1 and so select OTHER, and 线% would match both 线1 and 线10 and select OTHER2 as well.
        QTest::addColumn<QString>("title");
        QTest::newRow("underscore") << "线_";
        QTest::newRow("percent") << "线%";
        QTest::newRow("escape character") << "线!";
        QTest::newRow("backslash") << "线\\";
    }
    void locationMatchesLiterally() {
        QFETCH(QString, title);
        TSQLQueryEx q(&F.Obs());
        q.SetSQL(QStringLiteral(
            "insert into sys_trees(node_id, tree_name, parent_id, ord, node_level, node_title) "
            "values (60, '生产布局', 2, 9, 2, :title)"));
        q.ParamByName(QStringLiteral("title")).SetAsString(title);
        q.Execute();
        // OWN stands at the area itself and OWN-SUB at a place below it, and both belong to the
        // area. The other two stand below 线1 and 线10, where only a wildcard would reach them.
        q.SetSQL(QStringLiteral("insert into machines(machine_num, machine_location) values ('OWN', :own), "
                                "('OWN-SUB', :sub), ('OTHER', '车间A.线1.子'), ('OTHER2', '车间A.线10.子')"));
        q.ParamByName(QStringLiteral("own")).SetAsString(QStringLiteral("车间A.") + title);
        q.ParamByName(QStringLiteral("sub"))
            .SetAsString(QStringLiteral("车间A.") + title + QStringLiteral(".子"));
        q.Execute();
        q.Free();
        TArea area(&F.Context().AllMachinesStatus());
        TLayoutStore(F.DM->AppDB.get()).LoadArea(area, 60);
        // The rows are removed before the comparisons, because a failing QCOMPARE returns at once
        // and would leave node 60 in the way of the next title's insert.
        F.Exec(QStringLiteral("delete from sys_trees where node_id=60"));
        F.Exec(QStringLiteral(
            "delete from machines where machine_num in ('OWN', 'OWN-SUB', 'OTHER', 'OTHER2')"));
        QCOMPARE(area.FLocation, QStringLiteral("车间A.") + title);
        QCOMPARE(area.FMachineNums, (QStringList{"OWN", "OWN-SUB"}));
    }

    // An area with sub-areas gives a summary of counts, a machine-level area also names the
    // machines. multiLine changes only how a summary separates its counts, by "; " or by line
    // breaks; nodes 4 and 5 pass false and still get lines. In node 2 the two alarms are A1-02 and
    // A10-01, and the sensor failure is A1-03.
    void statusTexts_data() {
        QTest::addColumn<int>("node");
        QTest::addColumn<bool>("multiLine");
        QTest::addColumn<QString>("text");
        QTest::newRow("summary, one line") << 2 << false
                                           << "贴片机：6 台\r\n  温湿度报警：2 台; 传感器故障：1 台\r\n\r\n"
                                              "Reflow：2 台\r\n  通信故障：1 台";
        QTest::newRow("summary, lines") << 2 << true
                                        << "贴片机：6 台\r\n  温湿度报警：2 台\r\n  传感器故障：1 台\r\n\r\n"
                                           "Reflow：2 台\r\n  通信故障：1 台";
        QTest::newRow("detail")
            << 3 << true
            << "贴片机：3 台\r\n　温湿度报警：1 台\r\n　　A1-02 温度↑\r\n　传感器故障：1 台\r\n　　A1-03"
               "\r\n\r\nReflow：2 台\r\n　通信故障：1 台\r\n　　A1-05";
        QTest::newRow("detail, sibling not counted")
            << 4 << false << "贴片机：2 台\r\n　温湿度报警：1 台\r\n　　A10-01 相对湿度↓";
        // Machines are counted, not alerts: B-03 has two alerts on its line, yet with B-01 the
        // count is 2.
        QTest::newRow("detail, several alarms")
            << 5 << false
            << "恒温柜：6 台\r\n　温湿度报警：2 台\r\n　　B-01 绝对湿度↑\r\n　　B-03 温度↓ "
               "相对湿度↑\r\n　传感器故障：1 台"
               "\r\n　　B-04";
        QTest::newRow("no machines") << 6 << true << "";
    }
    void statusTexts() {
        QFETCH(int, node);
        QFETCH(bool, multiLine);
        QFETCH(QString, text);
        TArea area(&F.Context().AllMachinesStatus());
        TLayoutStore(F.DM->AppDB.get()).LoadArea(area, node);
        QString got;
        area.StatusText(got, multiLine);
        QCOMPARE(got, text);
    }

    void reloadReadsNewStatuses() {
        TArea area(&F.Context().AllMachinesStatus());
        TLayoutStore(F.DM->AppDB.get()).LoadArea(area, 3);
        F.Exec(QStringLiteral("update machines set comm_state=0 where machine_num='A1-05'"));
        TLayoutStore(F.DM->AppDB.get()).ReloadArea(area);
        // Put back before the checks, so that a failing one leaves the plant as it was. The text
        // below is still free of the failure, as it is made from the statuses ReloadArea read
        // while the state was 0.
        F.Exec(QStringLiteral("update machines set comm_state=2 where machine_num='A1-05'"));
        QString text;
        area.StatusText(text, true);
        QVERIFY2(!text.contains(QStringLiteral("通信故障")), qPrintable(text));
        QCOMPARE(area.FChildren.size(), size_t(5));
        QCOMPARE(static_cast<TMachineArea*>(area.FChildren[1].get())->FStatus,
                 F.Statuses->FindByNum("A1-05"));
    }

    // The views' tests run over the test plant held in memory: it answers
    // what this store reads from the fixture, node by node and row by row.
    void memoryPlantAnswersAlike_data() {
        QTest::addColumn<int>("node");
        // The root, each kind of area and an id that does not exist, so both stores must also
        // agree on what they give for a missing node.
        for (int node : {1, 2, 3, 4, 5, 6, 7, 999})
            QTest::addRow("node %d", node) << node;
    }
    void memoryPlantAnswersAlike() {
        QFETCH(int, node);
        TMemoryLayoutStore memory;
        memory.LoadTestPlant();
        // The area from memory gets a status table of its own. Over the context's table it would
        // show statuses read from the server, and the comparison would prove nothing about the
        // memory store.
        TAllMachinesStatus memoryStatuses;
        TLayoutStore server(F.DM->AppDB.get());

        TFacoriesLayout a, b;
        QStringList fromServer, fromMemory;
        for (const TSysTreeNode& n : server.ReadNodes(a))
            fromServer
                << QStringLiteral("%1 %2 %3 %4").arg(n.NodeID).arg(n.ParentID).arg(n.Title).arg(n.NodeType);
        for (const TSysTreeNode& n : memory.ReadNodes(b))
            fromMemory
                << QStringLiteral("%1 %2 %3 %4").arg(n.NodeID).arg(n.ParentID).arg(n.Title).arg(n.NodeType);
        // The lists are not sorted, so the order of the nodes has to agree as well as their
        // content.
        QCOMPARE(fromMemory, fromServer);
        QCOMPARE(b.RootID(), a.RootID());

        TArea fromDb(&F.Context().AllMachinesStatus()), held(&memoryStatuses);
        server.LoadArea(fromDb, node);
        memory.LoadArea(held, node);
        QCOMPARE(areaText(held), areaText(fromDb));
    }
    void memoryPlantStatusesAlike_data() {
        QTest::addColumn<bool>("fromThresholds");
        QTest::newRow("alert codes held") << false;
        QTest::newRow("alert codes from the thresholds") << true;
    }
    void memoryPlantStatusesAlike() {
        QFETCH(bool, fromThresholds);
        TMemoryLayoutStore memory;
        memory.LoadTestPlant();
        TMemoryThresholdsStore thresholds;
        thresholds.Machines = TMemoryLayoutStore::TestPlantThresholds();
        if (fromThresholds) {
            memory.Thresholds = &thresholds;
            // The 7 is a marker: if the held codes were used in place of those worked out from the
            // thresholds, it would show up in the compared text.
            for (TMStatus& m : memory.Machines)
                m.AlertT = m.AlertRH = m.AlertAbsH = 7; // not read
        }
        // Sorting takes the order of the rows out of the comparison; only the set of statuses and
        // their values must agree.
        const auto rows = [](std::vector<std::shared_ptr<TMStatus>> statuses) {
            QStringList out;
            for (const auto& s : statuses)
                out << statusText(*s);
            out.sort();
            return out;
        };
        QCOMPARE(rows(memory.ReadLatestStatuses()),
                 rows(TLayoutStore(F.DM->AppDB.get()).ReadLatestStatuses()));
    }

    // A reload (the status view's refresh) reads every machine's status
    // first, then the area again.
    void reloadReadsStatusesFirst() {
        TArea area(&F.Context().AllMachinesStatus());
        TLayoutStore store(F.DM->AppDB.get());
        store.LoadArea(area, 3);
        QStringList statements;
        const auto oldLog = F.DM->AppDB->OnLog;
        F.DM->AppDB->OnLog = [&statements](const QString& kind, const QString& msg) {
            if (kind == QStringLiteral("Execute") && msg.startsWith(QStringLiteral("select")))
                statements << msg;
        };
        store.ReloadArea(area);
        // The handler holds a reference to the local list, so the old one is put back before the
        // first check that could leave the slot.
        F.DM->AppDB->OnLog = oldLog;
        // Also guards the access to statements[1] below.
        QVERIFY(statements.size() > 1);
        QCOMPARE(statements[0], QStringLiteral("select * from vwMachineLatestStatus"));
        QVERIFY2(statements[1].contains(QStringLiteral("from sys_trees")), qPrintable(statements.join('\n')));
    }

    // A reload cut by a lost link that cannot be made again raises the
    // connection's error and changes nothing: the statuses of the last
    // good load stay, the very objects the map's machines hold, and the
    // area keeps its machines. With the link back, the next reload reads.
    void lostLinkKeepsLastStatuses() {
        TcpProxy proxy(F.Server.Port);
        QVERIFY(connectThrough(proxy.Port()));
        TLayoutStore store(F.DM->AppDB.get());
        // Loaded again so that the objects remembered below were read through the proxy's
        // connection.
        F.LoadStatuses();
        TArea area(&F.Context().AllMachinesStatus());
        store.LoadArea(area, 3);
        const int count = F.Statuses->Count();
        const std::shared_ptr<TMStatus> a101 = F.Statuses->FindByNum(QStringLiteral("A1-01"));

        // Refusing comes before cutting; the other way round, the reload could connect again in
        // between and succeed.
        proxy.SetRefuse(true);
        proxy.CutAll();
        bool raised = false;
        try {
            store.ReloadArea(area);
        } catch (const ESQLDatabaseError& e) {
            raised = true;
            // The error must come from the attempt to connect again, not from the statement that
            // met the cut link.
            QVERIFY(e.InConnect);
            QVERIFY2(e.Message().startsWith(ConnectionLostText()), qPrintable(e.Message()));
        }
        QVERIFY(raised);
        QCOMPARE(F.Statuses->Count(), count);
        QCOMPARE(F.Statuses->FindByNum(QStringLiteral("A1-01")), a101);
        QCOMPARE(area.FChildren.size(), size_t(5));
        // Index 2 is A1-01, after A1-04 and A1-05 in the order load checks.
        QCOMPARE(static_cast<TMachineArea*>(area.FChildren[2].get())->FStatus, a101);

        proxy.SetRefuse(false);
        store.ReloadArea(area);
        // A different object under the same number shows that the statuses were read anew. a101
        // still holds the old one, so its address cannot have been used again.
        QVERIFY(F.Statuses->FindByNum(QStringLiteral("A1-01")) != a101);
        QCOMPARE(area.FChildren.size(), size_t(5));
        // The proxy ends with this slot, so the program's connection has to go back to the server
        // itself first.
        QVERIFY(connectThrough(0));
    }

    // Edges belong to the child; where children overlap the earlier one wins.
    void subAreaBox() {
        TArea area(&F.Context().AllMachinesStatus());
        TLayoutStore(F.DM->AppDB.get()).LoadArea(area, 2); // 车间A: 线1 with an alarm, 线10 with an alarm
        const QImage img = [&] {
            QImage i(810, 410, QImage::Format_RGB32);
            i.fill(Qt::black);
            QPainter p(&i);
            TAreaMapPainter::PaintMap(&p, area, QRect(QPoint(5, 5), QPoint(805, 405)));
            return i;
        }();
        const TScreenRect r = area.FChildren[0]->FScreenRect; // 线1
        // Right and Bottom are taken as just past the box, as in the loops below, so this point
        // lies inside its corner.
        QCOMPARE(pixel(img, r.Right - 2, r.Bottom - 2), BoxGrey);
        int red = 0, blue = 0;
        for (int x = r.Left; x < r.Right; ++x) {
            // Only the top edge is counted. Some blue but less than the full width means the line
            // has gaps; a solid line would reach Right - Left and no line would give 0.
            blue += pixel(img, x, r.Top) == QColor(166, 202, 240);
            // A range of reds is accepted instead of one colour, so blended edge pixels of the
            // letters count too.
            for (int y = r.Top; y < r.Bottom; ++y)
                red += pixel(img, x, y).red() > 200 && pixel(img, x, y).green() < 60;
        }
        QVERIFY2(blue > 0 && blue < r.Right - r.Left, "dotted outline");
        QVERIFY2(red > 10, "alarm lines in red");
    }
    // The view's rows as they are in the fixture.
    void loadFromView_data() {
        // AbsH shows only whether there is a value, as "-" or "nan". A10-02, which lacks RH but
        // has a temperature, is no sensor failure; A1-03 and B-04 have a sensor and neither
        // reading, and are. A1-04 has no sensor, so its missing readings are no failure.
        QTest::addColumn<QString>("num");
        QTest::addColumn<QString>("expected"); // comm sensor T RH AbsH alerts alarm sensorFailure
        QTest::newRow("normal") << "A1-01"
                                << "0 1 28.0 65.0 - 0 0 0 0 0";
        QTest::newRow("T high") << "A1-02"
                                << "0 1 36.0 62.0 - 1 0 0 1 0";
        QTest::newRow("sensor failure") << "A1-03"
                                        << "0 1 nan nan nan 0 0 0 0 1";
        QTest::newRow("no sensor") << "A1-04"
                                   << "0 0 nan nan nan 0 0 0 0 0";
        QTest::newRow("comm failure") << "A1-05"
                                      << "1 1 28.0 64.0 - 0 0 0 0 0";
        QTest::newRow("RH missing") << "A10-02"
                                    << "0 1 27.0 nan nan 0 0 0 0 0";
        QTest::newRow("AbsH high") << "B-01"
                                   << "0 1 30.0 66.0 - 0 0 1 1 0";
        QTest::newRow("no readings yet") << "B-04"
                                         << "0 1 nan nan nan 0 0 0 0 1";
        QTest::newRow("quote in number") << "B'06"
                                         << "0 1 27.0 63.0 - 0 0 0 0 0";
    }
    void loadFromView() {
        QFETCH(QString, num);
        QFETCH(QString, expected);
        // A table of its own, not yet loaded, since the context's one was filled by init().
        TAllMachinesStatus all;
        QVERIFY(!all.Loaded());
        TArea area(&all);
        TLayoutStore(F.DM->AppDB.get()).LoadArea(area, 3); // the first area read loads the statuses
        QVERIFY(all.Loaded());
        TMStatus* s = all.FindByNum(num).get();
        // Loading node 3 brings in the whole plant: eight machines under 车间A and six under node 5
        // make 14. That is why B-01 can be looked up here.
        QCOMPARE(all.Count(), 14);
        QVERIFY(s);
        const auto v = [](double x) {
            return std::isnan(x) ? QStringLiteral("nan") : QString::number(x, 'f', 1);
        };
        const QString got =
            QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10")
                .arg(int(s->CommFailure))
                .arg(int(s->HasSensor))
                .arg(v(s->Temperature), v(s->RH), std::isnan(s->AbsH) ? QStringLiteral("nan") : "-")
                .arg(s->AlertT)
                .arg(s->AlertRH)
                .arg(s->AlertAbsH)
                .arg(int(s->IsAlarm()))
                .arg(int(s->IsSensorFailure()));
        QCOMPARE(got, expected);
        // The lookup keeps case; the numbers in the table all hold a capital letter, so the
        // lower-case form must find nothing.
        QVERIFY(!all.FindByNum(num.toLower()));
    }
};

QTEST_MAIN(tst_layout_store)
#include "tst_layout_store.moc"
