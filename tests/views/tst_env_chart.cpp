#include "views/env_chart.h"

#include "plant/humidity.h"

#include <QApplication>
#include <QTest>

#include <cmath>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Minute = 1.0 / 1440.0;
constexpr TDateTime Day0 = 47000;

// One day of readings a minute apart for two machines; the second stops two
// hours before the end.
TMachineEnvRecords dayOfReadings() {
    TArrayOfMachineEnvRec recs;
    for (const char* num : {"K1", "K2"})
        for (int i = 0; i < 1440; ++i) {
            if (num[1] == '2' && i >= 1320)
                break;
            TMachineEnvRec r;
            r.MachineNum = QString::fromLatin1(num);
            r.RecTime = Day0 + i * Minute;
            r.Temperature = 27 + 3 * std::sin(i / 200.0);
            r.RH = 65 + 10 * std::cos(i / 150.0);
            r.AbsH = RHToAbsH(r.Temperature, r.RH);
            recs.push_back(r);
        }
    TMachineEnvRecords records;
    records.Assign(Day0, Day0 + 1, recs);
    return records;
}

} // namespace

class tst_env_chart : public QObject {
    Q_OBJECT
    TMachineEnvRecords FRecords = dayOfReadings();

    TEnvChart chart(const QStringList& machines = {QStringLiteral("K1"), QStringLiteral("K2")}) {
        TEnvChart c;
        c.Records = &FRecords;
        c.Machines = machines;
        c.FromTime = Day0;
        c.ToTime = Day0 + 1;
        return c;
    }

private slots:
    void geometryAt580() {
        TEnvChart c = chart();
        QImage img(800, 580, QImage::Format_RGB32);
        c.Paint(img);
        QCOMPARE(c.FPlotRect.Top, 100);
        QCOMPARE(c.FPlotRect.Bottom, 540);
        QCOMPARE(c.FPlotRect.Left, 80);
        QCOMPARE(c.FPlotRect.Right, 760);
        QCOMPARE(c.FTRect.Height(), 140);
        QCOMPARE(c.FRHRect.Top, c.FTRect.Bottom + 10);
        QCOMPARE(c.FRHRect.Height(), 140);
        QCOMPARE(c.FAbsHRect.Top, c.FRHRect.Bottom + 10);
        QCOMPARE(c.FAbsHRect.Height(), 140);
        QCOMPARE(img.pixelColor(c.FPlotRect.Left, c.FPlotRect.Top + 50),
                 QColor(255, 0, 0)); // temperature axis
    }

    void valueMapping_data() {
        QTest::addColumn<double>("T");
        QTest::addColumn<QString>("edge");
        QTest::newRow("45 on the top edge") << 45.0 << QStringLiteral("top");
        QTest::newRow("40 on the top edge") << 40.0 << QStringLiteral("top");
        QTest::newRow("NaN on the bottom edge") << NaN << QStringLiteral("bottom");
        QTest::newRow("10 on the bottom edge") << 10.0 << QStringLiteral("bottom");
    }
    void valueMapping() {
        QFETCH(double, T);
        QFETCH(QString, edge);
        TEnvChart c = chart();
        QImage img(800, 580, QImage::Format_RGB32);
        c.Paint(img);
        QCOMPARE(c.TToY(T), edge == QLatin1String("top") ? c.FTRect.Top : c.FTRect.Bottom);
    }

    void pickersCloseTogetherMapToTheMiddle() {
        TEnvChart c = chart();
        c.ToTime = c.FromTime + 0.0009;
        QImage img(800, 580, QImage::Format_RGB32);
        c.Paint(img);
        const int mid = int(std::floor((c.FPlotRect.Left + c.FPlotRect.Right) / 2.0));
        QCOMPARE(c.TimeToX(c.FromTime), mid);
        QCOMPARE(c.TimeToX(c.FromTime - 3), mid);
    }

    // The windows wholly after the second machine's last reading are NaN and
    // so lie on each panel's bottom edge.
    void curveFallsToTheBottomAfterReadingsStop() {
        TEnvChart c = chart();
        QImage img(800, 580, QImage::Format_RGB32);
        c.Paint(img);
        const auto* points = FRecords.CurvePoints(QStringLiteral("K2"));
        QVERIFY(points);
        double dt = 0;
        QCOMPARE(FRecords.CurveWindows(dt), 64);
        const TDateTime last = Day0 + 1319 * Minute;
        int after = 0;
        for (const TMachineEnvRec& p : *points) {
            if (p.RecTime - dt / 2 > last) {
                ++after;
                QCOMPARE(c.TToY(p.Temperature), c.FTRect.Bottom);
                QCOMPARE(c.RHToY(p.RH), c.FRHRect.Bottom);
                QCOMPARE(c.AbsHToY(p.AbsH), c.FAbsHRect.Bottom);
            } else {
                QVERIFY(c.TToY(p.Temperature) < c.FTRect.Bottom);
            }
        }
        QVERIFY(after >= 4);
    }

    // Every hover sequence ends with the chart's own pixels back exactly.
    void hoverRestoresPixels_data() {
        QTest::addColumn<QList<QPoint>>("moves");
        QTest::newRow("one move") << QList<QPoint>{{300, 200}};
        QTest::newRow("several moves") << QList<QPoint>{{300, 200}, {301, 201}, {500, 420}, {500, 420}};
        QTest::newRow("gap between panels") << QList<QPoint>{{400, 245}};
        QTest::newRow("near the bottom-right corner") << QList<QPoint>{{755, 535}, {760, 540}};
        QTest::newRow("out of the plot") << QList<QPoint>{{300, 200}, {20, 20}};
    }
    void hoverRestoresPixels() {
        QFETCH(QList<QPoint>, moves);
        TEnvChart c = chart();
        QImage img(800, 580, QImage::Format_RGB32);
        c.Paint(img);
        const QImage clean = img.copy();
        for (const QPoint& m : moves) {
            const QImage before = img.copy();
            const QRegion changed = c.MouseMove(img, m.x(), m.y());
            // Nothing outside the reported region changed.
            for (int y = 0; y < img.height(); y += 3)
                for (int x = 0; x < img.width(); x += 3)
                    if (!changed.contains(QPoint(x, y)))
                        QCOMPARE(img.pixel(x, y), before.pixel(x, y));
        }
        if (c.FPlotRect.Contains(moves.last()))
            QVERIFY(img != clean);
        c.MouseLeave(img);
        QCOMPARE(img, clean);

        // A paint drops the read-out: the next move restores nothing stale.
        c.MouseMove(img, moves.first().x(), moves.first().y());
        c.Paint(img);
        QCOMPARE(img, clean);
        QCOMPARE(c.FHoverPoint, QPoint(-1, -1));
        QVERIFY(!c.FReadoutBackground);
    }

    void readoutBoxHeight() {
        TEnvChart c = chart();
        QImage img(800, 580, QImage::Format_RGB32);
        c.Paint(img);
        QFont f(QStringLiteral("Courier"));
        f.setPointSize(9);
        const int ch = QFontMetrics(f).height();
        c.MouseMove(img, 400, c.FTRect.Bottom + 5);
        QCOMPARE(c.FReadoutRect.Height(), (3 * ch) / 2 + 2);
        c.MouseMove(img, 400, c.FTRect.Bottom - 5);
        QCOMPARE(c.FReadoutRect.Height(), 3 * ch);
        QCOMPARE(c.FReadoutRect.Left, 408);
    }

    // The paint box copies the image to the screen and a move touches only
    // the changed pixels of it.
    void paintBoxShowsTheImage() {
        TEnvChartBox box;
        box.Prepare = [this](TEnvChart& c) {
            c.Records = &FRecords;
            c.Machines = {QStringLiteral("K1")};
            c.FromTime = Day0;
            c.ToTime = Day0 + 1;
        };
        box.resize(900, 600);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QImage shot = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shot, box.Image());
        box.HoverMove(QPoint(400, 200));
        shot = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shot, box.Image());
        box.resize(700, 500); // a resize redraws everything: no stale read-out
        box.grab();
        QCOMPARE(box.Chart.FHoverPoint, QPoint(-1, -1));
    }
};

QTEST_MAIN(tst_env_chart)
#include "tst_env_chart.moc"
