#include "plant/env_chart_model.h"

#include "support/chart_readings.h"

#include <QTest>

#include <algorithm>
#include <cmath>

namespace {
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
} // namespace

using ChartReadings::Day0, ChartReadings::Minute;

class tst_env_chart_model : public QObject {
    Q_OBJECT
    TMachineEnvRecords FRecords = ChartReadings::DayOfTwoMachines();

    TEnvChartModel model(const QStringList& machines = {QStringLiteral("K1"), QStringLiteral("K2")}) {
        TEnvChartModel m;
        m.Records = &FRecords;
        m.Machines = machines;
        m.FromTime = Day0;
        m.ToTime = Day0 + 1;
        m.Layout(QSize(800, 580));
        return m;
    }

private slots:
    void geometryAt580() {
        const TEnvChartModel m = model();
        QCOMPARE(m.PlotRect.top(), 100);
        QCOMPARE(m.PlotRect.bottom(), 540);
        QCOMPARE(m.PlotRect.left(), 80);
        QCOMPARE(m.PlotRect.right(), 760);
        QCOMPARE(m.TempRect.bottom() - m.TempRect.top(), 140);
        QCOMPARE(m.TempRect.top(), m.PlotRect.top());
        QCOMPARE(m.RHRect.top(), m.TempRect.bottom() + 10);
        QCOMPARE(m.RHRect.bottom() - m.RHRect.top(), 140);
        QCOMPARE(m.AbsHRect.top(), m.RHRect.bottom() + 10);
        QCOMPARE(m.AbsHRect.bottom() - m.AbsHRect.top(), 140);
        QCOMPARE(m.AbsHRect.bottom(), m.PlotRect.bottom());
        // Panels and plot share their left and right edges, both inside.
        for (const QRect& r : {m.TempRect, m.RHRect, m.AbsHRect}) {
            QVERIFY(r.contains(QPoint(80, r.top())));
            QVERIFY(r.contains(QPoint(760, r.bottom())));
            QVERIFY(!r.contains(QPoint(761, r.bottom())));
        }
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
        const TEnvChartModel m = model();
        QCOMPARE(m.TToY(T), edge == QLatin1String("top") ? m.TempRect.top() : m.TempRect.bottom());
    }

    // Each panel maps its range onto its height and back.
    void valuesRoundTrip() {
        const TEnvChartModel m = model();
        QCOMPARE(m.TToY(30), (m.TempRect.top() + m.TempRect.bottom()) / 2);
        QCOMPARE(m.RHToY(75), (m.RHRect.top() + m.RHRect.bottom()) / 2);
        QCOMPARE(m.AbsHToY(30), (m.AbsHRect.top() + m.AbsHRect.bottom()) / 2);
        QCOMPARE(m.YToT(m.TempRect.top()), 40.0);
        QCOMPARE(m.YToRH(m.RHRect.bottom()), 50.0);
        QCOMPARE(m.YToAbsH(m.AbsHRect.top()), 50.0);
        QCOMPARE(m.TimeToX(Day0 + 0.5), 420);
        QCOMPARE(m.XToTime(m.PlotRect.right()), Day0 + 1);
    }

    void pickersCloseTogetherMapToTheMiddle() {
        TEnvChartModel m = model();
        m.ToTime = m.FromTime + 0.0009;
        const int mid = int(std::floor((m.PlotRect.left() + m.PlotRect.right()) / 2.0));
        QCOMPARE(m.TimeToX(m.FromTime), mid);
        QCOMPARE(m.TimeToX(m.FromTime - 3), mid);
    }

    // The windows wholly after the second machine's last reading are NaN and
    // so lie on each panel's bottom edge.
    void curveFallsToTheBottomAfterReadingsStop() {
        const TEnvChartModel m = model();
        const auto* points = FRecords.CurvePoints(QStringLiteral("K2"));
        QVERIFY(points);
        double dt = 0;
        QCOMPARE(FRecords.CurveWindows(dt), 64);
        const TEnvChartModel::TCurves c = m.CurvesOf(QStringLiteral("K2"));
        QCOMPARE(c.T.size(), size_t(65));
        const TDateTime last = Day0 + 1319 * Minute;
        int after = 0;
        for (size_t k = 0; k < points->size(); ++k) {
            const TMachineEnvRec& p = (*points)[k];
            QCOMPARE(c.T[k].x(), m.TimeToX(p.RecTime));
            if (p.RecTime - dt / 2 > last) {
                ++after;
                QCOMPARE(c.T[k].y(), m.TempRect.bottom());
                QCOMPARE(c.RH[k].y(), m.RHRect.bottom());
                QCOMPARE(c.AbsH[k].y(), m.AbsHRect.bottom());
            } else {
                QVERIFY(c.T[k].y() < m.TempRect.bottom());
            }
        }
        QVERIFY(after >= 4);
    }

    // Readings that begin inside the range, however long: each curve begins
    // at the first window holding one, with no line up from the bottom edge.
    void curveBeginsAtTheFirstReading_data() {
        QTest::addColumn<double>("days");
        QTest::newRow("a day") << 1.0;
        QTest::newRow("a month") << 31.0;
        QTest::newRow("a year") << 365.0;
    }
    void curveBeginsAtTheFirstReading() {
        QFETCH(double, days);
        TArrayOfMachineEnvRec recs;
        for (int i = ChartReadings::SpikeMinute; i < 1440; ++i)
            recs.push_back(ChartReadings::Reading(QStringLiteral("K3"), i, 27, 65));
        TMachineEnvRecords records;
        records.Assign(Day0 + 1 - days, Day0 + 1, std::move(recs));
        TEnvChartModel m;
        m.Records = &records;
        m.Machines = {QStringLiteral("K3")};
        m.FromTime = records.FromTime;
        m.ToTime = records.ToTime;
        m.Layout(QSize(800, 580));
        double dt = 0;
        records.CurveWindows(dt);
        const TDateTime firstReading = Day0 + ChartReadings::SpikeMinute * Minute;
        const int firstX = m.TimeToX(firstReading - dt / 2);
        const TEnvChartModel::TCurves c = m.CurvesOf(QStringLiteral("K3"));
        const struct {
            const std::vector<QPoint>& Line;
            int Bottom;
        } lines[] = {{c.T, m.TempRect.bottom()}, {c.RH, m.RHRect.bottom()}, {c.AbsH, m.AbsHRect.bottom()}};
        for (const auto& l : lines) {
            QVERIFY(!l.Line.empty());
            QVERIFY(l.Line.front().x() >= firstX);
            QVERIFY(l.Line.front().y() != l.Bottom);
            QCOMPARE(l.Line.back().x(), m.PlotRect.right());
        }
        QCOMPARE(c.T.front().y(), m.TToY(27));

        // Zoomed over the beginning, the curve begins at the first reading.
        m.ZoomTo(firstReading - 20 * Minute, firstReading + 40 * Minute);
        const TEnvChartModel::TCurves z = m.CurvesOf(QStringLiteral("K3"));
        QCOMPARE(z.T.front(), QPoint(m.TimeToX(firstReading), m.TToY(27)));
        QCOMPARE(z.RH.front(), QPoint(m.TimeToX(firstReading), m.RHToY(65)));
        // Zoomed before it, nothing is drawn at all.
        m.ZoomTo(firstReading - 60 * Minute, firstReading - 30 * Minute);
        QVERIFY(m.CurvesOf(QStringLiteral("K3")).T.empty());
    }

    void noCurvesWithoutRows() {
        TEnvChartModel m = model({QStringLiteral("K9")});
        QVERIFY(m.CurvesOf(QStringLiteral("K9")).T.size() == 65); // windows of the range, all NaN
        TMachineEnvRecords empty;
        m.Records = &empty;
        QVERIFY(m.CurvesOf(QStringLiteral("K1")).T.empty());
        m.Records = nullptr;
        QVERIFY(m.CurvesOf(QStringLiteral("K1")).T.empty());
    }

    void shownMachinesAndStyles() {
        const TEnvChartModel m = model({"A", "B", "C", "D", "E", "F"});
        QCOMPARE(m.ShownMachines(), 5);
        QCOMPARE(TEnvChartModel::PenStyleOf(0), Qt::SolidLine);
        QCOMPARE(TEnvChartModel::PenStyleOf(4), Qt::DashDotDotLine);
        QCOMPARE(TEnvChartModel::PenStyleOf(9), Qt::DashDotDotLine);
    }

    // Each window's spread holds the lowest and highest reading of the rows
    // its mean is taken over: a spike the mean hides is in its window's spread.
    void spreadOfWindows() {
        const TMachineEnvRecords spike = ChartReadings::DayWithSpike();
        TEnvChartModel m = model({QStringLiteral("S1")});
        m.TakeRecords(&spike);
        const auto* spreads = m.SpreadOf(QStringLiteral("S1"));
        const auto* means = spike.CurvePoints(QStringLiteral("S1"));
        QVERIFY(spreads && means);
        QCOMPARE(spreads->size(), means->size());
        double dt = 0;
        spike.CurveWindows(dt);
        const TDateTime at = Day0 + ChartReadings::SpikeMinute * Minute;
        int holding = 0;
        for (size_t k = 0; k < spreads->size(); ++k) {
            const TEnvChartModel::TSpread& s = (*spreads)[k];
            const TMachineEnvRec& mean = (*means)[k];
            QVERIFY(s.TempMin <= mean.Temperature && mean.Temperature <= s.TempMax);
            QVERIFY(s.RHMin <= mean.RH && mean.RH <= s.RHMax);
            QVERIFY(s.AbsHMin <= mean.AbsH && mean.AbsH <= s.AbsHMax);
            if (std::abs(mean.RecTime - at) <= dt / 2) {
                ++holding;
                QCOMPARE(s.TempMax, ChartReadings::SpikeT);
                QVERIFY(mean.Temperature < 29);
            } else {
                QVERIFY(s.TempMax < 29);
            }
        }
        QCOMPARE(holding, 1);
    }

    // Windows without readings have no spread and break the band; a machine
    // without rows has none.
    void bandsBreakWhereReadingsStop() {
        TEnvChartModel m = model();
        m.TakeRecords(&FRecords);
        const auto* spreads = m.SpreadOf(QStringLiteral("K2"));
        QVERIFY(spreads);
        const auto empty = std::count_if(spreads->begin(), spreads->end(),
                                         [](const TEnvChartModel::TSpread& s) { return std::isnan(s.TempMax); });
        QVERIFY(empty >= 4);
        const TEnvChartModel::TBands bands = m.BandsOf(QStringLiteral("K2"));
        QCOMPARE(bands.T.size(), size_t(1));
        QCOMPARE(bands.T[0].size(), 2 * (spreads->size() - size_t(empty)));
        // Highest values left to right, then lowest back to the start.
        QCOMPARE(bands.T[0].front().x(), m.PlotRect.left());
        QCOMPARE(bands.T[0].back().x(), m.PlotRect.left());
        QCOMPARE(bands.T[0].front().y(), m.TToY((*spreads)[0].TempMax));
        QCOMPARE(bands.T[0].back().y(), m.TToY((*spreads)[0].TempMin));
        QCOMPARE(m.BandsOf(QStringLiteral("K1")).RH.size(), size_t(1));
        QVERIFY(!m.SpreadOf(QStringLiteral("K9")));
        QVERIFY(m.BandsOf(QStringLiteral("K9")).T.empty());
        // Records taken away take their spreads with them.
        m.TakeRecords(nullptr);
        QVERIFY(!m.SpreadOf(QStringLiteral("K1")));
    }

    // Each limit value is one line per panel, in the first shown machine's
    // style that has it; limits beyond a panel's range and machines without
    // limits or not shown draw none.
    void limitLines() {
        TEnvChartModel m = model({"A", "B", "C", "D", "E", "F"});
        m.Limits[QStringLiteral("B")] = {25, 35, 60, 70};
        m.Limits[QStringLiteral("C")] = {22, 35, 45, 70};
        m.Limits[QStringLiteral("D")] = {25, 41, 60, 100};
        m.Limits[QStringLiteral("F")] = {30, 31, 80, 81};
        QStringList got;
        for (const TEnvChartModel::TLimitLine& l : m.LimitLines()) {
            const bool t = l.Panel == TEnvChartModel::TPanel::T;
            QCOMPARE(l.Y, t ? m.TToY(l.Value) : m.RHToY(l.Value));
            got << QStringLiteral("%1 %2 %3").arg(t ? "T" : "RH").arg(l.Value).arg(l.Machine);
        }
        QCOMPARE(got, QStringList({"T 25 1", "T 35 1", "RH 60 1", "RH 70 1", "T 22 2", "RH 100 3"}));
    }

    void readout_data() {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("value");
        // Day 47000 is 2028-09-04; the plot spans 680 pixels for the day.
        QTest::newRow("temperature panel") << QPoint(420, 170) << "2028-09-04 12:00"
                                           << "温度：30.0℃";
        QTest::newRow("rh panel") << QPoint(80, 390) << "2028-09-04 00:00"
                                  << "相对湿度：50.0%";
        QTest::newRow("absh panel") << QPoint(420, 400) << "2028-09-04 12:00"
                                    << "绝对湿度：50.0g/m³";
        QTest::newRow("gap between panels") << QPoint(420, 245) << "2028-09-04 12:00"
                                            << "";
        QTest::newRow("out of the plot") << QPoint(79, 200) << ""
                                         << "";
    }
    void readout() {
        QFETCH(QPoint, at);
        QFETCH(QString, time);
        QFETCH(QString, value);
        const TEnvChartModel m = model();
        const TEnvChartModel::TReadout r = m.ReadoutAt(at);
        QCOMPARE(r.Time, time);
        QCOMPARE(r.Value, value);
    }

    // The strip writes each machine's means over half an hour around the
    // time; a machine without readings there shows dashes.
    void machineValues() {
        const TEnvChartModel m = model({QStringLiteral("K1"), QStringLiteral("K2")});
        const int x = m.PlotRect.right() - 5;
        const QStringList texts = m.MachineValuesAt(x);
        QCOMPARE(texts.size(), 2);
        const TMachineEnvRec k1 =
            FRecords.AverageAt(QStringLiteral("K1"), m.XToTime(x), TEnvChartModel::ThirtyMinutes);
        QCOMPARE(texts[0], QString::asprintf("%.1f℃/%.1f%%/%.1fg/m³", k1.Temperature, k1.RH, k1.AbsH));
        QCOMPARE(texts[1], QStringLiteral("------/-----/-------"));
    }

    // Zoom steps one after the other from the whole day; the shown range in
    // minutes of the day after each, or "all" when it is the pickers' range.
    void zoomRange_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("to a span") << QStringList{"to 600 660"} << QStringList{"600-660"};
        QTest::newRow("reversed span") << QStringList{"to 660 600"} << QStringList{"600-660"};
        QTest::newRow("the whole range is no zoom") << QStringList{"to -10 1500"} << QStringList{"all"};
        QTest::newRow("shorter than two minutes grows about its middle")
            << QStringList{"to 600 600.5"} << QStringList{"599.25-601.25"};
        QTest::newRow("beyond the start slides in") << QStringList{"to -30 30"} << QStringList{"0-60"};
        QTest::newRow("beyond the end slides in") << QStringList{"to 1420 1480"} << QStringList{"1380-1440"};
        QTest::newRow("pan stops at the start")
            << QStringList{"to 30 90", "pan 1000", "pan 10"} << QStringList{"30-90", "0-60", "0-60"};
        QTest::newRow("pan right shows earlier times")
            << QStringList{"to 600 660", "pan 68"} << QStringList{"600-660", "594-654"};
        QTest::newRow("pan without zoom does nothing") << QStringList{"pan 50"} << QStringList{"all"};
        QTest::newRow("wheel keeps the time under the cursor")
            << QStringList{"to 600 700", "wheel 80 0.5"} << QStringList{"600-700", "600-650"};
        QTest::newRow("wheel out past the range is the whole")
            << QStringList{"to 600 700", "wheel 420 100"} << QStringList{"600-700", "all"};
        QTest::newRow("clear") << QStringList{"to 600 700", "clear"} << QStringList{"600-700", "all"};
    }
    void zoomRange() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, shown);
        TEnvChartModel m = model();
        QStringList actual;
        for (const QString& step : steps) {
            const QStringList w = step.split(QLatin1Char(' '));
            if (w[0] == QLatin1String("to"))
                m.ZoomTo(Day0 + w[1].toDouble() * Minute, Day0 + w[2].toDouble() * Minute);
            else if (w[0] == QLatin1String("pan"))
                m.PanBy(w[1].toInt());
            else if (w[0] == QLatin1String("wheel"))
                m.ZoomAround(w[1].toInt(), w[2].toDouble());
            else
                m.ClearZoom();
            const auto minutes = [](TDateTime t) {
                return QString::number(std::round((t - Day0) / Minute * 100) / 100);
            };
            actual << (m.Zoomed() ? minutes(m.ShownFrom()) + QLatin1Char('-') + minutes(m.ShownTo())
                                  : QStringLiteral("all"));
            if (!m.Zoomed()) {
                QCOMPARE(m.ShownFrom(), m.FromTime);
                QCOMPARE(m.ShownTo(), m.ToTime);
            }
        }
        QCOMPARE(actual, shown);
    }

    // Zoomed to half an hour of readings a minute apart: one curve point
    // per reading, at its own value, and the line runs on to the readings
    // beyond both edges; back out, the curves are those of the whole day.
    void zoomedCurvesThroughReadings() {
        TEnvChartModel m = model({QStringLiteral("K1")});
        const TEnvChartModel::TCurves whole = m.CurvesOf(QStringLiteral("K1"));
        m.ZoomTo(Day0 + 600.5 * Minute, Day0 + 630.5 * Minute);
        const TEnvChartModel::TCurves c = m.CurvesOf(QStringLiteral("K1"));
        QCOMPARE(int(c.T.size()), 30 + 2);
        QCOMPARE(c.T.front().x(), m.PlotRect.left() - 1);
        QCOMPARE(c.T.back().x(), m.PlotRect.right() + 1);
        const auto [first, last] = FRecords.FindMachine(QStringLiteral("K1"));
        for (int i = 1; i <= 30; ++i) {
            const TMachineEnvRec& r = FRecords.Recs[size_t(first + 600 + i)];
            QCOMPARE(c.T[size_t(i)], QPoint(m.TimeToX(r.RecTime), m.TToY(r.Temperature)));
            QCOMPARE(c.RH[size_t(i)], QPoint(m.TimeToX(r.RecTime), m.RHToY(r.RH)));
        }
        // One reading a column: the band is the curve itself.
        const TEnvChartModel::TBands b = m.BandsOf(QStringLiteral("K1"));
        QCOMPARE(int(b.T.size()), 1);
        QCOMPARE(int(b.T[0].size()), 2 * 32);
        QCOMPARE(b.T[0][1], c.T[1]);

        m.ClearZoom();
        const TEnvChartModel::TCurves again = m.CurvesOf(QStringLiteral("K1"));
        QCOMPARE(again.T, whole.T);
        QCOMPARE(again.AbsH, whole.AbsH);
    }

    // Zoomed over the readings' end, the curve and band stop at the last
    // reading and the stretch after it lies on the bottom edge; a zoom with
    // no readings near it is the bottom edge alone.
    void zoomedCurveFallsWhereReadingsStop() {
        TEnvChartModel m = model({QStringLiteral("K2")});
        m.ZoomTo(Day0 + 1300 * Minute, Day0 + 1340 * Minute); // K2 stops at minute 1319
        const TEnvChartModel::TCurves c = m.CurvesOf(QStringLiteral("K2"));
        const int xLast = m.TimeToX(Day0 + 1319 * Minute);
        QCOMPARE(c.T.back(), QPoint(m.PlotRect.right(), m.TempRect.bottom()));
        QCOMPARE(c.T[c.T.size() - 2], QPoint(xLast + 1, m.TempRect.bottom()));
        QVERIFY(c.T[c.T.size() - 3].x() == xLast && c.T[c.T.size() - 3].y() != m.TempRect.bottom());
        const TEnvChartModel::TBands b = m.BandsOf(QStringLiteral("K2"));
        QCOMPARE(int(b.RH.size()), 1);
        QVERIFY(std::all_of(b.RH[0].begin(), b.RH[0].end(), [&](const QPoint& p) { return p.x() <= xLast; }));

        m.ZoomTo(Day0 + 1380 * Minute, Day0 + 1440 * Minute);
        QCOMPARE(m.CurvesOf(QStringLiteral("K2")).T,
                 (std::vector<QPoint>{{m.PlotRect.left(), m.TempRect.bottom()},
                                      {m.PlotRect.right(), m.TempRect.bottom()}}));
        QVERIFY(m.BandsOf(QStringLiteral("K2")).T.empty());
    }

    // Zoomed out wide, each pixel column holds many readings: its band
    // spans their lowest and highest, its point their mean.
    void zoomedColumnsAggregate() {
        TEnvChartModel m = model({QStringLiteral("K1")});
        m.ZoomTo(Day0, Day0 + 0.75);
        const TEnvChartModel::TCurves c = m.CurvesOf(QStringLiteral("K1"));
        const TEnvChartModel::TBands b = m.BandsOf(QStringLiteral("K1"));
        // 1080 minutes over 681 columns: every column has a reading.
        QCOMPARE(int(b.T.size()), 1);
        const int x = 300;
        const auto at = std::find_if(c.T.begin(), c.T.end(), [&](const QPoint& p) { return p.x() == x; });
        QVERIFY(at != c.T.end());
        double lo = 1e9, hi = -1e9;
        std::vector<const TMachineEnvRec*> rows;
        for (const TMachineEnvRec& r : FRecords.Recs)
            if (r.MachineNum == QLatin1String("K1") && r.RecTime <= m.ShownTo() &&
                m.TimeToX(r.RecTime) == x) {
                lo = std::min(lo, r.Temperature);
                hi = std::max(hi, r.Temperature);
                rows.push_back(&r);
            }
        QVERIFY(rows.size() >= 1);
        const std::vector<QPoint>& outline = b.T[0];
        QVERIFY(std::find(outline.begin(), outline.end(), QPoint(x, m.TToY(hi))) != outline.end());
        QVERIFY(std::find(outline.begin(), outline.end(), QPoint(x, m.TToY(lo))) != outline.end());
        QVERIFY(at->y() >= m.TToY(hi) && at->y() <= m.TToY(lo));
    }

    // Closer than half an hour the strip shows each machine's reading
    // nearest the cursor and the read-out says so; otherwise the means.
    void readoutOfSingleReadings() {
        TEnvChartModel m = model();
        m.ZoomTo(Day0 + 600 * Minute, Day0 + 660 * Minute);
        QVERIFY(!m.ShowsSingleReadings());
        QVERIFY(m.ReadoutAt(QPoint(300, 150)).Note.isEmpty());
        m.ZoomTo(Day0 + 600 * Minute, Day0 + 620 * Minute);
        QVERIFY(m.ShowsSingleReadings());
        const TEnvChartModel::TReadout r = m.ReadoutAt(QPoint(300, 150));
        QVERIFY(!r.Note.isEmpty());
        QCOMPARE(r.Time.size(), 19); // with seconds
        const int x = m.TimeToX(Day0 + 610 * Minute) + 2;
        const TMachineEnvRec k1 =
            FRecords.Recs[size_t(FRecords.FindMachine(QStringLiteral("K1")).first + 610)];
        QCOMPARE(m.MachineValuesAt(x)[0], QStringLiteral("%1℃/%2%/%3g/m³")
                                              .arg(k1.Temperature, 0, 'f', 1)
                                              .arg(k1.RH, 0, 'f', 1)
                                              .arg(k1.AbsH, 0, 'f', 1));
        // K2 stopped at minute 1319: nothing near 23:00.
        m.ZoomTo(Day0 + 1370 * Minute, Day0 + 1390 * Minute);
        QCOMPARE(m.MachineValuesAt(400)[1], QStringLiteral("------/-----/-------"));
    }
};

QTEST_GUILESS_MAIN(tst_env_chart_model)
#include "tst_env_chart_model.moc"
