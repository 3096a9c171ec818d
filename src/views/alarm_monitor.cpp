#include "views/alarm_monitor.h"

#include "plant/factory_layout.h"
#include "plant/machine_latest_status.h"
#include "store/store_interfaces.h"

#include <limits>
#include <stdexcept>

void TAlarmMonitor::readFirst() {
    // The server's time and highest key, then pages back by key, each twice
    // the one before, until a page begins before the look back: op_log may
    // have no index but its key.
    const TAlarmLogRead head = FStore->ReadAlarmRows(std::numeric_limits<qint64>::max());
    FNow = head.ServerNow;
    qint64 hi = head.MaxLogID;
    qint64 size = FirstPageIDs;
    // The low end of the first page that began before the late-commit
    // window: a row still uncommitted at this read got its id after it.
    qint64 seed = -1;
    for (int page = 0; page < MaxPages && hi > 0; ++page) {
        const qint64 lo = qMax<qint64>(0, hi - size);
        const TAlarmLogPage rows = FStore->ReadAlarmPage(lo, hi);
        FBoard.Log().Add(rows.Rows);
        if (seed < 0 && (lo == 0 || (rows.FirstTime != 0 && rows.FirstTime < FNow - LateCommitDays)))
            seed = lo;
        if (lo == 0 || (rows.FirstTime != 0 && rows.FirstTime < FNow - TAlarmBoard::LookBackDays))
            break;
        hi = lo;
        size = qMin(size * 2, PageIDs);
    }
    FMarks.clear();
    FMarks.emplace_back(-std::numeric_limits<double>::infinity(), qMax<qint64>(0, seed < 0 ? hi : seed));
    FMarks.emplace_back(head.ServerNow, head.MaxLogID);
    FFirstRead = true;
}

void TAlarmMonitor::readLog() {
    if (!FFirstRead) {
        readFirst();
        return;
    }
    // Rows up to a mark's highest id have all committed within the window
    // after it; once the last read came that long after a mark, it saw them.
    // So a read starts at the newest such mark, and the marks before it go.
    const TDateTime lastRead = FMarks.back().first;
    while (FMarks.size() > 1 && FMarks[1].first <= lastRead - LateCommitDays)
        FMarks.pop_front();
    const TAlarmLogRead read = FStore->ReadAlarmRows(FMarks.front().second);
    FNow = read.ServerNow;
    FBoard.Log().Add(read.Rows);
    FMarks.emplace_back(read.ServerNow, read.MaxLogID);
}

std::vector<TAlarm> TAlarmMonitor::Refresh(const TAllMachinesStatus& statuses, const TArea* area,
                                           TDateTime localNow, int dataStopMinutes, double noticeDelay) {
    FBoard.SetNoticeDelay(noticeDelay);
    if (!FStore) {
        FNow = localNow;
        FStopped.clear();
        return FBoard.Update(TAlarmBoard::Present(statuses, {}), FNow, QString());
    }
    readLog();
    FStopped.clear();
    QStringList machines;
    QString scope;
    if (area) {
        machines = area->FMachineNums;
        scope = area->FLocation;
        if (dataStopMinutes > 0) {
            // A sensor that never reported has not stopped: it has no data to stop.
            const std::map<QString, TDateTime> latest = FStore->ReadLatestReadingTimes(scope);
            FStopped = StoppedMachines(statuses, latest, FNow, dataStopMinutes);
        }
    }
    const std::vector<TAlarm> present = TAlarmBoard::Present(statuses, FStopped);
    const QStringList starts = FBoard.StartsToRead(present, machines);
    if (!starts.isEmpty()) {
        const TDateTime from = FNow - TAlarmBoard::LookBackDays;
        const TAlarmReadings readings = FStore->ReadReadings(starts, from);
        const std::map<QString, TEnvThresholds> limits =
            FThresholds ? FThresholds->Read(starts) : std::map<QString, TEnvThresholds>{};
        FBoard.TakeStarts(present, starts, readings, limits, statuses, from);
    }
    return FBoard.Update(present, FNow, scope);
}

bool TAlarmMonitor::write(const std::vector<TAlarmLogWrite>& rows, const TAlarmAuthor& by) {
    if (!FStore)
        throw std::logic_error("no alarm store in this context");
    FStore->WriteAlarmRows(by.Operator, by.Client, rows);
    readLog();
    bool cut = false;
    for (const TAlarmLogWrite& r : rows)
        cut = cut || r.Cut;
    return cut;
}

bool TAlarmMonitor::Acknowledge(const std::vector<TAlarm>& alarms, const QString& comment,
                                const TAlarmAuthor& by) {
    std::vector<TAlarmLogWrite> rows;
    for (const TAlarm& a : alarms)
        rows.push_back(AcknowledgeRow(a, comment));
    return write(rows, by);
}

bool TAlarmMonitor::Shelve(const QString& machineNum, int hours, const QString& reason,
                           const TAlarmAuthor& by) {
    return write({ShelveRow(machineNum, hours, reason)}, by);
}

bool TAlarmMonitor::Unshelve(const QString& machineNum, const QString& comment, const TAlarmAuthor& by) {
    return write({UnshelveRow(machineNum, comment)}, by);
}
