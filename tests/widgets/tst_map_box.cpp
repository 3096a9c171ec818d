#include "widgets/map_box.h"

#include "widgets/paint_box.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <memory>

// The map's box on its own, with nothing drawn in it: when it fits, how
// far it zooms and what a turn of the wheel does. The status view's test
// zooms it over a map.
class tst_map_box : public QObject {
    Q_OBJECT
    std::unique_ptr<TMapBox> FBox;

    QWidget* pb() { return FBox->PaintBox(); }
    QSize client() { return FBox->viewport()->size(); }
    void wheel(QWidget* target, Qt::KeyboardModifiers mods, int delta, QPoint pos = QPoint(100, 100)) {
        QWheelEvent ev(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                       Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &ev);
    }
    void fit() {
        FBox->RequestFit();
        QCoreApplication::processEvents();
    }

private slots:
    void init() {
        FBox = std::make_unique<TMapBox>();
        FBox->resize(600, 400);
        FBox->SetZoomable(true);
        FBox->show();
        QVERIFY(QTest::qWaitForWindowExposed(FBox.get()));
    }
    void cleanup() { FBox.reset(); }

    // Asked for while the layout may still change, the fit runs once the
    // events already queued have: the map then fills the box, no bars.
    void fitsOnceQueuedEventsHaveRun() {
        QCOMPARE(FBox->Zoom(), 0.0);
        FBox->RequestFit();
        FBox->RequestFit();
        QCOMPARE(FBox->Zoom(), 0.0);
        QCoreApplication::processEvents();
        QCOMPARE(FBox->Zoom(), 1.0);
        QCOMPARE(pb()->geometry(), QRect(QPoint(0, 0), client()));
        QCOMPARE(FBox->horizontalScrollBar()->maximum(), 0);
        QCOMPARE(FBox->verticalScrollBar()->maximum(), 0);
        // A new request starts over: nothing is drawn until it has run.
        wheel(pb(), Qt::ControlModifier, 120);
        FBox->RequestFit();
        QCOMPARE(FBox->Zoom(), 0.0);
        QCoreApplication::processEvents();
        QCOMPARE(FBox->Zoom(), 1.0);
        QCOMPARE(pb()->geometry(), QRect(QPoint(0, 0), client()));
    }

    // A map still fitted follows the box when it changes size; one the
    // person zoomed keeps its size.
    void fittedMapFollowsTheBox_data() {
        QTest::addColumn<int>("turns");
        QTest::newRow("fitted") << 0;
        QTest::newRow("zoomed in") << 1;
        QTest::newRow("zoomed out") << -1;
    }
    void fittedMapFollowsTheBox() {
        QFETCH(int, turns);
        fit();
        if (turns != 0)
            wheel(pb(), Qt::ControlModifier, turns * 120);
        const double zoom = FBox->Zoom();
        const QSize before = pb()->size();
        FBox->resize(900, 500);
        QCoreApplication::processEvents();
        QCOMPARE(FBox->Zoom(), zoom);
        if (turns == 0)
            QCOMPARE(pb()->geometry(), QRect(QPoint(0, 0), client()));
        else
            QCOMPARE(pb()->size(), before);
    }

    // Each Ctrl turn zooms by a quarter, in or out, between a quarter and
    // four times the box; a zoomed-out map sits centred with nothing to
    // scroll, a zoomed-in one scrolls by the plain wheel.
    void zoomLimitsAndScrolling_data() {
        QTest::addColumn<int>("turns");
        QTest::addColumn<double>("zoom");
        QTest::newRow("in") << 1 << 1.25;
        QTest::newRow("in to the limit") << 8 << 4.0;
        QTest::newRow("out") << -1 << 0.75;
        QTest::newRow("out to the limit") << -6 << 0.25;
    }
    void zoomLimitsAndScrolling() {
        QFETCH(int, turns);
        QFETCH(double, zoom);
        fit();
        for (int i = 0; i < std::abs(turns); ++i)
            wheel(pb(), Qt::ControlModifier, turns > 0 ? 120 : -120);
        QCOMPARE(FBox->Zoom(), zoom);
        const QSize c = client();
        QCOMPARE(pb()->size(), QSize(int(std::floor(c.width() * zoom)), int(std::floor(c.height() * zoom))));
        const QPoint pos = pb()->pos();
        wheel(FBox->viewport(), Qt::NoModifier, -120);
        QCOMPARE(FBox->Zoom(), zoom);
        if (zoom < 1.0) {
            QCOMPARE(pos, QPoint((c.width() - pb()->width()) / 2, (c.height() - pb()->height()) / 2));
            QCOMPARE(pb()->pos(), pos);
            QCOMPARE(FBox->verticalScrollBar()->maximum(), 0);
        } else {
            QCOMPARE(FBox->verticalScrollBar()->maximum(), pb()->height() - pb()->height() / 4);
            QVERIFY(pb()->pos().y() < pos.y());
        }
    }

    // Only Ctrl alone zooms; the turn is then the box's and not scrolled.
    void onlyCtrlZooms_data() {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("zooms");
        QTest::newRow("no key") << int(Qt::NoModifier) << false;
        QTest::newRow("shift") << int(Qt::ShiftModifier) << false;
        QTest::newRow("ctrl+shift") << int(Qt::ControlModifier | Qt::ShiftModifier) << false;
        QTest::newRow("ctrl") << int(Qt::ControlModifier) << true;
    }
    void onlyCtrlZooms() {
        QFETCH(int, modifiers);
        QFETCH(bool, zooms);
        fit();
        QCOMPARE(FBox->WheelZoom(pb(), Qt::KeyboardModifiers(modifiers), 120, QPoint(10, 10)), zooms);
        QCOMPARE(FBox->Zoom(), zooms ? 1.25 : 1.0);
    }

    // With nothing to show, a Ctrl turn only gives the map the box's size
    // back, and the box refits it when it changes size.
    void emptyBoxDoesNotZoom() {
        FBox->SetZoomable(false);
        fit();
        pb()->resize(50, 50);
        wheel(pb(), Qt::ControlModifier, 120);
        QCOMPARE(FBox->Zoom(), 1.0);
        QCOMPARE(pb()->size(), client());
        FBox->resize(700, 450);
        QCoreApplication::processEvents();
        QCOMPARE(pb()->geometry(), QRect(QPoint(0, 0), client()));
    }
};

QTEST_MAIN(tst_map_box)
#include "tst_map_box.moc"
