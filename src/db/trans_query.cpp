#include "db/trans_query.h"

#include "config/log.h"
#include "db/mysql_client.h"

#include <QThread>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == '_';
}

// Walks a statement, handing literal runs and parameter names to the
// callbacks; quoted text and comments never hold parameters.
template <typename OnText, typename OnParam>
void scanStatement(const QString& s, OnText onText, OnParam onParam) {
    const qsizetype n = s.size();
    qsizetype runStart = 0;
    qsizetype i = 0;
    auto flush = [&](qsizetype end) {
        if (end > runStart)
            onText(QStringView(s).mid(runStart, end - runStart));
    };
    while (i < n) {
        const QChar c = s[i];
        if (c == '\'' || c == '"' || c == '`') {
            ++i;
            while (i < n) {
                if (s[i] == '\\' && c != '`' && i + 1 < n) {
                    i += 2;
                    continue;
                }
                if (s[i] == c) {
                    if (i + 1 < n && s[i + 1] == c) { // doubled quote
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            ++i;
        } else if ((c == '-' && i + 2 < n && s[i + 1] == '-' && s[i + 2].isSpace()) || c == '#') {
            while (i < n && s[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            const qsizetype end = s.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == ':' && i + 1 < n && s[i + 1] == ':') {
            i += 2;
        } else if (c == ':' && i + 1 < n && isNameChar(s[i + 1])) {
            flush(i);
            qsizetype j = i + 1;
            while (j < n && isNameChar(s[j]))
                ++j;
            onParam(s.mid(i + 1, j - i - 1));
            i = j;
            runStart = j;
        } else {
            ++i;
        }
    }
    flush(n);
}

QByteArray quoted(TSQLConnection& db, const QString& text) {
    return '\'' + db.EscapeString(text.toUtf8()) + '\'';
}

} // namespace

// -------------------------------------------------------------------- TParam

void TParam::SetAsString(const QString& v) {
    FKind = Kind::Text;
    FText = v;
}
void TParam::SetAsInteger(qint32 v) {
    FKind = Kind::Integer;
    FInt = v;
}
void TParam::SetAsLargeInt(qint64 v) {
    FKind = Kind::LargeInt;
    FInt = v;
}
void TParam::SetAsFloat(double v) {
    FKind = std::isfinite(v) ? Kind::Float : Kind::Null;
    FFloat = v;
}
void TParam::SetAsCurrency(double v) {
    // Four decimals in 64 bits: a larger value would overflow the rounding.
    constexpr double Limit = 922337203685477.0;
    if (!std::isfinite(v) || std::fabs(v) > Limit)
        throw EDatabaseError(QStringLiteral("Invalid currency value for parameter \"%1\"").arg(FName));
    FKind = Kind::Currency;
    FInt = std::llround(v * 10000.0);
}
void TParam::SetAsDateTime(TDateTime v) {
    FKind = Kind::DateTime;
    FFloat = v;
}
void TParam::SetAsBinaryHex(const QString& hex) {
    // Only hex digits may reach the x'...' literal.
    for (QChar c : hex)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')))
            throw EDatabaseError(QStringLiteral("Parameter \"%1\" is not hexadecimal text").arg(FName));
    if (hex.size() % 2 != 0)
        throw EDatabaseError(
            QStringLiteral("Parameter \"%1\" has an odd number of hexadecimal digits").arg(FName));
    FKind = Kind::Binary;
    FText = hex.toUpper();
}
void TParam::Clear() {
    FKind = Kind::Null;
}

QByteArray TParam::SQLLiteral(TSQLConnection& db) const {
    switch (FKind) {
    case Kind::Null:
        return "NULL";
    case Kind::Text:
    case Kind::Binary:
        return quoted(db, FText);
    case Kind::Integer:
    case Kind::LargeInt:
        return QByteArray::number(FInt);
    case Kind::Float:
        return QByteArray::number(FFloat, 'g', 17);
    case Kind::Currency: {
        const qint64 a = FInt < 0 ? -FInt : FInt;
        return (FInt < 0 ? "-" : "") + QByteArray::number(a / 10000) + '.' +
               QByteArray::number(a % 10000).rightJustified(4, '0');
    }
    case Kind::DateTime: {
        const QDateTime dt = FromDateTime(FFloat);
        const QString fmt = dt.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                             : QStringLiteral("yyyy-MM-dd HH:mm:ss");
        return '\'' + dt.toString(fmt).toLatin1() + '\'';
    }
    }
    return "NULL";
}

// -------------------------------------------------------------------- TField

QString TField::AsString() const {
    return IsNull() ? QString() : QString::fromUtf8(**FValue);
}

QByteArray TField::AsBytes() const {
    return IsNull() ? QByteArray() : **FValue;
}

double FieldTextToFloat(QByteArrayView text, const QString& fieldName) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok)
        throw EDatabaseError(QStringLiteral("\"%1\" is not a valid floating point value of field \"%2\"")
                                 .arg(QString::fromUtf8(text), fieldName));
    return v;
}

qint64 FieldTextToLargeInt(QByteArrayView text, const QString& fieldName) {
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw EDatabaseError(QStringLiteral("\"%1\" is not a valid integer value of field \"%2\"")
                                 .arg(QString::fromUtf8(text), fieldName));
    return v;
}

qint64 TField::AsLargeInt() const {
    return IsNull() ? 0 : FieldTextToLargeInt(**FValue, FName);
}

qint32 TField::AsInteger() const {
    return qint32(AsLargeInt());
}

double TField::AsFloat() const {
    return IsNull() ? 0 : FieldTextToFloat(**FValue, FName);
}

TDateTime TField::AsDateTime() const {
    if (IsNull())
        return 0;
    const QString s = QString::fromLatin1(**FValue).trimmed();
    if (s.startsWith(QLatin1String("0000-00-00")))
        return 0;
    QDateTime dt;
    if (s.size() > 19)
        dt = QDateTime::fromString(s.left(23), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    else if (s.size() == 19)
        dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    else if (s.size() == 10)
        dt = QDateTime(QDate::fromString(s, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    if (!dt.isValid()) {
        // Fewer than three fraction digits. Only a dot and up to six digits
        // count as a fraction: any other tail is no date-time (and a number
        // read from it could overflow the milliseconds).
        const QString fraction = s.mid(19);
        const bool isFraction =
            fraction.size() >= 2 && fraction.size() <= 7 && fraction[0] == QLatin1Char('.') &&
            std::all_of(fraction.begin() + 1, fraction.end(), [](QChar c) { return c >= '0' && c <= '9'; });
        if (isFraction)
            dt = QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                     .addMSecs(std::llround(fraction.toDouble() * 1000.0));
        if (!dt.isValid())
            throw EDatabaseError(
                QStringLiteral("\"%1\" is not a valid date-time value of field \"%2\"").arg(s, FName));
    }
    return ToDateTime(dt);
}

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
    FDatabase->FQueries.insert(this);
}

std::unique_ptr<TSQLTransaction> TSQLQueryEx::finish() {
    FFreed = true;
    Close();
    FDatabase->FQueries.erase(this);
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

void TSQLQueryEx::parseParams() {
    if (FParamsParsed)
        return;
    std::map<QString, TParam> params;
    if (FParamCheck) {
        scanStatement(
            SQLText(), [](QStringView) {},
            [&](const QString& name) {
                const QString key = name.toUpper();
                if (params.count(key))
                    return;
                auto old = FParams.find(key);
                params.emplace(key, old != FParams.end() ? old->second : TParam(name));
            });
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

QByteArray TSQLQueryEx::ExpandedSQL() const {
    const QString text = SQLText();
    if (!FParamCheck)
        return text.toUtf8();
    QByteArray out;
    out.reserve(text.size() + 64);
    scanStatement(
        text, [&](QStringView run) { out += run.toUtf8(); },
        [&](const QString& name) {
            auto it = FParams.find(name.toUpper());
            out += it != FParams.end() ? it->second.SQLLiteral(*FDatabase) : QByteArray("NULL");
        });
    return out;
}

void TSQLQueryEx::openStream(TForwardCursor& cursor) {
    // The same text as the stored path, each :name replaced by a placeholder
    // whose value travels in binary.
    QByteArray sql;
    std::vector<const TParam*> params;
    const QString text = SQLText();
    if (FParamCheck) {
        scanStatement(
            text, [&](QStringView run) { sql += run.toUtf8(); },
            [&](const QString& name) {
                auto it = FParams.find(name.toUpper());
                if (it == FParams.end())
                    throw EDatabaseError(QStringLiteral("Parameter \"%1\" not found").arg(name));
                sql += '?';
                params.push_back(&it->second);
            });
    } else {
        sql = text.toUtf8();
    }
    if (!FDatabase->Connected())
        FDatabase->Reopen();
    FDatabase->Log(QStringLiteral("Execute"), QString::fromUtf8(sql));
    const qint64 start = TSQLConnection::NowMs();
    std::unique_ptr<TStmtStream> stream;
    try {
        stream = std::make_unique<TStmtStream>(FDatabase->FHandle, *FDatabase, sql, params);
    } catch (const ESQLDatabaseError& e) {
        FDatabase->RaiseSQLError(e.ErrorCode, e.Message(), start);
    }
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
    if (!FTransaction->Active())
        FTransaction->StartTransaction(FOwnsTransaction && FReadOnly);
    parseParams();
    if (step == Step::Stream) {
        openStream(*cursor);
        FTransaction->StatementDone(false);
        return;
    }
    const bool withResult = step == Step::Store;
    const QByteArray sql = ExpandedSQL();
    TResultSet result;
    FDatabase->ExecuteDirect(sql, withResult ? &result : nullptr);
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

namespace {
std::function<void(int)> g_unitCommitHook;
} // namespace

void SetTransactionUnitCommitHook(std::function<void(int attempt)> hook) {
    g_unitCommitHook = std::move(hook);
}

void RunTransactionUnit(TSQLConnection* db, const std::function<void(TSQLQueryEx&)>& body) {
    constexpr int Attempts = 4;
    for (int attempt = 1;; ++attempt) {
        try {
            TSQLQueryEx q(db);
            body(q);
            if (g_unitCommitHook)
                g_unitCommitHook(attempt);
            q.Free();
            return;
        } catch (const ESQLDatabaseError& e) {
            // The query's destructor has rolled back what was left.
            if (e.ErrorCode != ER_LOCK_DEADLOCK || attempt >= Attempts)
                throw;
            LogInfo(QStringLiteral("事务与其他客户端的更改冲突，第 %1 次重新执行").arg(attempt));
            QThread::msleep(unsigned(50 << (attempt - 1)));
        }
    }
}
