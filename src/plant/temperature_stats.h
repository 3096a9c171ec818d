#pragma once

#include "base/date_time.h"
#include "plant/machine_running_env.h"

#include <QString>

#include <limits>
#include <map>
#include <memory>
#include <vector>

// The mean kinetic temperature (平均动力学温度): the one constant temperature
// that would age stored goods as much as the temperatures they went through,
// by the Arrhenius relation with ΔH/R = 10000 K (ΔH = 83.144 kJ/mol, as the
// pharmacopoeias take it):
//   MKT = (ΔH/R) / -ln( Σ wᵢ·exp(-(ΔH/R)/Tᵢ) / Σ wᵢ ),  T in kelvin.
constexpr double MktActivationKelvin = 10000.0;
// Readings at or above this are left out, with the time they stand for.
constexpr double MktTemperatureBelow = 50.0;

// MKT in ℃ of temperatures (℃) with their weights; NaN when no weight is
// positive.
double MeanKineticTemperature(const std::vector<double>& temperatures, const std::vector<double>& weights);

// A machine's temperatures over a range, each reading weighted by its share
// of the time: it stands for the time until the machine's next reading (the
// last one until the range's end), never for longer than the machine's
// MaxReadingGap, since a stop in recording is time nobody measured. Readings
// without a temperature or at 50 ℃ and above are left out.
struct TTemperatureStats {
    double Min = std::numeric_limits<double>::quiet_NaN();
    double Max = std::numeric_limits<double>::quiet_NaN();
    double Mean = std::numeric_limits<double>::quiet_NaN(); // time-weighted
    double Mkt = std::numeric_limits<double>::quiet_NaN();
    int Readings = 0;
};

// Of rows [lo, hi) of recs, one machine's in time order, for a range ending
// at `to`; maxGap as MaxReadingGap gives it for those rows.
TTemperatureStats TemperatureStats(const TArrayOfMachineEnvRec& recs, int lo, int hi, TDateTime to,
                                   double maxGap);
// The same with the gap bar of those rows.
TTemperatureStats TemperatureStats(const TArrayOfMachineEnvRec& recs, int lo, int hi, TDateTime to);

// "26.12℃", or "(无)" without a value.
QString FormatMkt(double mkt);

// Every machine's TemperatureStats from readings as they stream in (machine
// and time order), keeping one machine's rows at a time.
class TTemperatureStatsBuilder {
public:
    explicit TTemperatureStatsBuilder(TDateTime to) : FTo(to) {}
    void Machine(const QString& machineNum);
    void Row(TDateTime time, double temperature);
    // The statistics by machine; the builder is spent.
    std::map<QString, TTemperatureStats> Finish();

private:
    void flush();
    TDateTime FTo;
    QString FMachine;
    TArrayOfMachineEnvRec FRows;
    std::map<QString, TTemperatureStats> FStats;
};

// The extremes and every machine's statistics from one pass over the rows.
struct TRangeAndStatsBuilder {
    TEnvRangeBuilder Range;
    TTemperatureStatsBuilder Stats;
    void Machine(const QString& num) {
        Range.Machine(num);
        Stats.Machine(num);
    }
    void Row(TDateTime time, double temperature, double rh) {
        Range.Row(time, temperature, rh);
        Stats.Row(time, temperature);
    }
};
