#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

// One row of vwMachineLatestStatus: a machine's place and its latest reading.
// Missing readings are NaN.
class TMStatus {
public:
    QString MachineNum;
    QString MachineClass;
    QString MachinePosition;
    QString MachineLocation;
    double LayoutLeft = 0;
    double LayoutTop = 0;
    double LayoutWidth = 0;
    double LayoutHeight = 0;
    bool CommFailure = false;
    bool HasSensor = false;
    double Temperature;
    double RH;
    double AbsH;
    qint32 AlertT = 0;
    qint32 AlertRH = 0;
    qint32 AlertAbsH = 0;

    TMStatus();

    // An unreachable controller is reported as such, never as an alarm.
    bool IsAlarm() const;
    // Neither temperature nor RH was read; the communication state does not matter.
    bool IsSensorFailure() const;
    // "温度↑ 相对湿度↓ ..." for the non-zero alert codes.
    QString AlertText() const;
};

// Names counted by GetClassStats: Names holds them joined by CR LF.
struct TNameList {
    qint32 Count = 0;
    QString Names;
    void Add(const QString& name);
};

struct TClassStats {
    QString Location;
    QString MachineClass;
    TNameList All;
    TNameList CommFailures;
    TNameList SensorFailures;
    TNameList AlertsT;
    TNameList AlertsRH;
    TNameList AlertsAbsH;
    TNameList Alarms; // "number alert-words" per machine in alarm
};

// The latest status of every machine, as the layout store read them in one
// go, and the machines of one location grouped by class for the statistics.
// The program has one, created at start-up and reached through the module
// context; it holds what it is given and reads nothing itself, so a refresh
// walks one way: the store reads, the list takes the result.
class TAllMachinesStatus {
public:
    TAllMachinesStatus();
    ~TAllMachinesStatus();
    TAllMachinesStatus(const TAllMachinesStatus&) = delete;
    TAllMachinesStatus& operator=(const TAllMachinesStatus&) = delete;

    // Takes these statuses, a whole read, as the loaded list, in this order;
    // whoever still holds an old status keeps it (shared). The store reads
    // into a list of its own first, so a read that fails part-way leaves the
    // statuses of the last good load (stale, but not blank).
    void Replace(std::vector<std::shared_ptr<TMStatus>> items);
    // The same for statuses that did not come from the view (benchmarks, tests).
    void Assign(std::vector<std::unique_ptr<TMStatus>> items);
    bool Loaded() const { return FLoaded; }

    int Count() const { return int(FItems.size()); }
    TMStatus* Items(int index) const { return FItems[size_t(index)].get(); }
    // Exact, case-sensitive; nil when absent. The first of equal numbers.
    std::shared_ptr<TMStatus> FindByNum(const QString& machineNum);

    // Groups the machines at the location and below it by class; the empty
    // location means every machine.
    void SetGroupLocation(const QString& location);
    const QString& GroupLocation() const { return FGroupLocation; }
    int GroupCount() const { return int(FGroups.size()); }
    QString GroupName(int index) const { return FGroups[size_t(index)].Name; }
    void GetClassStats(const QString& machineClass, TClassStats& stats) const;

private:
    struct TGroup {
        QString Name;
        std::vector<TMStatus*> Machines; // not owned
    };
    void ClearGroups();
    void Clear();
    bool InGroupLocation(const TMStatus* status) const;
    void GroupAdd(TMStatus* status);

    std::vector<std::shared_ptr<TMStatus>> FItems;
    QHash<QString, int> FIndex; // machine number -> first index into FItems
    bool FLoaded = false;
    QString FGroupLocation;
    std::vector<TGroup> FGroups;
    QHash<QString, int> FGroupIndex; // case-folded class name -> index into FGroups
};
