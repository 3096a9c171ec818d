#pragma once

#include "base/date_time.h"
#include "plant/alarm_board.h"

#include <QString>

#include <deque>
#include <map>
#include <utility>
#include <vector>

class IAlarmStore;
class IThresholdsStore;
class TAllMachinesStatus;
class TArea;

// Who writes an answer: the person at the desk and the desk.
struct TAlarmAuthor {
    QString Operator;
    QString Client;
};

// The alarms' states as every PC shares them, kept up by the status view's
// refresh: the operation log's alarm rows read by key, the data stops and
// the episodes' starts of the area shown; and the answers people give,
// written as one transaction each.
class TAlarmMonitor {
public:
    // A row given its id but not yet committed is seen within this long by
    // the server's clock; reads look back that far by key (docs/op-log-format.md).
    static constexpr double LateCommitDays = 10.0 / 1440.0;
    // The ids of the first read's pages back from the newest: the first
    // page's, doubling up to the largest.
    static constexpr qint64 FirstPageIDs = 1000;
    static constexpr qint64 PageIDs = 100000;
    // At most this many pages: a first read never walks the whole log.
    static constexpr int MaxPages = 60;

    // Without a store nothing is read or written: the alarms follow the
    // statuses alone, by the PC's clock.
    TAlarmMonitor(const IAlarmStore* store, const IThresholdsStore* thresholds)
        : FStore(store), FThresholds(thresholds) {}

    bool Active() const { return FStore != nullptr; }
    // One refresh, after the statuses were read: answers the alarms due to
    // be announced. dataStopMinutes 0: no data stops.
    std::vector<TAlarm> Refresh(const TAllMachinesStatus& statuses, const TArea* area, TDateTime localNow,
                                int dataStopMinutes, double noticeDelay);
    // The server's time of the last refresh (the PC's without a store).
    TDateTime Now() const { return FNow; }
    const TAlarmBoard& Board() const { return FBoard; }
    std::vector<TAlarmEntry> Entries() const { return FBoard.Entries(FNow); }
    bool Shelved(const QString& machineNum) const { return bool(FBoard.ShelvingOf(machineNum, FNow)); }
    // The area's machines whose data stopped, with their last reading (0: none).
    const std::map<QString, TDateTime>& Stopped() const { return FStopped; }

    // Each answer writes its rows in one transaction and reads the new rows
    // back; answers whether a comment or reason was cut to fit.
    bool Acknowledge(const std::vector<TAlarm>& alarms, const QString& comment, const TAlarmAuthor& by);
    bool Shelve(const QString& machineNum, int hours, const QString& reason, const TAlarmAuthor& by);
    bool Unshelve(const QString& machineNum, const QString& comment, const TAlarmAuthor& by);

private:
    void readLog();
    void readFirst();
    bool write(const std::vector<TAlarmLogWrite>& rows, const TAlarmAuthor& by);

    const IAlarmStore* FStore;
    const IThresholdsStore* FThresholds;
    TAlarmBoard FBoard;
    TDateTime FNow = 0;
    std::map<QString, TDateTime> FStopped;
    // (server time, highest log_id then), oldest first: where the next read
    // by key starts.
    std::deque<std::pair<TDateTime, qint64>> FMarks;
    bool FFirstRead = false;
};
