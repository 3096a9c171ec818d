#pragma once

#include "db/field_value.h"
#include "db/param_value.h"
#include "db/prepared_statement.h"
#include "db/sql_connection.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>

class TSQLQueryEx;

// The rows of a forward-only read (TSQLQueryEx::OpenForwardOnly), read in
// order and only once: Eof, Next, and typed readers of the current row by
// column position. It owns the statement; the connection is busy until the
// statement ends, which happens when the cursor goes, or earlier when its
// query is closed, given a new statement or freed, or the connection closes
// (Eof from then on). Reading a row that is not there raises.
class TForwardCursor {
public:
    TForwardCursor() = default;
    TForwardCursor(TForwardCursor&& other) noexcept;
    TForwardCursor& operator=(TForwardCursor&& other) noexcept;
    ~TForwardCursor();
    TForwardCursor(const TForwardCursor&) = delete;
    TForwardCursor& operator=(const TForwardCursor&) = delete;

    bool Eof() const { return FEof; }
    // Moves to the next row; at the end it does nothing. A failure ends the
    // stream and raises (a lost connection is not read again: the rows
    // before it were handed out already).
    void Next();
    int FieldCount() const { return FStream ? FStream->ColumnCount() : 0; }

    bool IsNull(int col) const { return row().IsNull(col); }
    // Numbers of any kind; NULL reads as 0, as Fields() does.
    double AsFloat(int col) const { return row().AsFloat(col); }
    qint64 AsLargeInt(int col) const { return row().AsLargeInt(col); }
    TDateTime AsDateTime(int col) const { return row().AsDateTime(col); }
    // The text's bytes, valid until Next.
    QByteArrayView AsBytes(int col) const { return row().AsBytes(col); }

    // Ends the stream; the connection is free again.
    void Close();

private:
    friend class TSQLQueryEx;
    const TPreparedStatement& row() const {
        if (FEof)
            noRow();
        return *FStream;
    }
    [[noreturn]] static void noRow();
    void fetch();
    // Forgets the query, which must not be reached any more.
    void detach();
    static constexpr quint32 ClockEvery = 1024;
    TSQLQueryEx* FQuery = nullptr;
    std::unique_ptr<TPreparedStatement> FStream;
    bool FEof = true; // also true whenever there is no stream
    quint32 FFetches = 0;
    qint64 FWaitStart = 0;
};

// Every statement of the program runs through this query, prepared by the
// server with its parameters bound as values. Without a given transaction it
// owns one, started by its first statement and committed by Free(). A
// statement cut by a lost connection (2013) runs once more on a new
// connection when nothing ran before it in its transaction; otherwise the
// error is reported, because the earlier statements died with the connection
// and must not be followed by a commit of only the later ones. Any other SQL
// error rolls the transaction back before it reaches the caller.
class TSQLQueryEx : private TConnectionUser {
public:
    explicit TSQLQueryEx(TSQLConnection* db, TSQLTransaction* transaction = nullptr);
    // Commits like Free() when Free() was not called; a failure can only be
    // logged here, so every normal path calls Free().
    ~TSQLQueryEx();
    TSQLQueryEx(const TSQLQueryEx&) = delete;
    TSQLQueryEx& operator=(const TSQLQueryEx&) = delete;

    // Statement text, as a whole or line by line.
    void SetSQL(const QString& text);
    void AddSQL(const QString& line);
    void ClearSQL();
    QString SQLText() const { return FSQL.join('\n'); }

    // Scanning the text for :name parameters; off for text with other colons.
    void SetParamCheck(bool on);
    bool ParamCheck() const { return FParamCheck; }
    TParam& ParamByName(const QString& name);

    // Its own transaction starts READ ONLY; set before the first statement.
    void SetReadOnly(bool on) { FReadOnly = on; }
    bool ReadOnly() const { return FReadOnly; }

    // Opens the statement's rows into Eof/Next/Fields (a stored result).
    void Open();
    // Opens the statement as a forward-only read: its rows streamed in the
    // binary protocol one at a time, so a large result never sits in memory.
    // Runs under the same transaction, reconnect and timeout rules as Open();
    // the query's own Eof/Next/Fields see nothing of it.
    TForwardCursor OpenForwardOnly();
    void Execute();
    void Close();
    bool Active() const { return FActive; }

    bool Eof() const;
    void Next();
    bool IsEmpty() const;
    int RecordCount() const { return int(FResult.Rows.size()); }
    int FieldCount() const { return int(FResult.FieldNames.size()); }
    TField Fields(int index) const;
    TField FieldByName(const QString& name) const;
    // Position of a column by name (not case-sensitive); raises when absent.
    int FieldIndex(const QString& name) const;

    qint64 LastInsertID();

    // Ends the query: commits its own transaction when still active. A failed
    // commit is raised to the caller.
    void Free();

    TSQLConnection* Database() const { return FDatabase; }
    TSQLTransaction* QueryTransaction() const { return FTransaction; }
    bool OwnsTransaction() const { return FOwnsTransaction; }

    // The statement as the server prepares it: each parameter a ? whose
    // value is bound apart from the text.
    QByteArray ServerSQL() const;

private:
    friend class TForwardCursor;
    // What a statement run hands back: nothing, a stored result, or a stream.
    enum class Step { Execute, Store, Stream };
    void ConnectionClosing() override { Close(); }
    // Ends the query; hands over its own transaction (null when given one).
    std::unique_ptr<TSQLTransaction> finish();
    void runWithReconnect(Step step, TForwardCursor* cursor = nullptr);
    void runStep(Step step, TForwardCursor* cursor);
    void parseParams();
    void openStream(TForwardCursor& cursor, const QByteArray& sql, const std::vector<const TParam*>& params);

    TSQLConnection* FDatabase;
    TSQLTransaction* FTransaction = nullptr;
    std::unique_ptr<TSQLTransaction> FOwnedTransaction;
    bool FOwnsTransaction = false;
    bool FFreed = false;
    QStringList FSQL;
    bool FParamCheck = true;
    bool FParamsParsed = false;
    std::map<QString, TParam> FParams; // keyed by upper-case name
    TResultSet FResult;
    bool FActive = false;
    size_t FRow = 0;
    bool FReadOnly = false;
    TForwardCursor* FCursor = nullptr; // the open forward-only read, if any
};
