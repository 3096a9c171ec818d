#include "db/sql_query.h"

#include "config/log.h"
#include "db/statement_text.h"

#include <exception>

// --------------------------------------------------------------- TSQLQueryEx

TSQLQueryEx::TSQLQueryEx(TSQLConnection* db, TSQLTransaction* transaction) : FDatabase(db) {
    if (transaction) {
        FTransaction = transaction;
        FOwnsTransaction = false;
    } else {
        FOwnedTransaction = std::make_unique<TSQLTransaction>(db);
        FTransaction = FOwnedTransaction.get();
        FOwnsTransaction = true;
    }
    FDatabase->AddUser(this);
}

std::unique_ptr<TSQLTransaction> TSQLQueryEx::finish() {
    FFreed = true;
    Close();
    FDatabase->RemoveUser(this);
    if (FOwnsTransaction)
        FTransaction = nullptr;
    return std::move(FOwnedTransaction);
}

TSQLQueryEx::~TSQLQueryEx() {
    if (FFreed)
        return;
    // Left without Free(): an operation that ended by an error. Its work is
    // rolled back, never committed here, where a failed commit could reach
    // nobody and the caller would take the change for saved.
    const std::unique_ptr<TSQLTransaction> trans = finish();
    if (!trans)
        return;
    if (trans->Active() && trans->StatementCount() > 0)
        LogError(QStringLiteral("操作未完成，其数据库事务已回滚"));
    try {
        trans->Rollback();
    } catch (const std::exception& e) {
        LogError(QStringLiteral("回滚事务失败：%1").arg(QString::fromUtf8(e.what())));
    }
}

void TSQLQueryEx::Free() {
    if (FFreed)
        return;
    // The transaction object goes whatever the commit's outcome; a lost one
    // raises here instead of passing for committed.
    if (const std::unique_ptr<TSQLTransaction> trans = finish())
        trans->Commit();
}

void TSQLQueryEx::SetSQL(const QString& text) {
    Close();
    FSQL = QStringList{text};
    FParamsParsed = false;
}

void TSQLQueryEx::AddSQL(const QString& line) {
    Close();
    FSQL.append(line);
    FParamsParsed = false;
}

void TSQLQueryEx::ClearSQL() {
    Close();
    FSQL.clear();
    FParamsParsed = false;
}

void TSQLQueryEx::SetParamCheck(bool on) {
    FParamCheck = on;
    FParamsParsed = false;
}

void TSQLQueryEx::parseParams() {
    if (FParamsParsed)
        return;
    std::map<QString, TParam> params;
    if (FParamCheck) {
        for (const QString& name : StatementParamNames(SQLText())) {
            const QString key = name.toUpper();
            auto old = FParams.find(key);
            params.emplace(key, old != FParams.end() ? old->second : TParam(name));
        }
    }
    FParams = std::move(params);
    FParamsParsed = true;
}

TParam& TSQLQueryEx::ParamByName(const QString& name) {
    parseParams();
    auto it = FParams.find(name.toUpper());
    if (it == FParams.end())
        throw EDatabaseError(QStringLiteral("Parameter \"%1\" not found").arg(name));
    return it->second;
}

QByteArray TSQLQueryEx::ServerSQL() const {
    return FParamCheck ? ServerStatement(SQLText()).Text : SQLText().toUtf8();
}

void TSQLQueryEx::openStream(TForwardCursor& cursor, const QByteArray& sql,
                             const std::vector<const TParam*>& params) {
    std::unique_ptr<TPreparedStatement> stream = FDatabase->OpenPrepared(sql, params);
    cursor.Close();
    cursor.FStream = std::move(stream);
    cursor.FFetches = 0;
    cursor.FQuery = this;
    FCursor = &cursor;
    // The first row is part of the statement's run: a connection lost
    // before it arrives is handled like one lost while the statement ran.
    cursor.fetch();
}

void TSQLQueryEx::runStep(Step step, TForwardCursor* cursor) {
    parseParams();
    TServerStatement stmt;
    if (FParamCheck)
        stmt = ServerStatement(SQLText());
    else
        stmt.Text = SQLText().toUtf8();
    std::vector<const TParam*> params;
    params.reserve(stmt.Params.size());
    for (const TStatementParam& placeholder : stmt.Params) {
        auto it = FParams.find(placeholder.Name.toUpper());
        if (it == FParams.end())
            throw EDatabaseError(QStringLiteral("Parameter \"%1\" not found").arg(placeholder.Name));
        const TParam& p = it->second;
        // x:name stands where binary data goes; a value of another kind
        // there is a mistake of the caller's, not something to convert.
        if (placeholder.Binary && p.ValueKind() != TParam::Kind::Binary && !p.IsNull())
            throw EDatabaseError(QStringLiteral("Parameter \"%1\" is written x:%1 and takes binary data")
                                     .arg(placeholder.Name));
        params.push_back(&p);
    }
    if (!FTransaction->Active())
        FTransaction->StartTransaction(FOwnsTransaction && FReadOnly);
    if (step == Step::Stream) {
        openStream(*cursor, stmt.Text, params);
        FTransaction->StatementDone(false);
        return;
    }
    const bool withResult = step == Step::Store;
    TResultSet result;
    FDatabase->ExecutePrepared(stmt.Text, params, withResult ? &result : nullptr);
    FTransaction->StatementDone(!withResult);
    if (withResult) {
        FResult = std::move(result);
        FRow = 0;
        FActive = true;
    }
}

void TSQLQueryEx::runWithReconnect(Step step, TForwardCursor* cursor) {
    if (FFreed)
        throw EDatabaseError(QStringLiteral("Query already freed"));
    const int before = FTransaction->Active() ? FTransaction->StatementCount() : 0;
    try {
        runStep(step, cursor);
    } catch (const ESQLDatabaseError& e) {
        // Gone before the statement reached the server (2006) or while it ran
        // (2013): either way the server dropped the transaction with the
        // session. Run again only when that transaction held nothing else,
        // only once, and never after a timeout (the server may still be busy
        // with it) or from inside the connect's own statements.
        const bool linkLost = e.ErrorCode == CR_LOST_DURING_QUERY || e.ErrorCode == CR_SERVER_GONE;
        if (linkLost && !e.TimedOut && !e.InConnect && !FDatabase->Opening()) {
            // The connection is closed already (every lost error closes it).
            if (before > 0)
                throw ESQLDatabaseError(
                    e.ErrorCode,
                    e.Message() +
                        QStringLiteral("\r\n连接中断，事务中此前的语句已随连接丢失，本语句未重新执行"));
            FDatabase->Reopen();
            runStep(step, cursor);
            return;
        }
        // A lost session took its transaction along; it stays marked lost
        // for the caller. Any other error is rolled back here.
        if (!IsConnectionLostError(e.ErrorCode)) {
            try {
                FTransaction->Rollback();
            } catch (const std::exception&) {
                // The caller learns of the first error; this one adds nothing.
            }
        }
        throw;
    }
}

void TSQLQueryEx::Open() {
    Close();
    runWithReconnect(Step::Store);
}

TForwardCursor TSQLQueryEx::OpenForwardOnly() {
    Close();
    TForwardCursor cursor;
    runWithReconnect(Step::Stream, &cursor);
    return cursor;
}

void TSQLQueryEx::Execute() {
    Close();
    runWithReconnect(Step::Execute);
}

void TSQLQueryEx::Close() {
    if (FCursor) {
        FCursor->Close();
        FCursor->detach();
        FCursor = nullptr;
    }
    FResult = TResultSet();
    FRow = 0;
    FActive = false;
}

bool TSQLQueryEx::Eof() const {
    return !FActive || FRow >= FResult.Rows.size();
}

void TSQLQueryEx::Next() {
    if (!Eof())
        ++FRow;
}

bool TSQLQueryEx::IsEmpty() const {
    return FResult.Rows.empty();
}

TField TSQLQueryEx::Fields(int index) const {
    if (index < 0 || index >= FieldCount())
        throw EDatabaseError(QStringLiteral("Field index out of range: %1").arg(index));
    const std::optional<QByteArray>* value = Eof() ? nullptr : &FResult.Rows[FRow][size_t(index)];
    return TField(QString::fromUtf8(FResult.FieldNames[index]), FResult.FieldTypes[size_t(index)], value);
}

int TSQLQueryEx::FieldIndex(const QString& name) const {
    for (int i = 0; i < FieldCount(); ++i)
        if (QString::fromUtf8(FResult.FieldNames[i]).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    throw EDatabaseError(QStringLiteral("Field not found : \"%1\"").arg(name));
}

TField TSQLQueryEx::FieldByName(const QString& name) const {
    return Fields(FieldIndex(name));
}

qint64 TSQLQueryEx::LastInsertID() {
    SetSQL(QStringLiteral("select last_insert_id()"));
    Open();
    const qint64 id = Fields(0).AsLargeInt();
    Close();
    return id;
}

// ------------------------------------------------------------ TForwardCursor

TForwardCursor::TForwardCursor(TForwardCursor&& other) noexcept {
    *this = std::move(other);
}

TForwardCursor& TForwardCursor::operator=(TForwardCursor&& other) noexcept {
    if (this == &other)
        return *this;
    Close();
    if (FQuery)
        FQuery->FCursor = nullptr;
    FQuery = other.FQuery;
    FStream = std::move(other.FStream);
    FEof = other.FEof;
    FFetches = other.FFetches;
    FWaitStart = other.FWaitStart;
    if (FQuery)
        FQuery->FCursor = this;
    other.FQuery = nullptr;
    other.FEof = true;
    return *this;
}

TForwardCursor::~TForwardCursor() {
    if (FQuery)
        FQuery->FCursor = nullptr;
}

void TForwardCursor::noRow() {
    throw EDatabaseError(QStringLiteral("No current row of the forward-only read"));
}

void TForwardCursor::detach() {
    FQuery = nullptr;
}

void TForwardCursor::Close() {
    FStream.reset();
    FEof = true;
}

void TForwardCursor::Next() {
    if (!FEof)
        fetch();
}

void TForwardCursor::fetch() {
    // Most rows come from what the connection has buffered already, and a
    // clock read per row costs a tenth of the fetch itself; the clock is read
    // for the first row and then every so many rows. A read that fails after
    // waiting counts its wait from that reading, at most a few milliseconds
    // of rows early.
    if (FFetches++ % ClockEvery == 0)
        FWaitStart = TSQLConnection::NowMs();
    try {
        FEof = !FStream->Fetch();
    } catch (const ESQLDatabaseError& e) {
        // The statement goes before the connection may close under it.
        Close();
        FQuery->FDatabase->RaiseSQLError(e.ErrorCode, e.Message(), FWaitStart);
    } catch (...) {
        Close();
        throw;
    }
}
