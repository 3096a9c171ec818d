/*
 * Holds the latest status of the machines and answers lookups by number and statistics by class. A
 * load goes through Replace, which rebuilds the list, the number index and the class groups
 * together; GetClassStats then reads only the groups. The groups cover just the machines at or
 * below the group location, which outlives a reload, so changing it regroups the items already
 * held.
 */
#include "plant/machine_latest_status.h"

#include <cmath>
#include <limits>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

void appendWord(QString& text, const QString& word) {
    if (!text.isEmpty())
        text += QLatin1Char(' ');
    text += word;
}

} // namespace

// ------------------------------------------------------------------ TMStatus

TMStatus::TMStatus() : Temperature(NaN), RH(NaN), AbsH(NaN) {}

bool TMStatus::IsAlarm() const {
    return !CommFailure && HasSensor && (AlertT != 0 || AlertRH != 0 || AlertAbsH != 0);
}

bool TMStatus::IsSensorFailure() const {
    // One missing value is not enough: a NaN temperature with a readable RH is no sensor failure.
    // AbsH is not consulted.
    return HasSensor && std::isnan(Temperature) && std::isnan(RH);
}

// The signs choose the arrows, so AlertT -1 with AlertRH 1 gives "温度↓ 相对湿度↑"; empty without
// alerts.
QString TMStatus::AlertText() const {
    QString text;
    if (AlertT != 0)
        appendWord(text, AlertT < 0 ? QStringLiteral("温度↓") : QStringLiteral("温度↑"));
    if (AlertRH != 0)
        appendWord(text, AlertRH < 0 ? QStringLiteral("相对湿度↓") : QStringLiteral("相对湿度↑"));
    if (AlertAbsH != 0)
        appendWord(text, AlertAbsH < 0 ? QStringLiteral("绝对湿度↓") : QStringLiteral("绝对湿度↑"));
    return text;
}

void TNameList::Add(const QString& name) {
    if (!Names.isEmpty())
        Names += QLatin1String("\r\n");
    Names += name;
    ++Count;
}

// -------------------------------------------------------- TAllMachinesStatus

TAllMachinesStatus::TAllMachinesStatus() = default;
TAllMachinesStatus::~TAllMachinesStatus() {
    Clear();
}

void TAllMachinesStatus::ClearGroups() {
    FGroups.clear();
    FGroupIndex.clear();
}

void TAllMachinesStatus::Clear() {
    // The groups hold plain pointers to the items, so they go before the items that keep those
    // alive.
    ClearGroups();
    FItems.clear();
    FIndex.clear();
}

void TAllMachinesStatus::Replace(std::vector<std::shared_ptr<TMStatus>> items) {
    Clear();
    FItems = std::move(items);
    for (size_t i = 0; i < FItems.size(); ++i) {
        TMStatus* s = FItems[i].get();
        // With a duplicate number the first item stays the one found, yet both are kept and
        // counted in their group. Items must not be null.
        if (!FIndex.contains(s->MachineNum))
            FIndex.insert(s->MachineNum, int(i));
        GroupAdd(s);
    }
    FLoaded = true;
}

void TAllMachinesStatus::Assign(std::vector<std::unique_ptr<TMStatus>> items) {
    std::vector<std::shared_ptr<TMStatus>> shared;
    shared.reserve(items.size());
    for (auto& s : items)
        shared.push_back(std::move(s));
    Replace(std::move(shared));
}

std::shared_ptr<TMStatus> TAllMachinesStatus::FindByNum(const QString& machineNum) {
    const auto it = FIndex.constFind(machineNum);
    return it == FIndex.constEnd() ? nullptr : FItems[size_t(*it)];
}

bool TAllMachinesStatus::InGroupLocation(const TMStatus* status) const {
    if (!status)
        return false;
    if (FGroupLocation.isEmpty())
        return true;
    // The location itself or an area below it. A bare prefix is not enough:
    // the statistics of "线1" must not count the machines of a sibling "线10".
    const QString& loc = status->MachineLocation;
    const qsizetype n = FGroupLocation.size();
    // The size test comes first so that loc[n] is read only when a character follows the prefix:
    // for "线1", n is 2 and "线10" has '0' there, so it is refused.
    return loc.startsWith(FGroupLocation, Qt::CaseSensitive) &&
           (loc.size() == n || loc[n] == QLatin1Char('.'));
}

void TAllMachinesStatus::GroupAdd(TMStatus* status) {
    if (!InGroupLocation(status))
        return;
    // Classes differing only in case share one group, which keeps the spelling met first.
    const QString key = status->MachineClass.toCaseFolded();
    auto it = FGroupIndex.constFind(key);
    int index;
    if (it == FGroupIndex.constEnd()) {
        index = int(FGroups.size());
        FGroups.push_back({status->MachineClass, {}});
        FGroupIndex.insert(key, index);
    } else {
        index = it.value();
    }
    FGroups[size_t(index)].Machines.push_back(status);
}

void TAllMachinesStatus::SetGroupLocation(const QString& location) {
    if (location == FGroupLocation)
        return;
    FGroupLocation = location;
    ClearGroups();
    for (const auto& s : FItems)
        GroupAdd(s.get());
}

void TAllMachinesStatus::GetClassStats(const QString& machineClass, TClassStats& stats) const {
    stats = TClassStats();
    stats.Location = FGroupLocation;
    stats.MachineClass = machineClass;
    auto it = FGroupIndex.constFind(machineClass.toCaseFolded());
    if (it == FGroupIndex.constEnd())
        return;
    for (const TMStatus* m : FGroups[size_t(it.value())].Machines) {
        const QString& n = m->MachineNum;
        stats.All.Add(n);
        // No continue here: a machine with failed communication can still count under sensor
        // failures or the single alerts, but not under Alarms, since IsAlarm excludes it.
        if (m->CommFailure)
            stats.CommFailures.Add(n);
        if (!m->HasSensor)
            continue;
        if (m->IsSensorFailure()) {
            stats.SensorFailures.Add(n);
            // Without readings its alert flags are not counted, so a machine is never in both
            // SensorFailures and Alarms.
            continue;
        }
        if (m->AlertT != 0)
            stats.AlertsT.Add(n);
        if (m->AlertRH != 0)
            stats.AlertsRH.Add(n);
        if (m->AlertAbsH != 0)
            stats.AlertsAbsH.Add(n);
        if (m->IsAlarm())
            stats.Alarms.Add(n + QLatin1Char(' ') + m->AlertText());
    }
}
