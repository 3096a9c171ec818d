#pragma once

#include "base/date_time.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

struct st_mysql;
class TParam;

// A statement prepared by the server, its parameters bound as values (never
// pasted into its text), executed, and its rows read one at a time in the
// binary protocol into typed buffers: nothing of the result is kept beyond
// the current row. The connection is busy until the statement is destroyed.
class TPreparedStatement {
public:
    // sql holds ? placeholders, bound in order from params. Raises
    // ESQLDatabaseError with the client's or the server's error.
    TPreparedStatement(st_mysql* handle, const QByteArray& sql, const std::vector<const TParam*>& params);
    ~TPreparedStatement();
    TPreparedStatement(const TPreparedStatement&) = delete;
    TPreparedStatement& operator=(const TPreparedStatement&) = delete;

    // Moves to the next row; false after the last one, when any further
    // result the statement answered (a CALL's) has been read off too.
    bool Fetch();
    // Reads off the rows and results not fetched, so the connection can run
    // the next statement.
    void Finish();

    int ColumnCount() const { return int(FColumns.size()); }
    QByteArray ColumnName(int col) const;
    // The client library's column type (enum_field_types).
    int ColumnType(int col) const { return FColumns[size_t(col)].Type; }

    bool IsNull(int col) const { return FColumns[size_t(col)].IsNull; }
    // Numbers as TField reads the cell's text (CellText), raising where it
    // raises (an integer beyond qint64, a fraction as an integer); NULL
    // reads as 0.
    double AsFloat(int col) const;
    qint64 AsLargeInt(int col) const;
    // Date and date-time columns; NULL and the zero date read as 0.
    TDateTime AsDateTime(int col) const;
    // The cell's bytes (text, binary, decimal and time columns), valid until
    // the next Fetch.
    QByteArrayView AsBytes(int col) const;
    // The cell as the text the server writes for it in a text-protocol
    // result; nothing for NULL.
    std::optional<QByteArray> CellText(int col) const;

private:
    [[noreturn]] void raise();
    void readOffResults();
    // A time column's cell as text, for AsBytes.
    void writeTimes();
    struct Impl;
    std::unique_ptr<Impl> D;
    // How a column's cells arrive in its buffer.
    enum class CellKind { Text, Decimal, Integer, Float, Double, DateTime, Time };
    struct Column {
        QByteArray Name;
        int Type = 0;
        int Decimals = 0;
        bool Unsigned = false;
        int ZeroFillWidth = 0;
        CellKind Kind = CellKind::Text;
        std::vector<char> Buffer;
        QByteArray TimeText; // a time column's cell, written out at each Fetch
        unsigned long Length = 0;
        char IsNull = 0;
        char Error = 0;
    };
    std::vector<Column> FColumns;
};
