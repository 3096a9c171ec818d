/*
 * Turns a machine's temperature readings into minimum, maximum, time-weighted mean and mean
 * kinetic temperature. Rows come in as a range of an array, or one by one through the builder,
 * which hands them to the same calculation when the next machine starts or Finish is called. Rows
 * must be in time order, because a weight is the distance to the following row.
 */
#include "plant/temperature_stats.h"

#include "base/format.h"
#include "plant/out_of_limits.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double Kelvin = 273.15;
} // namespace

double MeanKineticTemperature(const std::vector<double>& temperatures, const std::vector<double>& weights) {
    // exp(-10000/T) is about 1e-15 at room temperature: well inside double's
    // range, so the plain sum loses nothing that matters.
    double sum = 0, total = 0;
    for (size_t i = 0; i < temperatures.size() && i < weights.size(); ++i) {
        // The negated test also skips a NaN weight.
        if (!(weights[i] > 0) || std::isnan(temperatures[i]))
            continue;
        sum += weights[i] * std::exp(-MktActivationKelvin / (temperatures[i] + Kelvin));
        total += weights[i];
    }
    // A sum that underflowed to zero would come out below as a false -273.15.
    if (!(total > 0) || !(sum > 0))
        return std::numeric_limits<double>::quiet_NaN();
    // Equal weights at 20 and 30 ℃ give about 26.3, above the plain mean of 25, because warmth
    // counts exponentially.
    return MktActivationKelvin / -std::log(sum / total) - Kelvin;
}

TTemperatureStats TemperatureStats(const TArrayOfMachineEnvRec& recs, int lo, int hi, TDateTime to,
                                   double maxGap) {
    TTemperatureStats s;
    std::vector<double> values, weights;
    values.reserve(size_t(std::max(hi - lo, 0)));
    weights.reserve(values.capacity());
    for (int i = lo; i < hi; ++i) {
        const double t = recs[size_t(i)].Temperature;
        if (std::isnan(t) || t >= MktTemperatureBelow)
            continue;
        // The following row counts even if it is left out itself, so its time is not credited to
        // this reading.
        const TDateTime next = i + 1 < hi ? recs[size_t(i) + 1].RecTime : to;
        values.push_back(t);
        weights.push_back(std::clamp(next - recs[size_t(i)].RecTime, 0.0, maxGap));
        // The first reading replaces the NaN, which std::min and std::max would otherwise keep.
        s.Min = s.Readings ? std::min(s.Min, t) : t;
        s.Max = s.Readings ? std::max(s.Max, t) : t;
        ++s.Readings;
    }
    if (s.Readings == 0)
        return s;
    double total = 0, weighted = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        total += weights[i];
        weighted += weights[i] * values[i];
    }
    if (!(total > 0)) {
        // Readings that stand for no time (one at the very end): each counts alike.
        std::fill(weights.begin(), weights.end(), 1.0);
        total = double(weights.size());
        weighted = 0;
        for (double v : values)
            weighted += v;
    }
    s.Mean = weighted / total;
    s.Mkt = MeanKineticTemperature(values, weights);
    return s;
}

TTemperatureStats TemperatureStats(const TArrayOfMachineEnvRec& recs, int lo, int hi, TDateTime to) {
    return TemperatureStats(recs, lo, hi, to, MaxReadingGap(recs, lo, hi));
}

QString FormatMkt(double mkt) {
    return std::isnan(mkt) ? QStringLiteral("(无)") : Fmt(QStringLiteral("%.2f℃"), mkt);
}

void TTemperatureStatsBuilder::Machine(const QString& machineNum) {
    flush();
    FMachine = machineNum;
}

void TTemperatureStatsBuilder::Row(TDateTime time, double temperature) {
    TMachineEnvRec r;
    r.RecTime = time;
    r.Temperature = temperature;
    FRows.push_back(std::move(r));
}

void TTemperatureStatsBuilder::flush() {
    // A machine without rows gets no entry; one that comes back later with rows replaces its
    // earlier result.
    if (!FRows.empty())
        FStats[FMachine] = TemperatureStats(FRows, 0, int(FRows.size()), FTo);
    FRows.clear();
}

std::map<QString, TTemperatureStats> TTemperatureStatsBuilder::Finish() {
    // The last machine has no following Machine call to flush it.
    flush();
    return std::move(FStats);
}
