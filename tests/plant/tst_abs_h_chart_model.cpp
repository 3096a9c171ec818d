/*
 * Checks the humidity chart's geometry as plain numbers, without painting: a range of temperature
 * and relative humidity gives the axis limits and the absolute humidity band, a box then gives the
 * pixel rectangles, and these carry the mapping between pixels and values. SetRange has to come
 * before Layout, since the steps are counted on the axes it sets. The pixel cases share the model
 * from defaults() and derive their expectations from its 24 to 36 degree and 40 to 95 percent
 * axes.
 */
#include "plant/abs_h_chart_model.h"

#include "plant/humidity.h"

#include <QTest>

#include <cmath>

namespace {
// Rounding to one decimal lets the band be compared as text, whatever the last digits of the
// calculation are.
QString tenths(double v) {
    return QString::number(v, 'f', 1);
}
} // namespace

class tst_abs_h_chart_model : public QObject {
    Q_OBJECT

    static TAbsHChartModel defaults(QSize box = QSize(900, 600)) {
        TAbsHChartModel m;
        m.SetRange(25, 35, 60, 70);
        m.Layout(box, 20, 40);
        return m;
    }

private slots:
    void defaultRange() {
        const TAbsHChartModel m = defaults();
        QVERIFY(m.Valid());
        // The band matches the absolute humidity at 30 degrees, the middle of 25 to 35, for 60, 65
        // and 70 percent; equalTemperatures gets the same limits from 30 to 30.
        QCOMPARE(tenths(m.LowAbsH), QStringLiteral("18.2"));
        QCOMPARE(tenths(m.MidAbsH), QStringLiteral("19.7"));
        QCOMPARE(tenths(m.HighAbsH), QStringLiteral("21.3"));
        QCOMPARE(m.TempAxisMin, 24);
        QCOMPARE(m.TempAxisMax, 36);
        QCOMPARE(m.RHAxisMin, 40);
        QCOMPARE(m.RHAxisMax, 95);
    }

    // Every step has the same width: the chart rectangle loses the remainder
    // on the right and at the top.
    void layout() {
        const TAbsHChartModel m = defaults();
        QCOMPARE(m.AxesRect, QRect(QPoint(80, 30), QPoint(870, 570)));
        // Integer division: 740 / 12 gives 61 and 525 / 11 gives 47, so the chart ends at 80 + 732
        // = 812 on the right and starts at 570 - 517 = 53 at the top.
        QCOMPARE(m.TempStepPixels, (790 - 40 - 10) / 12);
        QCOMPARE(m.RHStepPixels, (540 - 10 - 5) / 11);
        QCOMPARE(m.ChartRect.left(), 80);
        QCOMPARE(m.ChartRect.bottom(), 570);
        QCOMPARE(m.ChartRect.right() - m.ChartRect.left(), 12 * m.TempStepPixels);
        QCOMPARE(m.ChartRect.bottom() - m.ChartRect.top(), 11 * m.RHStepPixels);
    }

    void mapping() {
        const TAbsHChartModel m = defaults();
        const QRect& r = m.ChartRect;
        QCOMPARE(m.XToT(r.left()), 24.0);
        QCOMPARE(m.XToT(r.right()), 36.0);
        QCOMPARE(m.XToT(r.left() + 6 * m.TempStepPixels), 30.0);
        QCOMPARE(m.YToRH(r.bottom()), 40.0);
        QCOMPARE(m.YToRH(r.top()), 95.0);
        QCOMPARE(m.RHToY(40), r.bottom());
        QCOMPARE(m.RHToY(95), r.top());
        // 65 percent is five steps of 5 above 40, and pixels count downwards, so the steps are
        // subtracted.
        QCOMPARE(m.RHToY(65), r.bottom() - 5 * m.RHStepPixels);
        // An absolute humidity lies where its relative humidity at that
        // temperature lies.
        QVERIFY(std::abs(m.AbsHToY(30, RHToAbsH(30, 65)) - m.RHToY(65)) <= 1);
        // Far beyond the chart the pixel clamps instead of overflowing.
        QCOMPARE(m.RHToY(1e12), -1000000);
        // Less humidity lies further down, so the signs are swapped.
        QCOMPARE(m.RHToY(-1e12), 1000000);
    }

    void readout() {
        const TAbsHChartModel m = defaults();
        const QPoint p(m.ChartRect.left() + 6 * m.TempStepPixels, m.ChartRect.bottom() - 5 * m.RHStepPixels);
        QCOMPARE(m.ReadoutAt(p),
                 QStringLiteral("30.0℃，65.0%(") + tenths(RHToAbsH(30, 65)) + QStringLiteral("g/m³)"));
    }

    // Equal temperatures: two steps around that temperature.
    void equalTemperatures() {
        TAbsHChartModel m;
        QVERIFY(m.SetRange(30, 30, 60, 70));
        QCOMPARE(m.TempAxisMin, 29);
        QCOMPARE(m.TempAxisMax, 31);
        QCOMPARE(tenths(m.LowAbsH), QStringLiteral("18.2"));
        QCOMPARE(tenths(m.HighAbsH), QStringLiteral("21.3"));
        QVERIFY(m.Layout(QSize(900, 600), 20, 40));
        QCOMPARE((m.ChartRect.right() - m.ChartRect.left()) % 2, 0);
    }

    // Ranges and boxes with no sound chart; a range refused keeps the band
    // last computed.
    void degenerate_data() {
        QTest::addColumn<QList<double>>("range");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<bool>("rangeValid");
        const QSize full(900, 600);
        QTest::newRow("t-reversed") << QList<double>{35, 25, 60, 70} << full << false;
        // Both ends truncate to 30, so the order must be tested on the unrounded values.
        QTest::newRow("t-reversed-same-whole-degree") << QList<double>{30.6, 30.2, 60, 70} << full << false;
        QTest::newRow("rh-reversed") << QList<double>{25, 35, 70, 60} << full << false;
        QTest::newRow("t-beyond-any-axis") << QList<double>{1e300, 1e301, 60, 70} << full << false;
        // The range is accepted, but 2e8 one-degree steps on a few hundred pixels would get a step
        // width of zero, so Layout refuses.
        QTest::newRow("more-steps-than-pixels") << QList<double>{-1e8, 1e8, 60, 70} << full << true;
        QTest::newRow("box-too-small") << QList<double>{25, 35, 60, 70} << QSize(150, 80) << true;
        QTest::newRow("no-box") << QList<double>{25, 35, 60, 70} << QSize(0, 0) << true;
    }
    void degenerate() {
        QFETCH(QList<double>, range);
        QFETCH(QSize, box);
        QFETCH(bool, rangeValid);
        // Starting from a valid chart gives the refused range an earlier band to keep.
        TAbsHChartModel m = defaults();
        QCOMPARE(m.SetRange(range[0], range[1], range[2], range[3]), rangeValid);
        QCOMPARE(m.Valid(), rangeValid);
        QVERIFY(!m.Layout(box, 20, 40));
        if (!rangeValid) {
            QCOMPARE(tenths(m.LowAbsH), QStringLiteral("18.2"));
            QCOMPARE(tenths(m.HighAbsH), QStringLiteral("21.3"));
        }
    }

    void invalidatedHasNoChart() {
        TAbsHChartModel m = defaults();
        // The box below is the one defaults() uses, so only the invalidation can make Layout
        // refuse.
        m.Invalidate();
        QVERIFY(!m.Valid());
        QVERIFY(!m.Layout(QSize(900, 600), 20, 40));
    }
};

QTEST_GUILESS_MAIN(tst_abs_h_chart_model)
#include "tst_abs_h_chart_model.moc"
