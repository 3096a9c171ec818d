#pragma once

#include "base/date_time.h"
#include "plant/alarm_watch.h"
#include "plant/op_desc.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

// The answers people give to alarms, kept as operation log rows that every
// PC reads: "报警确认" acknowledges one alarm's episode, "报警屏蔽" shelves a
// machine for some hours or until it returns to normal, "报警屏蔽解除" ends
// a shelving early. Their descriptions are op_desc fields (op_desc.h);
// docs/op-log-format.md lists the keys.
QString AlarmAckOpType();
QString AlarmShelveOpType();
QString AlarmUnshelveOpType();
QStringList AlarmOpTypes();

// One row of op_log as read.
struct TAlarmLogRow {
    qint64 LogID = 0;
    TDateTime OpTime = 0; // the server's time of the insert
    QString Operator;
    QString Client;
    QString OpType;
    QString OpDesc;
};

// A row to write: its kind and description; Cut when the comment or reason
// was shortened to fit op_desc.
struct TAlarmLogWrite {
    QString OpType;
    QString OpDesc;
    bool Cut = false;
};
TAlarmLogWrite AcknowledgeRow(const TAlarm& alarm, const QString& comment);
// hours 0: until the machine returns to normal.
TAlarmLogWrite ShelveRow(const QString& machineNum, int hours, const QString& reason);
TAlarmLogWrite UnshelveRow(const QString& machineNum, const QString& comment);

// Who answered, when, from where and with what words.
struct TAlarmAnswer {
    qint64 LogID = 0; // 0: no answer
    QString Operator;
    QString Client;
    TDateTime Time = 0;
    QString Comment;
    explicit operator bool() const { return LogID != 0; }
};

struct TShelving : TAlarmAnswer {
    int Hours = 0; // 0: until the machine returns to normal
    // When a timed shelving ends, by the server's clock.
    TDateTime Until() const { return Time + Hours / 24.0; }
};

// The alarm rows read so far, each once whatever reads brought it again.
class TAlarmLog {
public:
    // Takes the rows not held yet; answers how many were new. A row whose
    // description does not parse is held (it is not read again) but answers
    // nothing.
    int Add(const std::vector<TAlarmLogRow>& rows);
    int Count() const { return int(FRows.size()); }
    qint64 HighestID() const { return FRows.empty() ? 0 : FRows.rbegin()->first; }
    // Rows written before the time are let go.
    void ForgetBefore(TDateTime time);

    // The newest acknowledgement of the machine's alarm of that kind written
    // during its episode: at or after since, or at any time held when the
    // episode's start lies before what anything here saw (anyTime).
    TAlarmAnswer Acknowledgement(const QString& machineNum, TAlarmKind kind, TDateTime since,
                                 bool anyTime) const;
    // The machine's shelving in force at the server's time now: its newest
    // shelving row, unless a later row ended it. A timed one holds until its
    // hours have passed; one until normal holds while the machine has an
    // alarm that began before it (alarmSince, the earliest start of the
    // machine's alarms now; none: it is normal).
    TShelving Shelving(const QString& machineNum, TDateTime now, std::optional<TDateTime> alarmSince) const;

    // The held rows, by log_id.
    template <typename F> void ForEach(F&& f) const {
        for (const auto& [id, r] : FRows)
            f(r.Row, r.Fields);
    }

private:
    struct TRow {
        TAlarmLogRow Row;
        TOpDescFields Fields;
        bool Parsed = false;
    };
    std::map<qint64, TRow> FRows; // by log_id
};

// The comments or reasons of the newest rows of the kind, newest first, each
// once, at most count of them: what a dialog offers again.
QStringList RecentComments(const TAlarmLog& log, const QString& opType, int count);
