#include "views/env_chart.h"

#include "support/chart_readings.h"

#include <QApplication>
#include <QTest>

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

        // A paint drops the read-out: the next move restores nothing stale.
        c.HoverMove(img, moves.first());
        c.Paint(img);
        QCOMPARE(img, clean);
        QCOMPARE(c.CrosshairAt(), QPoint(-1, -1));
        QVERIFY(!c.ReadoutRect());
    }

    void readoutBoxHeight() {
        TEnvChartDrawing c;
        prepare(c.Model);
        QImage img(800, 580, QImage::Format_RGB32);
        c.Paint(img);
        QFont f(QStringLiteral("Courier"));
        f.setPointSize(9);
        const int ch = QFontMetrics(f).height();
        c.HoverMove(img, QPoint(400, c.Model.TRect.bottom() + 5));
        QCOMPARE(c.ReadoutRect()->height(), (3 * ch) / 2 + 2);
        c.HoverMove(img, QPoint(400, c.Model.TRect.bottom() - 5));
        QCOMPARE(c.ReadoutRect()->height(), 3 * ch);
        QCOMPARE(c.ReadoutRect()->left(), 408);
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
        QCOMPARE(chart->CrosshairAt(), QPoint(-1, -1));
    }
};

QTEST_MAIN(tst_env_chart)
#include "tst_env_chart.moc"
