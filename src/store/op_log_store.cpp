#include "store/op_log_store.h"

#include "db/trans_query.h"

namespace {

const QString RowColumns =
    QStringLiteral("select log_id, op_time, operator, client, op_type, op_desc from op_log ");

TOpLogRow readRow(const TSQLQueryEx& q) {
    return {q.Fields(0).AsLargeInt(), q.Fields(1).AsDateTime(), q.Fields(2).AsString(),
            q.Fields(3).AsString(),   q.Fields(4).AsString(),   q.Fields(5).AsString()};
}

} // namespace

QList<TOpLogRow> TOpLogStore::ReadPage(qint64 before, int rows) const {
    TSQLQueryEx q(FDb);
    q.SetReadOnly(true);
    q.SetSQL(RowColumns + QStringLiteral("where log_id < :before order by log_id desc limit :rows"));
    q.ParamByName(QStringLiteral("before")).SetAsLargeInt(before);
    q.ParamByName(QStringLiteral("rows")).SetAsInteger(rows);
    // The cursor reads the times as the server sends them, without parsing
    // a text per row.
    TForwardCursor cursor = q.OpenForwardOnly();
    QList<TOpLogRow> page;
    page.reserve(rows);
    const auto text = [&cursor](int col) { return QString::fromUtf8(cursor.AsBytes(col)); };
    for (; !cursor.Eof(); cursor.Next())
        page.append({cursor.AsLargeInt(0), cursor.AsDateTime(1), text(2), text(3), text(4),
                     cursor.IsNull(5) ? QString() : text(5)});
    q.Free();
    return page;
}

TOpLogRow TOpLogStore::RowAtOrBelow(qint64 id) const {
    TSQLQueryEx q(FDb);
    q.SetReadOnly(true);
    q.SetSQL(RowColumns + QStringLiteral("where log_id <= :id order by log_id desc limit 1"));
    q.ParamByName(QStringLiteral("id")).SetAsLargeInt(id);
    q.Open();
    const TOpLogRow row = q.Eof() ? TOpLogRow{} : readRow(q);
    q.Free();
    return row;
}

qint64 OpLogStartBefore(const IOpLogStore& store, TDateTime to) {
    // A range that reaches past now (the journal's default) starts at the
    // top without a look.
    if (to >= Now() + JournalTimeMarginDays)
        return TOpJournalWalk::Top;
    const TOpLogRow top = store.RowAtOrBelow(TOpJournalWalk::Top - 1);
    if (top.LogID == 0 || top.Time < to + JournalTimeMarginDays)
        return TOpJournalWalk::Top;
    // The lowest id whose row (or the one below it) is past the range's end
    // and the margin: every row of the range lies below it.
    qint64 low = 0, high = top.LogID; // the row at high is past the end
    while (high - low > 1) {
        const qint64 mid = low + (high - low) / 2;
        const TOpLogRow row = store.RowAtOrBelow(mid);
        if (row.LogID != 0 && row.Time >= to + JournalTimeMarginDays)
            high = row.LogID; // the rows between it and mid are gaps
        else
            low = mid;
    }
    return high + 1;
}

QList<TOpLogRow> WalkOpLog(const IOpLogStore& store, TOpJournalWalk& walk, int wanted,
                           const std::function<bool(const TOpJournalWalk&)>& between, bool* stopped) {
    QList<TOpLogRow> matched;
    if (stopped)
        *stopped = false;
    while (!walk.Done() && (wanted <= 0 || matched.size() < wanted)) {
        matched += walk.Take(store.ReadPage(walk.Before(), OpLogPageRows), OpLogPageRows);
        if (!walk.Done() && between && !between(walk)) {
            if (stopped)
                *stopped = true;
            break;
        }
    }
    return matched;
}
