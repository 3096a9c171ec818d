#pragma once

#include "plant/op_journal.h"
#include "store/store_interfaces.h"

#include <functional>

class TSQLConnection;

// Reads op_log by log_id, each call one short read-only statement, so the
// module's connection is free again between pages.
class TOpLogStore : public IOpLogStore {
public:
    explicit TOpLogStore(TSQLConnection* db) : FDb(db) {}
    QList<TOpLogRow> ReadPage(qint64 before, int rows) const override;
    TOpLogRow RowAtOrBelow(qint64 id) const override;

private:
    TSQLConnection* FDb; // not owned
};

// Rows per statement of the journal and the daily report.
constexpr int OpLogPageRows = 500;

// The log_id to start a walk below, for a range that ends at to: found by
// halving over log_id, each step one row read, so a range long past needs
// no walk through everything newer (the highest id when the range reaches
// the newest rows).
qint64 OpLogStartBefore(const IOpLogStore& store, TDateTime to);

// Walks on until at least wanted rows have matched (0: to the walk's end),
// between pages calling between, which may answer false to stop. Answers
// the rows that matched; false in stopped when between stopped it.
QList<TOpLogRow> WalkOpLog(const IOpLogStore& store, TOpJournalWalk& walk, int wanted,
                           const std::function<bool(const TOpJournalWalk&)>& between = {},
                           bool* stopped = nullptr);
