#include "views/env_chart.h"

#include "support/chart_readings.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <vector>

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

    // Five machines over a day: crossing curves, a spike, values beyond the
    // scales, a stretch without readings, missing values, each machine's
    // own limits and the defaults.
    static TMachineEnvRecords FiveMachines() {
        TArrayOfMachineEnvRec recs;
        for (int m = 0; m < 5; ++m) {
            const QString num = QStringLiteral("F%1").arg(m + 1);
            for (int i = 0; i < 1440; i += 1 + m % 2) {
                if (m == 2 && i > 300 && i < 420)
                    continue; // the sensor stopped for two hours
                double T = 27 + m + 4 * std::sin(i / (90.0 + 20 * m)) + (i % 7) * 0.3;
                double RH = 60 + 8 * m * std::cos(i / 130.0) + (i % 11) * 0.5;
                if (m == 1 && i == 700)
                    T = 45; // beyond the scale
                if (m == 3 && i % 97 == 0)
                    RH = std::nan("");
                recs.push_back(ChartReadings::Reading(num, i, T, RH));
                if (std::isnan(RH))
                    recs.back().AbsH = std::nan("");
            }
        }
        return ChartReadings::OneDay(std::move(recs));
    }

    // The plot's pixels only: the texts around it depend on the fonts found.
    static QByteArray plotHash(const QImage& img, const QRect& plot) {
        const QImage crop = img.copy(plot).convertToFormat(QImage::Format_RGB32);
        QCryptographicHash h(QCryptographicHash::Sha1);
        for (int y = 0; y < crop.height(); ++y)
            h.addData(QByteArrayView(reinterpret_cast<const char*>(crop.constScanLine(y)), crop.width() * 4));
        return h.result().toHex();
    }

private slots:
    // The plot of a fixed set of readings is drawn pixel for pixel as the
    // straightforward drawing (a mask image per band, a polyline per curve)
    // drew it when these sums were taken; a faster drawing must not change
    // a pixel.
    void plotPixelsUnchanged_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QByteArray>("hash");
        QTest::newRow("1920 x 1080") << QSize(1920, 1080)
                                     << QByteArray("68f2edff6b9b27a71a1928b355f244065a839460");
        QTest::newRow("800 x 580") << QSize(800, 580)
                                   << QByteArray("c81dcf9f672ed07282af065f5b1ca3b0e1a62e48");
    }
    void plotPixelsUnchanged() {
        QFETCH(QSize, size);
        QFETCH(QByteArray, hash);
        const TMachineEnvRecords records = FiveMachines();
        TEnvChartDrawing c;
        c.Model.Machines = {"F1", "F2", "F3", "F4", "F5"};
        c.Model.FromTime = Day0;
        c.Model.ToTime = Day0 + 1;
        c.Model.TakeRecords(&records);
        c.Model.Limits[QStringLiteral("F1")] = {24, 31, 55, 75};
        c.Model.Limits[QStringLiteral("F3")] = {26, 33.5, 60, 90};
        c.Model.Limits[QStringLiteral("F4")] = {};
        QImage img(size, QImage::Format_RGB32);
        c.Paint(img);
        const QByteArray actual = plotHash(img, c.Model.PlotRect);
        if (actual != hash) {
            const QString path =
                QDir::temp().filePath(QStringLiteral("plot_%1x%2.png").arg(size.width()).arg(size.height()));
            img.save(path);
            QFAIL(qPrintable(QStringLiteral("plot %1, expected %2; drawn into %3")
                                 .arg(QString::fromLatin1(actual), QString::fromLatin1(hash), path)));
        }
    }

    // On a chart too small for every label, the labels left out keep the
    // rest apart: no two value labels of the absolute-humidity panel touch,
    // the top one is drawn, and neither do two time labels.
    void labelsNeverPile() {
        TEnvChartDrawing c;
        prepare(c.Model);
        QImage img(420, 360, QImage::Format_RGB32);
        c.Paint(img);
        const QRect& abs = c.Model.AbsHRect;
        // Text is white, smoothed at its edges; ticks and curves are coloured.
        const auto white = [&](int x, int y) {
            const QRgb p = img.pixel(x, y);
            return qRed(p) > 128 && qGreen(p) > 128 && qBlue(p) > 128;
        };
        // Rows of the labels left of the axis, and columns of those under the plot.
        std::vector<bool> rows, columns;
        for (int y = abs.top() - 8; y <= abs.bottom(); ++y) {
            bool any = false;
            for (int x = 0; x < abs.left() - 2 && !any; ++x)
                any = white(x, y);
            rows.push_back(any);
        }
        const int plotBottom = c.Model.PlotRect.bottom();
        for (int x = 0; x < img.width(); ++x) {
            bool any = false;
            for (int y = plotBottom + 3; y < img.height() && !any; ++y)
                any = white(x, y);
            columns.push_back(any);
        }
        const auto longestRun = [](const std::vector<bool>& v) {
            int best = 0, run = 0;
            for (bool b : v)
                best = std::max(best, run = b ? run + 1 : 0);
            return best;
        };
        const QFontMetrics fm(ChartFont(QStringLiteral("Times New Roman"), 11), &img);
        QVERIFY2(longestRun(rows) <= fm.height(), qPrintable(QString::number(longestRun(rows))));
        QVERIFY(std::count(rows.begin(), rows.begin() + 16, true) > 0); // 50.0g/m³ at the top
        QVERIFY2(longestRun(columns) <= fm.horizontalAdvance(QStringLiteral("0000/00/00")) + 2,
                 qPrintable(QString::number(longestRun(columns))));
    }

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
        const QRect& tr = c.Model.TempRect;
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
        const QPoint at(400, c.Model.TempRect.bottom() + below);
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
