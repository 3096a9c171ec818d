#pragma once

#include "base/date_time.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <limits>
#include <utility>

class QIODevice;

// One row of op_log as the journal (操作记录) and the daily report read it.
struct TOpLogRow {
    qint64 LogID = 0;
    TDateTime Time = 0;
    QString Operator, Client, Type, Desc;
    bool operator==(const TOpLogRow&) const = default;
};

// The operation types the journal offers as filters, the ones that other
// modules write included.
QStringList JournalOpTypes();

// The rows the journal shows: a time range [From, To), a type (empty: all),
// an operator (empty: all; the whole name, or the login id or the name of
// "login_id(name)"), and a text found, case ignored, in the machine or the
// description.
struct TOpJournalFilter {
    TDateTime From = 0, To = 0;
    QString Type, Operator, Text;
    bool Matches(const TOpLogRow& row) const;
};

// op_log has no index but log_id, so a time range is found by reading
// downwards by log_id a page at a time, each page one short statement. Ids
// follow time closely but not exactly (the desks' clocks, transactions that
// commit late): the walk goes on this far past the range's start before it
// stops, and takes only the rows inside the range.
constexpr double JournalTimeMarginDays = 1.0 / 24;

// The walk from the newest row down: Before() is the log_id the next page
// starts below (none yet: the top); Take gives it that page, newest first,
// and keeps the rows that match. Done once a page comes back short or ends
// before the range's start less the margin.
class TOpJournalWalk {
public:
    static constexpr qint64 Top = std::numeric_limits<qint64>::max();
    explicit TOpJournalWalk(TOpJournalFilter filter, qint64 before = Top)
        : FFilter(std::move(filter)), FBefore(before), FReached(FFilter.To) {}

    qint64 Before() const { return FBefore; }
    bool Done() const { return FDone; }
    // The rows that matched, in the order taken, and the number of rows read.
    QList<TOpLogRow> Take(const QList<TOpLogRow>& page, int pageRows);
    qint64 RowsRead() const { return FRead; }
    // The oldest time read so far (for the progress), or To before any.
    TDateTime Reached() const { return FReached; }

private:
    TOpJournalFilter FFilter;
    qint64 FBefore;
    bool FDone = false;
    qint64 FRead = 0;
    TDateTime FReached;
};

// What the journal's columns show of a row: the machine, for a limit change
// its ranges before and after, and for the rest the comment or reason of its
// fields (acknowledgements, shelvings), else the description as written.
struct TJournalColumns {
    QString Machine, Before, After, Comment;
};
TJournalColumns JournalColumns(const TOpLogRow& row);

// The journal's rows as CSV: UTF-8 with a byte-order mark, a header line,
// CRLF line ends, each text made harmless for a spreadsheet (the records
// export's rules). A write the device refuses raises EInOutError.
void ExportJournalCsv(const QList<TOpLogRow>& rows, QIODevice* device);
// The header of the CSV and of the PDF's table.
QStringList JournalHeader();
// A row as the table, the CSV and the PDF show it.
QStringList JournalCells(const TOpLogRow& row);
