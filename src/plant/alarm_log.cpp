/*
 * Turns the answers given to alarms into op_log descriptions and works out from such rows which
 * answers hold. The row builders collect key and value fields and pass them through one formatter;
 * TAlarmLog::Add parses the rows read back, and the lookups work on those parsed fields under the
 * same keys. No answer is stored as a state: a lookup scans the held rows anew, so rows must be
 * added before they are asked about, and dropping old rows can change the result.
 */
#include "plant/alarm_log.h"

#include <algorithm>

namespace {

// These keys go into stored rows and are used to read them back: after renaming one, rows written
// under the old name would no longer match.
const QString MachineKey = QStringLiteral("machine");
const QString KindKey = QStringLiteral("kind");
const QString SinceKey = QStringLiteral("since");
const QString SinceFromKey = QStringLiteral("since_from");
const QString WordsKey = QStringLiteral("words");
const QString LastKey = QStringLiteral("last");
const QString CommentKey = QStringLiteral("comment");
const QString HoursKey = QStringLiteral("hours");
const QString UntilKey = QStringLiteral("until");
const QString ReasonKey = QStringLiteral("reason");

QString timeText(TDateTime t) {
    return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), t);
}

QString sinceFromText(TAlarmSince from) {
    switch (from) {
    case TAlarmSince::Reading:
        return QStringLiteral("reading");
    case TAlarmSince::BeforeLookBack:
        return QStringLiteral("before");
    case TAlarmSince::FirstSeen:
        break;
    }
    return QStringLiteral("seen");
}

TAlarmLogWrite written(const QString& opType, const TOpDescFields& fields, const QString& cutKey) {
    const TOpDescText text = FormatOpDesc(fields, cutKey);
    return {opType, text.Text, text.Cut};
}

} // namespace

QString AlarmAckOpType() {
    return QStringLiteral("报警确认");
}
QString AlarmShelveOpType() {
    return QStringLiteral("报警屏蔽");
}
QString AlarmUnshelveOpType() {
    return QStringLiteral("报警屏蔽解除");
}
QStringList AlarmOpTypes() {
    return {AlarmAckOpType(), AlarmShelveOpType(), AlarmUnshelveOpType()};
}

TAlarmLogWrite AcknowledgeRow(const TAlarm& a, const QString& comment) {
    TOpDescFields f{{MachineKey, a.MachineNum},
                    {KindKey, AlarmKindText(a.Kind)},
                    {SinceKey, timeText(a.Since)},
                    {SinceFromKey, sinceFromText(a.SinceFrom)}};
    if (!a.Words.isEmpty())
        f.append({WordsKey, a.Words});
    // A sensor without a single reading has LastReading 0, which must not be formatted as if it
    // were a time.
    if (a.Kind == TAlarmKind::DataStopped)
        f.append({LastKey, a.LastReading > 0 ? timeText(a.LastReading) : QStringLiteral("none")});
    f.append({CommentKey, comment});
    return written(AlarmAckOpType(), f, CommentKey);
}

TAlarmLogWrite ShelveRow(const QString& machineNum, int hours, const QString& reason) {
    TOpDescFields f{{MachineKey, machineNum}};
    // Either hours or until is written. Shelving looks at hours alone, so a row without that key
    // counts as one until normal.
    if (hours > 0)
        f.append({HoursKey, QString::number(hours)});
    else
        f.append({UntilKey, QStringLiteral("normal")});
    f.append({ReasonKey, reason});
    return written(AlarmShelveOpType(), f, ReasonKey);
}

TAlarmLogWrite UnshelveRow(const QString& machineNum, const QString& comment) {
    return written(AlarmUnshelveOpType(), {{MachineKey, machineNum}, {CommentKey, comment}}, CommentKey);
}

int TAlarmLog::Add(const std::vector<TAlarmLogRow>& rows) {
    int added = 0;
    for (const TAlarmLogRow& r : rows) {
        if (FRows.count(r.LogID))
            continue;
        TRow row{r, {}, false};
        // A row without a machine cannot be matched by the lookups, so it is held like one that
        // does not parse; it still counts for HighestID.
        if (const std::optional<TOpDescFields> f = ParseOpDesc(r.OpDesc); f && OpDescHas(*f, MachineKey)) {
            row.Fields = *f;
            row.Parsed = true;
        }
        FRows.emplace(r.LogID, std::move(row));
        ++added;
    }
    return added;
}

void TAlarmLog::ForgetBefore(TDateTime time) {
    // The map is ordered by log_id, not by time, so the whole of it is walked. erase answers the
    // next row, so no row is stepped over.
    for (auto it = FRows.begin(); it != FRows.end();)
        it = it->second.Row.OpTime < time ? FRows.erase(it) : std::next(it);
}

TAlarmAnswer TAlarmLog::Acknowledgement(const QString& machineNum, TAlarmKind kind, TDateTime since,
                                        bool anyTime) const {
    // A second's tolerance: op_time and the readings' times are whole seconds.
    constexpr double Second = 1.0 / 86400.0;
    const TRow* found = nullptr;
    for (const auto& [id, r] : FRows) {
        // An unknown kind text gives no kind, which differs from every kind asked for, so such a
        // row is passed over.
        if (!r.Parsed || r.Row.OpType != AlarmAckOpType() ||
            OpDescValue(r.Fields, MachineKey) != machineNum ||
            AlarmKindFromText(OpDescValue(r.Fields, KindKey)) != kind)
            continue;
        // With since at 10:00:00.4, an answer stored as 10:00:00 still counts, as 10:00:01 is not
        // before since.
        if (!anyTime && r.Row.OpTime + Second < since)
            continue;
        // Rows come by ascending log_id, so of two with the same time the higher log_id wins.
        if (!found || r.Row.OpTime >= found->Row.OpTime)
            found = &r;
    }
    if (!found)
        return {};
    return {found->Row.LogID, found->Row.Operator, found->Row.Client, found->Row.OpTime,
            OpDescValue(found->Fields, CommentKey)};
}

TShelving TAlarmLog::Shelving(const QString& machineNum, TDateTime now,
                              std::optional<TDateTime> alarmSince) const {
    const TRow* last = nullptr;
    for (const auto& [id, r] : FRows) {
        if (!r.Parsed || OpDescValue(r.Fields, MachineKey) != machineNum ||
            (r.Row.OpType != AlarmShelveOpType() && r.Row.OpType != AlarmUnshelveOpType()))
            continue;
        // By the server's time; rows of one second by their key.
        if (!last || r.Row.OpTime >= last->Row.OpTime)
            last = &r;
    }
    // The newest row decides alone: an unshelve row cancels what came before it, and a second
    // shelving replaces the first, even one with more hours.
    if (!last || last->Row.OpType != AlarmShelveOpType())
        return {};
    TShelving s;
    static_cast<TAlarmAnswer&>(s) = {last->Row.LogID, last->Row.Operator, last->Row.Client, last->Row.OpTime,
                                     OpDescValue(last->Fields, ReasonKey)};
    s.Hours = OpDescValue(last->Fields, HoursKey).toInt();
    // Shelved at 08:00 for 2 hours: in force at 09:59, over at exactly 10:00.
    if (s.Hours > 0)
        return s.Until() > now ? s : TShelving{};
    // Until normal: the episode it was given for must still run.
    constexpr double Second = 1.0 / 86400.0;
    // A shelving given at 08:00 lapses once the machine's earliest alarm dates from 09:00, as the
    // machine was normal in between.
    if (!alarmSince || *alarmSince > s.Time + Second)
        return {};
    return s;
}

QStringList RecentComments(const TAlarmLog& log, const QString& opType, int count) {
    std::vector<std::pair<TDateTime, QString>> found;
    log.ForEach([&](const TAlarmLogRow& row, const TOpDescFields& fields) {
        if (row.OpType != opType)
            return;
        const QString text = OpDescValue(fields, opType == AlarmShelveOpType() ? ReasonKey : CommentKey);
        if (!text.isEmpty())
            found.emplace_back(row.OpTime, text);
    });
    // Rows arrive by log_id, so they are put in time order here; a stable sort lets rows with
    // equal times keep their log_id order.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList recent;
    // A repeated text keeps the place of its latest use: from A, B, A, C with count 2 the result
    // is A, B.
    for (const auto& [time, text] : found)
        if (!recent.contains(text) && recent.size() < count)
            recent.append(text);
    return recent;
}
