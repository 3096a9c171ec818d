#include "views/env_chart.h"

#include "support/chart_readings.h"

#include <QApplication>
#include <QPainter>
#include <QTest>

#include <cmath>

using ChartReadings::Day0;

class tst_env_chart : public QObject {
    Q_OBJECT
    TMachineEnvRecords FRecords = ChartReadings::DayOfTwoMachines();

    void prepare(TEnvChartModel& m,
                 const QStringList& machines = {QStringLiteral("K1"), QStringLiteral("K2")}) {
        m.Records = &FRecords;
        m.Machines = machines;
        m.FromTime = Day0;
        m.ToTime = Day0 + 1;
    }

private slots:
    void axesAt580() {
        TEnvChartDrawing c;
        prepare(c.Model);
        QImage img(800, 580, QImage::Format_RGB32);
        c.Paint(img);
        QCOMPARE(img.pixelColor(80, 150), QColor(255, 0, 0)); // temperature axis
        QCOMPARE(img.pixelColor(80, 300), QColor(0, 128, 0)); // RH axis
        QCOMPARE(img.pixelColor(80, 450), QColor(0, 0, 255)); // AbsH axis
    }

    // A spike the window's mean hides still shows: the band behind the curve
    // reaches the spike's value at its window, translucent red on black, and
    // no higher.
    void spikeReachesItsValue() {
        const TMachineEnvRecords spike = ChartReadings::DayWithSpike();
        TEnvChartDrawing c;
        prepare(c.Model, {QStringLiteral("S1")});
        c.Model.TakeRecords(&spike);
        QImage img(800, 580, QImage::Format_RGB32);
        c.Paint(img);
        double dt = 0;
        spike.CurveWindows(dt);
        const TDateTime at = Day0 + ChartReadings::SpikeMinute * ChartReadings::Minute;
        const int k = int(std::lround((at - Day0) / dt));
        const int x = c.Model.TimeToX(Day0 + k * dt);
        const int y = c.Model.TToY(ChartReadings::SpikeT);
        const QColor band = img.pixelColor(x, y);
        QVERIFY2(band.red() > 40 && band.red() < 128 && band.green() == 0 && band.blue() == 0,
                 qPrintable(band.name()));
        QCOMPARE(img.pixelColor(x, y - 1), QColor(Qt::black));
        // The mean curve stays far below it.
        const double mean = (*spike.CurvePoints(QStringLiteral("S1")))[size_t(k)].Temperature;
        QVERIFY(c.Model.TToY(mean) > y + 40);
        // Without the records taken there is no band, the curve alone.
        TEnvChartDrawing bare;
        prepare(bare.Model, {QStringLiteral("S1")});
        bare.Model.Records = &spike;
        QImage plain(800, 580, QImage::Format_RGB32);
        bare.Paint(plain);
        QCOMPARE(plain.pixelColor(x, y), QColor(Qt::black));
    }

    // Limit lines run across their panel in the machines' legend styles; a
    // limit two machines share is drawn once, in the first one's style.
    void limitLines() {
        TEnvChartDrawing c;
        prepare(c.Model, {QStringLiteral("K9"), QStringLiteral("K1"), QStringLiteral("K2")});
        c.Model.TakeRecords(&FRecords);
        c.Model.Limits[QStringLiteral("K1")] = {22, 33, 60, 70};  // dashed
        c.Model.Limits[QStringLiteral("K2")] = {15, 33, 52, 100}; // dotted
        QImage img(800, 580, QImage::Format_RGB32);
        c.Paint(img);
        const QRect& tr = c.Model.TRect;
        // Right of the value axis's ticks.
        const auto row = [&](const QImage& i, int y) {
            QList<QRgb> px;
            for (int x = tr.left() + 9; x <= tr.right(); ++x)
                px << i.pixel(x, y);
            return px;
        };
        const auto reference = [&](int y, Qt::PenStyle style) {
            QImage ref(img.size(), QImage::Format_RGB32);
            ref.fill(Qt::black);
            QPainter p(&ref);
            p.setPen(QPen(QColor(255, 255, 0), 1, style));
            p.drawLine(tr.left() + 1, y, tr.right(), y);
            p.end();
            return row(ref, y);
        };
        // 33 ℃ of both: K1's dashes only, no dots of K2 in their gaps.
        QCOMPARE(row(img, c.Model.TToY(33)), reference(c.Model.TToY(33), Qt::DashLine));
        QCOMPARE(row(img, c.Model.TToY(22)), reference(c.Model.TToY(22), Qt::DashLine));
        QCOMPARE(row(img, c.Model.RHToY(52)), reference(c.Model.RHToY(52), Qt::DotLine));
        // 15 ℃ lies below the panel: nothing on its bottom edge but the axis line.
        QVERIFY(!row(img, tr.bottom()).contains(qRgb(255, 255, 0)));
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
        TEnvChartDrawing c;
        prepare(c.Model);
        QImage img(800, 580, QImage::Format_RGB32);
        c.Paint(img);
        const QImage clean = img.copy();
        for (const QPoint& m : moves) {
            const QImage before = img.copy();
            const QRegion changed = c.HoverMove(img, m);
            // Nothing outside the reported region changed.
            for (int y = 0; y < img.height(); y += 3)
                for (int x = 0; x < img.width(); x += 3)
                    if (!changed.contains(QPoint(x, y)))
                        QCOMPARE(img.pixel(x, y), before.pixel(x, y));
        }
        if (c.Model.PlotRect.contains(moves.last()))
            QVERIFY(img != clean);
        c.HoverLeave(img);
        QCOMPARE(img, clean);

        // A paint drops the read-out: what follows restores nothing stale.
        c.HoverMove(img, moves.first());
        c.Paint(img);
        QCOMPARE(img, clean);
        c.HoverLeave(img);
        QCOMPARE(img, clean);
        c.HoverMove(img, moves.first());
        c.HoverMove(img, moves.last());
        c.HoverLeave(img);
        QCOMPARE(img, clean);
    }

    // The read-out box stands 8 right of and 16 below the point; it has one
    // line in the gaps between panels, two in a panel.
    void readoutBox_data() {
        QTest::addColumn<int>("below"); // pixels below the temperature panel
        QTest::addColumn<bool>("twoLines");
        QTest::newRow("in the gap") << 5 << false;
        QTest::newRow("in the panel") << -5 << true;
    }
    void readoutBox() {
        QFETCH(int, below);
        QFETCH(bool, twoLines);
        TEnvChartDrawing c;
        prepare(c.Model);
        QImage img(800, 580, QImage::Format_RGB32);
        c.Paint(img);
        QFont f(QStringLiteral("Courier"));
        f.setPointSize(9);
        const int ch = QFontMetrics(f).height();
        const int height = twoLines ? 3 * ch : (3 * ch) / 2 + 2;
        const QPoint at(400, c.Model.TRect.bottom() + below);
        const QRegion changed = c.HoverMove(img, at);
        const int top = at.y() + 16;
        QVERIFY(changed.contains(QPoint(408, top)));
        QVERIFY(!changed.contains(QPoint(407, top)));
        QVERIFY(!changed.contains(QPoint(410, top - 1)));
        QVERIFY(changed.contains(QPoint(410, top + height - 1)));
        QVERIFY(!changed.contains(QPoint(410, top + height)));
    }

    // The paint box copies the image to the screen and a move touches only
    // the changed pixels of it.
    void paintBoxShowsTheImage() {
        auto drawing = std::make_unique<TEnvChartDrawing>();
        TEnvChartDrawing* chart = drawing.get();
        TChartBox box(std::move(drawing));
        box.Prepare = [&] { prepare(chart->Model, {QStringLiteral("K1")}); };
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
        const QImage drawn = box.Image().copy();
        box.HoverLeave();
        QCOMPARE(box.Image(), drawn);
    }
};

QTEST_MAIN(tst_env_chart)
#include "tst_env_chart.moc"
