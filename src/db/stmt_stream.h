#pragma once

#include "base/date_time.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <vector>

struct st_mysql;
class TParam;
class TSQLConnection;

// A prepared statement whose rows are read one at a time in the binary
// protocol into typed buffers: nothing of the result is kept beyond the
// current row and no cell becomes text or a variant on the way. The
// connection is busy until the stream is closed.
class TStmtStream {
public:
    // sql holds ? placeholders, bound in order from params.
    TStmtStream(st_mysql* handle, TSQLConnection& db, const QByteArray& sql,
                const std::vector<const TParam*>& params);
    ~TStmtStream();
    TStmtStream(const TStmtStream&) = delete;
    TStmtStream& operator=(const TStmtStream&) = delete;

    // Moves to the next row; false after the last one.
    bool Fetch();
    int ColumnCount() const { return int(FColumns.size()); }
    QByteArray ColumnName(int col) const;

    bool IsNull(int col) const { return FColumns[size_t(col)].IsNull; }
    // Numbers of any kind as double; NULL reads as 0.
    double AsFloat(int col) const;
    qint64 AsLargeInt(int col) const;
    // Date and date-time columns; NULL and the zero date read as 0.
    TDateTime AsDateTime(int col) const;
    // The cell's bytes, valid until the next Fetch.
    QByteArrayView AsBytes(int col) const;

private:
    [[noreturn]] void raise();
    struct Impl;
    std::unique_ptr<Impl> D;
    // How a column's cells arrive in its buffer.
    enum class CellKind { Text, Double, Integer, DateTime };
    struct Column {
        QByteArray Name;
        CellKind Kind = CellKind::Text;
        std::vector<char> Buffer;
        unsigned long Length = 0;
        char IsNull = 0;
        char Error = 0;
    };
    std::vector<Column> FColumns;
};

// Days since 1899-12-30 of a calendar date, without a QDate per call.
qint64 DaysSinceEpoch(int year, int month, int day);
