#include "plant/factory_layout.h"

#include <QTest>

#include <memory>

// Where the map puts an area and what a click hits: the model's geometry,
// without painting anything.
class tst_area_geometry : public QObject {
    Q_OBJECT

private slots:
    void findChildAt_data() {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QString>("hit");
        QTest::newRow("inside first") << QPoint(20, 20) << "a";
        QTest::newRow("left-top corner") << QPoint(10, 10) << "a";
        QTest::newRow("right-bottom corner") << QPoint(50, 50) << "a";
        QTest::newRow("overlap") << QPoint(45, 45) << "a";
        QTest::newRow("second only") << QPoint(70, 70) << "b";
        QTest::newRow("second's right edge") << QPoint(80, 60) << "b";
        QTest::newRow("past the edge") << QPoint(81, 60) << "";
        QTest::newRow("above") << QPoint(20, 9) << "";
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

    // An area fills the target as far as its shape allows, centred; its
    // children scale with it from its top-left corner, inverted ones too.
    void placement_data() {
        QTest::addColumn<QRectF>("root");     // layout units: left, top, width, height
        QTest::addColumn<QRect>("target");    // exclusive right and bottom
        QTest::addColumn<QRectF>("child");    // relative to the root
        QTest::addColumn<double>("scale");
        QTest::addColumn<QList<int>>("rootScreen");  // left top right bottom
        QTest::addColumn<QList<int>>("childScreen");
        QTest::newRow("square in a wide target") << QRectF(0, 0, 100, 100) << QRect(QPoint(0, 0), QPoint(400, 200))
                                                 << QRectF(10, 20, 30, 40) << 2.0
                                                 << QList<int>{100, 0, 300, 200} << QList<int>{120, 40, 180, 120};
        QTest::newRow("wide in a square target") << QRectF(0, 0, 200, 50) << QRect(QPoint(0, 0), QPoint(100, 100))
                                                 << QRectF(0, 0, 200, 50) << 0.5
                                                 << QList<int>{0, 37, 100, 62} << QList<int>{0, 37, 100, 62};
        QTest::newRow("inverted child") << QRectF(0, 0, 100, 100) << QRect(QPoint(0, 0), QPoint(100, 100))
                                        << QRectF(50, 50, -20, -10) << 1.0
                                        << QList<int>{0, 0, 100, 100} << QList<int>{50, 50, 30, 40};
    }
    void placement() {
        QFETCH(QRectF, root);
        QFETCH(QRect, target);
        QFETCH(QRectF, child);
        QFETCH(double, scale);
        QFETCH(QList<int>, rootScreen);
        QFETCH(QList<int>, childScreen);
        TArea area;
        area.FRect = {root.top(), root.left(), root.width(), root.height()};
        auto c = std::make_unique<TArea>();
        c->FParent = &area;
        c->FRect = {child.top(), child.left(), child.width(), child.height()};
        TArea* placed = c.get();
        area.FChildren.push_back(std::move(c));

        area.PlaceAsRoot(target);
        QCOMPARE(area.FScale, scale);
        const TScreenRect& r = area.FScreenRect;
        QCOMPARE((QList<int>{r.Left, r.Top, r.Right, r.Bottom}), rootScreen);
        placed->PlaceInParent();
        const TScreenRect& cr = placed->FScreenRect;
        QCOMPARE((QList<int>{cr.Left, cr.Top, cr.Right, cr.Bottom}), childScreen);
        // What a click at the child's middle hits, as the map shows it.
        const TScreenRect n = cr.Normalized();
        QCOMPARE(area.FindChildAt(QPoint((n.Left + n.Right) / 2, (n.Top + n.Bottom) / 2)), placed);
    }

    // Out of sight: nothing the area draws (its outline a pixel beyond)
    // reaches the visible part; a machine's number may run past its symbol.
    void placeOutside_data() {
        QTest::addColumn<bool>("machine");
        QTest::addColumn<QRect>("visible");
        QTest::addColumn<bool>("outside");
        QTest::newRow("area, overlapping") << false << QRect(20, 12, 5, 2) << false;
        QTest::newRow("area, two pixels off") << false << QRect(32, 0, 10, 10) << false;
        QTest::newRow("area, far off") << false << QRect(200, 200, 10, 10) << true;
        QTest::newRow("machine, its number's run") << true << QRect(60, 12, 10, 4) << false;
        QTest::newRow("machine, far off") << true << QRect(300, 300, 10, 10) << true;
    }
    void placeOutside() {
        QFETCH(bool, machine);
        QFETCH(QRect, visible);
        QFETCH(bool, outside);
        TArea area;
        area.FRect = {0, 0, 100, 100};
        area.PlaceAsRoot(QRect(QPoint(0, 0), QPoint(100, 100)));
        std::unique_ptr<TArea> c = machine ? std::make_unique<TMachineArea>() : std::make_unique<TArea>();
        c->FParent = &area;
        c->FTitle = QStringLiteral("M-0001");
        c->FRect = {10, 10, 20, 4}; // a wide machine: the number runs to the right
        QCOMPARE(c->PlaceOutside(visible), outside);
    }
};

QTEST_MAIN(tst_area_geometry)
#include "tst_area_geometry.moc"
