/*
 * Checks the areas of the plant layout from loading to painting. One group of tests loads areas by
 * node id from the fixture's database and compares their children, machine lists and status texts.
 * The other builds an area by hand, paints it into an image and compares single pixels or whole
 * images. Both depend on the program-wide status list: init() loads it before each test, and most
 * painting tests then put their own list in its place. Machines hold plain pointers into that
 * list, so it has to be filled before they are linked to it.
 */
#include "plant/factory_layout.h"

#include "db/DM.h"
#include "db/trans_query.h"
#include "plant/machine_latest_status.h"
#include "support/app_fixture.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <limits>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Compared for equality, so they suit only solid fills and lines. Lettering may be blended at its
// edges, so the tests that count it use colour ranges instead.
const QColor Red(255, 0, 0), Lime(0, 255, 0), Green(0, 128, 0), Aqua(0, 255, 255), Grey(128, 128, 128),
    Yellow(255, 255, 0), BoxGrey(102, 102, 102);

QColor pixel(const QImage& img, int x, int y) {
    return img.pixelColor(x, y);
}

// A machine-level area with machines placed as given, statuses held by the
// program's status list (so nothing is read from the database).
struct MapFixture {
    TArea Root;
    explicit MapFixture(double w, double h) {
        Root.FTitle = QStringLiteral("测试区");
        Root.FLocation = QStringLiteral("测试区");
        Root.FRect = {0, 0, w, h};
        Root.FMachineLevel = true;
    }
    // Only the number is read from the status passed in; the pointer kept is the one the status
    // list gives for that number. The list must therefore be assigned before a machine is added
    // with a status.
    TMachineArea* Add(const QString& num, TLayoutRect r, TMStatus* status) {
        auto m = std::make_unique<TMachineArea>();
        m->FParent = &Root;
        m->FNodeID = -1;
        m->FTitle = num;
        m->FLocation = Root.FLocation;
        m->FRect = r;
        m->FStatus = status ? AllMachinesStatus().FindByNum(status->MachineNum) : nullptr;
        // Taken before the move empties m. Root owns the machine from then on, so the pointer
        // lasts as long as the child stays in Root.
        TMachineArea* raw = m.get();
        Root.FChildren.push_back(std::move(m));
        return raw;
    }
    // Only the viewport part of a w x h map, as a scrolled view paints it.
    QImage PaintViewport(int w, int h, const QRect& viewport) {
        QImage img(viewport.size(), QImage::Format_RGB32);
        img.fill(Qt::black);
        QPainter p(&img);
        // Moves the map so that the viewport's corner lands on image pixel (0, 0). The clip is set
        // afterwards and so is given in map coordinates, like the target rectangle, which has to
        // be the same as in Paint() for both to use one scale.
        p.translate(-viewport.topLeft());
        p.setClipRect(viewport);
        Root.PaintMap(&p, QRect(QPoint(5, 5), QPoint(w - 5, h - 5)));
        return img;
    }
    QImage Paint(int w, int h) {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::black);
        QPainter p(&img);
        // A QRect made from two points includes both: for a height of 200 it runs from 5 to 195
        // and its height() is 191. The expected scales rest on the distance between the edges,
        // 190.
        Root.PaintMap(&p, QRect(QPoint(5, 5), QPoint(w - 5, h - 5)));
        return img;
    }
};

// The alarm is given as a code and is not worked out from the temperature, so T and alertT can be
// chosen independently.
std::unique_ptr<TMStatus> status(const QString& num, bool sensor, double T, double RH, int alertT,
                                 bool comm) {
    auto s = std::make_unique<TMStatus>();
    s->MachineNum = num;
    s->MachineClass = QStringLiteral("c");
    s->MachineLocation = QStringLiteral("测试区");
    s->HasSensor = sensor;
    s->Temperature = T;
    s->RH = RH;
    s->AlertT = alertT;
    s->CommFailure = comm;
    return s;
}

} // namespace

class tst_factory_layout : public QObject {
    Q_OBJECT
    AppFixture F;

private slots:
    void initTestCase() { QVERIFY2(F.SetUp(QStringLiteral("merolan_t_layout")), qPrintable(F.Error)); }
    void cleanupTestCase() { F.TearDown(); }
    // Qt Test runs this before each test function and each data row, so lists assigned by a
    // painting test, or statuses read while a row was changed, do not reach the next test.
    void init() { AllMachinesStatus().Load(); }

    void layoutTree() {
        TFacoriesLayout layout(fmDM->AppDB.get());
        QCOMPARE(layout.RootID(), 1);
        QCOMPARE(layout.GetTreeName(), QStringLiteral("生产布局"));
        QCOMPARE(layout.GetRootTitle(), QStringLiteral("Veyra生产布局"));
    }

    void load_data() {
        QTest::addColumn<int>("node");
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("machineLevel");
        QTest::addColumn<QStringList>("children");
        // Compared in order, and that is not plain number order: A1-04 and A1-05 come before
        // A1-01. The sensor list keeps the same order and leaves out A1-04 and A-99.
        QTest::addColumn<QStringList>("machineNums");
        QTest::addColumn<QStringList>("sensorNums");
        // Top, left, width and height, the same order as in the TLayoutRect values further down:
        // "10 10 180 30" is 180 wide and 30 high.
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
        // Machine level means having no sub-areas; an area without machines is at machine level
        // too.
        QTest::newRow("empty area") << 6 << "空区" << true << QStringList{} << QStringList{} << QStringList{}
                                    << "120 10 100 80";
        QTest::newRow("no rectangle")
            << 7 << "未规划" << true << QStringList{} << QStringList{} << QStringList{} << "0 0 0 0";
        // An unknown node is no error: the area keeps the id it was asked for and is otherwise
        // empty.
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
        TArea area;
        area.Load(node);
        QCOMPARE(area.FNodeID, node);
        QCOMPARE(area.FLocation, location);
        QCOMPARE(area.FMachineLevel, machineLevel);
        QStringList titles;
        for (const auto& c : area.FChildren) {
            titles << c->FTitle;
            // Children point back at the area object itself, so it must not be moved while they
            // are in use.
            QCOMPARE(c->FParent, &area);
            // Also guards the static_cast below: a failed QCOMPARE leaves the function, so the
            // cast is reached only for children that are TMachineArea.
            QCOMPARE(dynamic_cast<TMachineArea*>(c.get()) != nullptr, machineLevel);
            // A machine shares the location of its area, while a sub-area adds a dot and its own
            // title.
            QCOMPARE(c->FLocation, machineLevel ? location : location + QLatin1Char('.') + c->FTitle);
            if (machineLevel)
                QCOMPARE(static_cast<TMachineArea*>(c.get())->FStatus,
                         AllMachinesStatus().FindByNum(c->FTitle));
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
        TArea area;
        area.Load(2);
        const TArea* line10 = area.FChildren[1].get();
        QCOMPARE(line10->FNodeID, 4);
        QCOMPARE(line10->FRect.Top, 50.0);
        QCOMPARE(line10->FRect.Left, 10.0);
        QCOMPARE(line10->FRect.Width, 180.0);
        QCOMPARE(line10->FRect.Height, 40.0);
        // Node 4 has two machines when it is loaded itself, see load_data(). As a child it stays
        // empty, and its machines are counted in the parent's lists only.
        QVERIFY(line10->FChildren.empty());
        QVERIFY(line10->FMachineNums.isEmpty());
    }

    // An area title holding LIKE wildcards or the escape character selects
    // only its own machines.
    void locationMatchesLiterally_data() {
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
        // OTHER and OTHER2 are the traps. With the wildcard left active, 线_ followed by a dot also
        // fits 车间A.线1.子, and 线% fits 车间A.线10.子 as well.
        q.SetSQL(QStringLiteral("insert into machines(machine_num, machine_location) values ('OWN', :own), "
                                "('OWN-SUB', :sub), ('OTHER', '车间A.线1.子'), ('OTHER2', '车间A.线10.子')"));
        q.ParamByName(QStringLiteral("own")).SetAsString(QStringLiteral("车间A.") + title);
        q.ParamByName(QStringLiteral("sub"))
            .SetAsString(QStringLiteral("车间A.") + title + QStringLiteral(".子"));
        q.Execute();
        q.Free();
        TArea area;
        area.Load(60);
        // The rows are removed before anything is compared, because a failed QCOMPARE returns at
        // once and would leave node 60 and the machine numbers in the way of the next data row.
        F.Exec(QStringLiteral("delete from sys_trees where node_id=60"));
        F.Exec(QStringLiteral(
            "delete from machines where machine_num in ('OWN', 'OWN-SUB', 'OTHER', 'OTHER2')"));
        QCOMPARE(area.FLocation, QStringLiteral("车间A.") + title);
        QCOMPARE(area.FMachineNums, (QStringList{"OWN", "OWN-SUB"}));
    }

    void statusTexts_data() {
        QTest::addColumn<int>("node");
        QTest::addColumn<bool>("multiLine");
        QTest::addColumn<QString>("text");
        // The summary adds up the sub-areas: its two alarms are A1-02 in 线1 and A10-01 in 线10,
        // listed in the detail rows below. Without multiLine the faults of one class share a line,
        // separated by semicolons.
        QTest::newRow("summary, one line") << 2 << false
                                           << "贴片机：6 台\r\n  温湿度报警：2 台; 传感器故障：1 台\r\n\r\n"
                                              "Reflow：2 台\r\n  通信故障：1 台";
        QTest::newRow("summary, lines") << 2 << true
                                        << "贴片机：6 台\r\n  温湿度报警：2 台\r\n  传感器故障：1 台\r\n\r\n"
                                           "Reflow：2 台\r\n  通信故障：1 台";
        // The machine level decides on the detail form, not multiLine: this row passes true and
        // the next two false, yet all list one item per line. Detail lines are indented with
        // full-width spaces, summary lines with ordinary ones.
        QTest::newRow("detail")
            << 3 << true
            << "贴片机：3 台\r\n　温湿度报警：1 台\r\n　　A1-02 温度↑\r\n　传感器故障：1 台\r\n　　A1-03"
               "\r\n\r\nReflow：2 台\r\n　通信故障：1 台\r\n　　A1-05";
        QTest::newRow("detail, sibling not counted")
            << 4 << false << "贴片机：2 台\r\n　温湿度报警：1 台\r\n　　A10-01 相对湿度↓";
        // The count is of machines, not of alarms: B-03 has two alarms, and together with B-01
        // that makes 2.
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
        TArea area;
        area.Load(node);
        QString got;
        area.StatusText(got, multiLine);
        QCOMPARE(got, text);
    }

    void reloadReadsNewStatuses() {
        TArea area;
        area.Load(3);
        F.Exec(QStringLiteral("update machines set comm_state=0 where machine_num='A1-05'"));
        area.Reload();
        // Put back before any check can leave the function. The text below must therefore come
        // from what Reload() read, not from the table as it is now.
        F.Exec(QStringLiteral("update machines set comm_state=2 where machine_num='A1-05'"));
        QString text;
        area.StatusText(text, true);
        QVERIFY2(!text.contains(QStringLiteral("通信故障")), qPrintable(text));
        // Reload() replaces the children; adding to the old ones would give 10.
        QCOMPARE(area.FChildren.size(), size_t(5));
        // The status pointers must be those of the list as it stands after the reload. A1-05 is
        // the second child, in the order given in load_data().
        QCOMPARE(static_cast<TMachineArea*>(area.FChildren[1].get())->FStatus,
                 AllMachinesStatus().FindByNum("A1-05"));
    }

    // Edges belong to the child; where children overlap the earlier one wins.
    void findChildAt_data() {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QString>("hit");
        QTest::newRow("inside first") << QPoint(20, 20) << "a";
        QTest::newRow("left-top corner") << QPoint(10, 10) << "a";
        QTest::newRow("right-bottom corner") << QPoint(50, 50) << "a";
        // Lies in both a, which ends at 50, and b, which starts at 40; a comes first in FChildren.
        QTest::newRow("overlap") << QPoint(45, 45) << "a";
        QTest::newRow("second only") << QPoint(70, 70) << "b";
        QTest::newRow("second's right edge") << QPoint(80, 60) << "b";
        QTest::newRow("past the edge") << QPoint(81, 60) << "";
        QTest::newRow("above") << QPoint(20, 9) << "";
        // TScreenRect is left, top, right, bottom, so c runs from 120 back to 100 and from 60 up
        // to 20. The hit test has to put the edges in order first, or no point would ever be
        // inside.
        QTest::newRow("inverted rectangle") << QPoint(110, 30) << "c";
        QTest::newRow("inverted, on its edge") << QPoint(120, 60) << "c";
    }
    void findChildAt() {
        QFETCH(QPoint, point);
        QFETCH(QString, hit);
        TArea root;
        for (auto [name, r] :
             {std::pair{"a", TScreenRect{10, 10, 50, 50}}, std::pair{"b", TScreenRect{40, 40, 80, 80}},
              std::pair{"c", TScreenRect{120, 60, 100, 20}}}) {
            auto c = std::make_unique<TArea>();
            c->FTitle = QLatin1String(name);
            c->FScreenRect = r;
            root.FChildren.push_back(std::move(c));
        }
        const TArea* found = root.FindChildAt(point);
        QCOMPARE(found ? found->FTitle : QString(), hit);
    }

    // A square area in a target twice as wide as high: a centred square as high as the target.
    void squareCentredInWideTarget() {
        MapFixture map(100, 100);
        const QImage img = map.Paint(400, 200);
        // The target is 390 by 190 between its edges, so the scale is the smaller of 3.9 and 1.9.
        // The square is then 190 wide and its left edge is 5 + (390 - 190) / 2 = 105.
        QCOMPARE(map.Root.FScale, 1.9);
        QCOMPARE(map.Root.FScreenRect.Left, 105);
        QCOMPARE(map.Root.FScreenRect.Top, 5);
        QCOMPARE(map.Root.FScreenRect.Right, 295);
        QCOMPARE(map.Root.FScreenRect.Bottom, 195);
        QCOMPARE(pixel(img, 105, 100), Yellow);
        // The right and bottom edges are exclusive: with Right at 295 the outline lies on 294, and
        // 295 stays black.
        QCOMPARE(pixel(img, 294, 100), Yellow);
        QCOMPARE(pixel(img, 200, 5), Yellow);
        QCOMPARE(pixel(img, 200, 194), Yellow);
        QCOMPARE(pixel(img, 104, 100), QColor(Qt::black));
        QCOMPARE(pixel(img, 295, 100), QColor(Qt::black));
    }

    // With a width of 0 there is no scale to work out, so the area must leave the image untouched,
    // its outline included.
    void noRectangleNoPainting() {
        MapFixture map(0, 100);
        const QImage img = map.Paint(200, 200);
        for (int x = 0; x < 200; x += 7)
            for (int y = 0; y < 200; y += 7)
                QCOMPARE(pixel(img, x, y), QColor(Qt::black));
    }

    // The machine symbols: alarm fill, status dot, sensor box with tick or cross.
    // A zoomed map painted through a viewport skips what lies outside it,
    // yet every pixel inside equals the whole painting, numbers that run
    // in from a symbol outside the viewport included.
    void viewportPaintsSamePixels_data() {
        QTest::addColumn<QRect>("viewport");
        QTest::newRow("top left") << QRect(0, 0, 300, 200);
        QTest::newRow("middle") << QRect(350, 180, 400, 300);
        QTest::newRow("cuts numbers") << QRect(260, 60, 90, 500);
        QTest::newRow("bottom right") << QRect(1000, 600, 200, 200);
        QTest::newRow("outside") << QRect(2000, 2000, 50, 50);
    }
    void viewportPaintsSamePixels() {
        QFETCH(QRect, viewport);
        std::vector<std::unique_ptr<TMStatus>> list;
        MapFixture map(300, 200);
        for (int i = 0; i < 24; ++i) {
            const QString num = QStringLiteral("VP-%1").arg(i, 2, 10, QLatin1Char('0'));
            // The periods 3, 4 and 5 differ so that sensor, alarm and communication failure meet
            // in many combinations.
            list.push_back(status(num, i % 3 != 0, 20.0 + i, 65, i % 4 == 0 ? 1 : 0, i % 5 == 0));
            // Reversed symbols start 40 units further on and so still cover their own cell: i = 1
            // starts at 98 and runs back to 58.
            const double top = 10 + (i / 6) * 45, left = 10 + (i % 6) * 48;
            // Upright ones, reversed ones and long numbers on short symbols.
            if (i % 6 == 5)
                map.Add(num, {top + (i % 2 ? 40 : 0), left, 10, i % 2 ? -40.0 : 40.0}, nullptr);
            else
                map.Add(num, {top, left + (i % 2 ? 40 : 0), i % 2 ? -40.0 : 40.0, 12}, nullptr);
        }
        AllMachinesStatus().Assign(std::move(list));
        // The machines were added without a status because the list was not yet assigned; they are
        // linked here, before either painting.
        for (auto& c : map.Root.FChildren)
            static_cast<TMachineArea*>(c.get())->FStatus = AllMachinesStatus().FindByNum(c->FTitle);
        const QImage whole = map.Paint(1210, 810);
        const QImage part = map.PaintViewport(1210, 810, viewport);
        // Only the part both images show can be compared. The viewports start at or beyond (0, 0),
        // so that part begins at the top left corner of the viewport image.
        const QRect inside = viewport & whole.rect();
        if (inside.isEmpty()) {
            QImage black(viewport.size(), QImage::Format_RGB32);
            black.fill(Qt::black);
            QCOMPARE(part, black);
        } else {
            QCOMPARE(part.copy(QRect(QPoint(0, 0), inside.size())), whole.copy(inside));
        }
    }

    void machineSymbols() {
        std::vector<std::unique_ptr<TMStatus>> list;
        // HOT and OFF differ only in the communication flag, DEAD and BARE only in having a
        // sensor, so each pair isolates the effect of one flag.
        list.push_back(status("HOT", true, 36, 65, 1, false));
        list.push_back(status("DEAD", true, NaN, NaN, 0, false));
        list.push_back(status("BARE", false, NaN, NaN, 0, false));
        list.push_back(status("OFF", true, 36, 65, 1, true));
        // Moving the list leaves its pointers null, so the addresses are collected first; Add()
        // needs them after the move.
        std::vector<TMStatus*> s;
        for (auto& p : list)
            s.push_back(p.get());
        AllMachinesStatus().Assign(std::move(list));

        // 200 x 100 units on a 410 x 210 image: scale 2, origin (5, 5).
        MapFixture map(200, 100);
        map.Add("HOT", {10, 10, 80, 20}, s[0]);          // (25,25)-(185,65)
        map.Add("DEAD", {40, 10, 80, 20}, s[1]);         // (25,85)-(185,125)
        map.Add("BARE", {70, 10, 80, 20}, s[2]);         // (25,145)-(185,185)
        map.Add("OFF", {10, 110, 80, 20}, s[3]);         // (225,25)-(385,65)
        map.Add("NOSTATUS", {40, 110, 80, 20}, nullptr); // (225,85)-(385,125)
        const QImage img = map.Paint(410, 210);
        QCOMPARE(map.Root.FScreenRect.Left, 5);
        QCOMPARE(map.Root.FScreenRect.Right, 405);

        // Alarm: filled red, grey outline; marker square grey at the start, lime dot.
        QCOMPARE(pixel(img, 180, 60), Red);
        QCOMPARE(pixel(img, 184, 45), Grey);
        QCOMPARE(pixel(img, 27, 27), Grey);
        QCOMPARE(pixel(img, 45, 45), Lime);
        // Sensor box around the centre (105, 45), k = 19: green with an aqua tick.
        QCOMPARE(pixel(img, 88, 28), Green);
        // The box runs from 86 to 124 across and from 26 to 64 down. The tick starts on its left
        // edge two thirds of the way down, at y = 26 + 25 = 51 in whole numbers.
        QCOMPARE(pixel(img, 86, 26 + 2 * 38 / 3), Aqua);
        int aqua = 0;
        for (int x = 86; x < 124; ++x)
            for (int y = 26; y < 64; ++y)
                aqua += pixel(img, x, y) == Aqua;
        // More pixels than the box is wide, 38, so a stray mark does not pass for a tick.
        QVERIFY(aqua > 38);

        // Sensor failure: no alarm fill, red box with a black cross.
        QCOMPARE(pixel(img, 180, 120), QColor(Qt::black));
        // The box around (105, 105) starts at (86, 86). (91, 91) lies on one diagonal and (118,
        // 92) on the other, while (91, 95) is beside the cross and shows the fill.
        QCOMPARE(pixel(img, 91, 91), QColor(Qt::black));
        QCOMPARE(pixel(img, 91, 95), Red);
        QCOMPARE(pixel(img, 118, 92), QColor(Qt::black));

        // No sensor: no box.
        QCOMPARE(pixel(img, 180, 165), QColor(Qt::black));
        QVERIFY(pixel(img, 105, 147) != Green && pixel(img, 105, 147) != Red);

        // Communication failure: no alarm fill despite the alert code, red dot.
        QCOMPARE(pixel(img, 380, 60), QColor(Qt::black));
        // The marker is a square as long as the symbol is high, 40 pixels, so the dot's centre is
        // 20 in from the start: 225 + 20 = 245.
        QCOMPARE(pixel(img, 245, 45), Red);

        // No status: outline, marker and lime dot only.
        QCOMPARE(pixel(img, 245, 105), Lime);
        QCOMPARE(pixel(img, 226, 100), Grey);
        // Scans the whole place where a sensor box would be, around the centre (305, 105).
        for (int x = 286; x < 324; ++x)
            for (int y = 86; y < 124; ++y)
                QVERIFY(pixel(img, x, y) != Green && pixel(img, x, y) != Red);
    }

    // Tall machines: the marker at the top (or, with a negative height, at the bottom).
    void tallMachine_data() {
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("height");
        QTest::addColumn<QPoint>("markerPixel");
        QTest::addColumn<QPoint>("farPixel");
        // 10 x 100 units at scale 2 from (25, 25): 20 px wide, 200 px high.
        QTest::newRow("downwards") << 10.0 << 100.0 << QPoint(30, 30) << QPoint(30, 220);
        // Covers the same pixels as the row above but starts at the bottom: 5 + 110 * 2 = 225,
        // running up to 25. Marker and far end change places.
        QTest::newRow("upwards") << 110.0 << -100.0 << QPoint(30, 220) << QPoint(30, 30);
    }
    void tallMachine() {
        QFETCH(double, top);
        QFETCH(double, height);
        QFETCH(QPoint, markerPixel);
        QFETCH(QPoint, farPixel);
        std::vector<std::unique_ptr<TMStatus>> list;
        list.push_back(status("T1", false, NaN, NaN, 0, false));
        TMStatus* s = list.front().get();
        AllMachinesStatus().Assign(std::move(list));
        MapFixture map(200, 120);
        map.Add("T1", {top, 10, 10, height}, s);
        const QImage img = map.Paint(410, 250);
        QCOMPARE(pixel(img, markerPixel.x(), markerPixel.y()), Grey);
        QCOMPARE(pixel(img, farPixel.x(), farPixel.y()), QColor(Qt::black));
        // The number runs along the machine, starting next to the marker.
        int lime = 0;
        // The rows from 50 to 199 leave out the marker at either end, 25 to 45 or 205 to 225, so
        // its lime dot is not counted as lettering.
        for (int y = 50; y < 200; ++y)
            for (int x = 26; x < 45; ++x)
                lime += pixel(img, x, y).green() > 200 && pixel(img, x, y).red() < 80;
        QVERIFY(lime > 20);
    }

    // A sub-area box: grey fill with a dotted sky-blue outline; its alarm line in red.
    void subAreaBox() {
        TArea area;
        area.Load(2); // 车间A: 线1 with an alarm, 线10 with an alarm
        const QImage img = [&] {
            QImage i(810, 410, QImage::Format_RGB32);
            i.fill(Qt::black);
            QPainter p(&i);
            area.PaintMap(&p, QRect(QPoint(5, 5), QPoint(805, 405)));
            return i;
        }();
        // PaintMap() sets the screen rectangles, so this can be read only after painting.
        const TScreenRect r = area.FChildren[0]->FScreenRect; // 线1
        QCOMPARE(pixel(img, r.Right - 2, r.Bottom - 2), BoxGrey);
        int red = 0, blue = 0;
        for (int x = r.Left; x < r.Right; ++x) {
            // A solid line would colour every pixel of the top edge and a missing one none; a
            // dotted line must lie between the two.
            blue += pixel(img, x, r.Top) == QColor(166, 202, 240);
            for (int y = r.Top; y < r.Bottom; ++y)
                red += pixel(img, x, y).red() > 200 && pixel(img, x, y).green() < 60;
        }
        QVERIFY2(blue > 0 && blue < r.Right - r.Left, "dotted outline");
        QVERIFY2(red > 10, "alarm lines in red");
    }
};

// Drawing text needs the fonts of a QGuiApplication, so the guiless main would not do here.
QTEST_MAIN(tst_factory_layout)
#include "tst_factory_layout.moc"
