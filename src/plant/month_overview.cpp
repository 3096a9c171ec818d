/*
 * Turns a month of streamed readings into one cell per machine and day, and gives each cell its
 * colour, text and hint. Readings gather for one machine at a time; the next machine, or the end
 * of the stream, makes the builder cut them into days and judge each day by that machine's limits.
 * Within a machine they must arrive in time order, because the day borders are found by binary
 * search.
 */
#include "plant/month_overview.h"

#include "base/format.h"
#include "plant/out_of_limits.h"

#include <algorithm>
#include <cmath>

TDateTime MonthStart(const QDate& day) {
    return ToDateTime(QDateTime(QDate(day.year(), day.month(), 1), QTime(0, 0)));
}

// The exclusive end: midnight opening the next month, so any day in December 2023 gives 1 January
// 2024.
TDateTime MonthEnd(const QDate& day) {
    return ToDateTime(QDateTime(QDate(day.year(), day.month(), 1).addMonths(1), QTime(0, 0)));
}

// No readings gives 0, a fully transparent colour, which keeps an unrecorded day distinct from the
// green of a day without periods.
quint32 MonthDayColour(const TMonthDay& day) {
    const auto rgb = [](int r, int g, int b) {
        return 0xFF000000u | quint32(r) << 16 | quint32(g) << 8 | quint32(b);
    };
    if (!day.HasReadings)
        return 0;
    if (day.Periods == 0)
        return rgb(200, 235, 200);
    // The square root lifts short times: ten minutes already show plainly.
    // A day with any period never passes for a clean one, however short.
    const double f = std::sqrt(std::clamp(day.MinutesOut / 1440.0, 0.02, 1.0));
    // Blends from a to b by f: 360 minutes out is a quarter of the day, so f is 0.5 and the colour
    // becomes (213, 115, 60).
    const auto mix = [f](int a, int b) { return int(std::lround(a + (b - a) * f)); };
    return rgb(mix(255, 170), mix(230, 0), mix(120, 0));
}

QString MonthDayText(const TMonthDay& day) {
    if (!day.HasReadings)
        return QString();
    const qint64 minutes = qRound64(day.MinutesOut);
    return day.Periods > 0 && minutes == 0 ? QStringLiteral("<1") : QString::number(minutes);
}

QString MonthDayTip(const QString& machineNum, const QDate& date, const TMonthDay& day) {
    const QString head =
        QStringLiteral("%1  %2").arg(machineNum, date.toString(QStringLiteral("yyyy-MM-dd")));
    if (!day.HasReadings)
        return head + QStringLiteral("\n无记录");
    const TTemperatureStats& t = day.Temperature;
    const auto value = [](double v) {
        return std::isnan(v) ? QStringLiteral("(无)") : Fmt(QStringLiteral("%.1f℃"), v);
    };
    return head +
           QStringLiteral("\n最低 %1  最高 %2  平均 %3").arg(value(t.Min), value(t.Max), value(t.Mean)) +
           QStringLiteral("\n平均动力学温度 %1").arg(FormatMkt(t.Mkt)) +
           QStringLiteral("\n超限 %1 分钟，共 %2 段").arg(MonthDayText(day)).arg(day.Periods);
}

TMonthOverviewBuilder::TMonthOverviewBuilder(const QDate& month, const QStringList& machines,
                                             const std::map<QString, TEnvLimits>& limits)
    : FLimits(limits) {
    FOverview.Month = QDate(month.year(), month.month(), 1);
    for (const QString& num : machines) {
        // A repeated number keeps its first row.
        if (FRowOf.count(num))
            continue;
        FRowOf[num] = FOverview.Rows.size();
        FOverview.Rows.push_back({num, std::vector<TMonthDay>(size_t(FOverview.Month.daysInMonth()))});
    }
}

// The gathered rows are filed under FMachine, so they must be flushed before the name changes.
void TMonthOverviewBuilder::Machine(const QString& machineNum) {
    flush();
    FMachine = machineNum;
}

void TMonthOverviewBuilder::Row(TDateTime time, double temperature, double rh) {
    TMachineEnvRec r;
    r.RecTime = time;
    r.Temperature = temperature;
    r.RH = rh;
    FRows.push_back(std::move(r));
    ++FCount;
}

// Rows of a machine outside the requested list are dropped here. A machine's readings should come
// in one run, since a second run would overwrite the days it touches.
void TMonthOverviewBuilder::flush() {
    const auto row = FRowOf.find(FMachine);
    if (FRows.empty() || row == FRowOf.end()) {
        FRows.clear();
        return;
    }
    const auto found = FLimits.find(FMachine);
    const TEnvLimits limits = found != FLimits.end() ? found->second : TEnvLimits{};
    std::vector<TMonthDay>& days = FOverview.Rows[row->second].Days;
    auto from = FRows.begin();
    for (size_t d = 0; d < days.size(); ++d) {
        const QDate date = FOverview.Month.addDays(qint64(d));
        const TDateTime dayEnd = ToDateTime(QDateTime(date.addDays(1), QTime(0, 0)));
        // A reading exactly at midnight belongs to the day it opens. Each search starts where the
        // previous day ended.
        const auto to = std::partition_point(
            from, FRows.end(), [dayEnd](const TMachineEnvRec& r) { return r.RecTime < dayEnd; });
        const int lo = int(from - FRows.begin()), hi = int(to - FRows.begin());
        from = to;
        if (lo == hi)
            continue;
        TMonthDay& day = days[d];
        day.HasReadings = true;
        // Each day judged on its own, as loading that day judges it.
        std::vector<TOutOfLimitsPeriod> periods = FindMachineOutOfLimits(FRows, lo, hi, dayEnd, limits, FMachine);
        day.Periods = int(periods.size());
        // The time any period covers: temperature and humidity out together count once.
        double covered = 0, start = 0, end = 0;
        bool open = false;
        for (const TOutOfLimitsPeriod& p : periods) {
            if (open && p.Start <= end) {
                end = std::max(end, p.End);
                continue;
            }
            if (open)
                covered += end - start;
            start = p.Start;
            end = p.End;
            open = true;
        }
        // The loop adds a stretch only when a later one begins, so the last is added here.
        if (open)
            covered += end - start;
        day.MinutesOut = covered * 1440.0;
        day.Temperature = TemperatureStats(FRows, lo, hi, dayEnd);
    }
    FRows.clear();
}

TMonthOverview TMonthOverviewBuilder::Finish() {
    // No further Machine call follows the last machine, so its rows are still waiting.
    flush();
    // The result is moved out, so the builder is spent afterwards.
    return std::move(FOverview);
}
