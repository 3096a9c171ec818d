#include "widgets/area_map.h"

#include "plant/factory_layout.h"
#include "plant/machine_latest_status.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <limits>

// The plant map as areas paint it: geometry, hit tests and machine
// symbols, from areas and statuses built in memory (no database).
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

const QColor Red(255, 0, 0), Lime(0, 255, 0), Green(0, 128, 0), Aqua(0, 255, 255), Grey(128, 128, 128),
    Yellow(255, 255, 0), BoxGrey(102, 102, 102);

QColor pixel(const QImage& img, int x, int y) {
    return img.pixelColor(x, y);
}

// A machine-level area with machines placed as given, statuses held by the
// program's status list (so nothing is read from the database).
struct MapFixture {
    TArea Root;
    TAllMachinesStatus* Statuses;
    explicit MapFixture(double w, double h, TAllMachinesStatus* statuses = nullptr) : Statuses(statuses) {
        Root.FTitle = QStringLiteral("测试区");
        Root.FLocation = QStringLiteral("测试区");
        Root.FRect = {0, 0, w, h};
        Root.FMachineLevel = true;
    }
    TMachineArea* Add(const QString& num, TLayoutRect r, TMStatus* status) {
        auto m = std::make_unique<TMachineArea>();
        m->FParent = &Root;
        m->FNodeID = -1;
        m->FTitle = num;
        m->FLocation = Root.FLocation;
        m->FRect = r;
        m->FStatus = status ? Statuses->FindByNum(status->MachineNum) : nullptr;
        TMachineArea* raw = m.get();
        Root.FChildren.push_back(std::move(m));
        return raw;
    }
    // Only the viewport part of a w x h map, as a scrolled view paints it.
    QImage PaintViewport(int w, int h, const QRect& viewport) {
        QImage img(viewport.size(), QImage::Format_RGB32);
        img.fill(Qt::black);
        QPainter p(&img);
        p.translate(-viewport.topLeft());
        p.setClipRect(viewport);
        TAreaMapPainter::PaintMap(&p, Root, QRect(QPoint(5, 5), QPoint(w - 5, h - 5)));
        return img;
    }
    QImage Paint(int w, int h) {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::black);
        QPainter p(&img);
        TAreaMapPainter::PaintMap(&p, Root, QRect(QPoint(5, 5), QPoint(w - 5, h - 5)));
        return img;
    }
};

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
class tst_area_map : public QObject {
    Q_OBJECT
    TAllMachinesStatus FStatuses; // the statuses the symbols show, as loading would share them

private slots:
    // A square area in a target twice as wide as high: a centred square as high as the target.
    void squareCentredInWideTarget() {
        MapFixture map(100, 100);
        const QImage img = map.Paint(400, 200);
        QCOMPARE(map.Root.FScale, 1.9);
        QCOMPARE(map.Root.FScreenRect.Left, 105);
        QCOMPARE(map.Root.FScreenRect.Top, 5);
        QCOMPARE(map.Root.FScreenRect.Right, 295);
        QCOMPARE(map.Root.FScreenRect.Bottom, 195);
        QCOMPARE(pixel(img, 105, 100), Yellow);
        QCOMPARE(pixel(img, 294, 100), Yellow);
        QCOMPARE(pixel(img, 200, 5), Yellow);
        QCOMPARE(pixel(img, 200, 194), Yellow);
        QCOMPARE(pixel(img, 104, 100), QColor(Qt::black));
        QCOMPARE(pixel(img, 295, 100), QColor(Qt::black));
    }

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
#ifdef MEROLAN_TEST_WINE_FONTS
        if (QByteArray(QTest::currentDataTag()) == "cuts numbers")
            QSKIP("the FreeType engine of the offscreen platform under Wine draws a glyph cut by the "
                  "viewport's edge with other pixels");
#endif
        std::vector<std::unique_ptr<TMStatus>> list;
        MapFixture map(300, 200);
        for (int i = 0; i < 24; ++i) {
            const QString num = QStringLiteral("VP-%1").arg(i, 2, 10, QLatin1Char('0'));
            list.push_back(status(num, i % 3 != 0, 20.0 + i, 65, i % 4 == 0 ? 1 : 0, i % 5 == 0));
            const double top = 10 + (i / 6) * 45, left = 10 + (i % 6) * 48;
            // Upright ones, reversed ones and long numbers on short symbols.
            if (i % 6 == 5)
                map.Add(num, {top + (i % 2 ? 40 : 0), left, 10, i % 2 ? -40.0 : 40.0}, nullptr);
            else
                map.Add(num, {top, left + (i % 2 ? 40 : 0), i % 2 ? -40.0 : 40.0, 12}, nullptr);
        }
        FStatuses.Assign(std::move(list));
        for (auto& c : map.Root.FChildren)
            static_cast<TMachineArea*>(c.get())->FStatus = FStatuses.FindByNum(c->FTitle);
        const QImage whole = map.Paint(1210, 810);
        const QImage part = map.PaintViewport(1210, 810, viewport);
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
        list.push_back(status("HOT", true, 36, 65, 1, false));
        list.push_back(status("DEAD", true, NaN, NaN, 0, false));
        list.push_back(status("BARE", false, NaN, NaN, 0, false));
        list.push_back(status("OFF", true, 36, 65, 1, true));
        std::vector<TMStatus*> s;
        for (auto& p : list)
            s.push_back(p.get());
        FStatuses.Assign(std::move(list));

        // 200 x 100 units on a 410 x 210 image: scale 2, origin (5, 5).
        MapFixture map(200, 100, &FStatuses);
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
        QCOMPARE(pixel(img, 86, 26 + 2 * 38 / 3), Aqua);
        int aqua = 0;
        for (int x = 86; x < 124; ++x)
            for (int y = 26; y < 64; ++y)
                aqua += pixel(img, x, y) == Aqua;
        QVERIFY(aqua > 38);

        // Sensor failure: no alarm fill, red box with a black cross.
        QCOMPARE(pixel(img, 180, 120), QColor(Qt::black));
        QCOMPARE(pixel(img, 91, 91), QColor(Qt::black));
        QCOMPARE(pixel(img, 91, 95), Red);
        QCOMPARE(pixel(img, 118, 92), QColor(Qt::black));

        // No sensor: no box.
        QCOMPARE(pixel(img, 180, 165), QColor(Qt::black));
        QVERIFY(pixel(img, 105, 147) != Green && pixel(img, 105, 147) != Red);

        // Communication failure: no alarm fill despite the alert code, red dot.
        QCOMPARE(pixel(img, 380, 60), QColor(Qt::black));
        QCOMPARE(pixel(img, 245, 45), Red);

        // No status: outline, marker and lime dot only.
        QCOMPARE(pixel(img, 245, 105), Lime);
        QCOMPARE(pixel(img, 226, 100), Grey);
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
        FStatuses.Assign(std::move(list));
        MapFixture map(200, 120, &FStatuses);
        map.Add("T1", {top, 10, 10, height}, s);
        const QImage img = map.Paint(410, 250);
        QCOMPARE(pixel(img, markerPixel.x(), markerPixel.y()), Grey);
        QCOMPARE(pixel(img, farPixel.x(), farPixel.y()), QColor(Qt::black));
        // The number runs along the machine, starting next to the marker.
        int lime = 0;
        for (int y = 50; y < 200; ++y)
            for (int x = 26; x < 45; ++x)
                lime += pixel(img, x, y).green() > 200 && pixel(img, x, y).red() < 80;
        QVERIFY(lime > 20);
    }

    // A sub-area box: grey fill with a dotted sky-blue outline; its alarm line in red.
};

QTEST_MAIN(tst_area_map)
#include "tst_area_map.moc"
