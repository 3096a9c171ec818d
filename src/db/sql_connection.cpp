#include "db/sql_connection.h"

#include "db/mysql_client.h"
#include "db/prepared_statement.h"

#include <QElapsedTimer>

TSQLConnection::TSQLConnection() = default;

TSQLConnection::~TSQLConnection() {
    Close();
    for (TSQLTransaction* t : FTransactions)
        t->FDatabase = nullptr;
}

qint64 TSQLConnection::NowMs() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

void TSQLConnection::RaiseSQLError(int code, const QString& msg, qint64 requestStartMs) {
    if (!IsConnectionLostError(code))
        throw ESQLDatabaseError(code, msg);
    // The client library reports a read that timed out as a lost connection;
    // only the time waited tells the two apart. A little slack, since the
    // library's clock and ours do not start at the same instant.
    const bool timedOut = code == CR_LOST_DURING_QUERY && requestStartMs >= 0 && Timeout > 0 &&
                          NowMs() - requestStartMs >= qint64(Timeout) * 1000 - 250;
    // A handle that lost its session would answer every later statement with
    // the same error; closed, the next statement connects afresh, starting
    // with the node after the one that was lost.
    if (nodeIndex(FConnectedNode) >= 0)
        FLostNode = FConnectedNode;
    Close();
    const QString reason =
        timedOut ? QStringLiteral("应用数据库在 %1 秒内没有应答，连接已断开，请稍后重试").arg(Timeout)
                 : ConnectionLostText();
    throw ESQLDatabaseError(code, reason + QStringLiteral("\r\n") + msg, timedOut);
}

void TSQLConnection::raiseError(qint64 requestStartMs) {
    RaiseSQLError(int(MySqlClient::Api().mysql_errno(FHandle)), QString::fromUtf8(MySqlClient::Api().mysql_error(FHandle)), requestStartMs);
}

void TSQLConnection::Open() {
    if (Connected())
        return;
    // Reached again from inside AfterConnect: its statement lost the new
    // connection. Connecting once more from here could repeat without end
    // against a server that drops every first statement.
    if (FOpening)
        throw EDatabaseError(ConnectionLostText() +
                             QStringLiteral("\r\n连接刚建立即再次中断，未重新连接"));
    FOpening = true;
    struct ResetOpening {
        bool& Flag;
        ~ResetOpening() { Flag = false; }
    } resetOpening{FOpening};
    if (BeforeConnect)
        BeforeConnect();
    MySqlClient::EnsureLoaded(); // a connection made without the data module
    MYSQL* h = MySqlClient::Api().mysql_init(nullptr);
    if (!h)
        throw ESQLDatabaseError(2008, QStringLiteral("MySQL client ran out of memory"));
    const QByteArray charset = CharSet.toUtf8();
    MySqlClient::Api().mysql_options(h, MYSQL_SET_CHARSET_NAME, charset.constData());
    const unsigned int connectTimeout = 10;
    MySqlClient::Api().mysql_options(h, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
    if (Timeout > 0) {
        // Without these a statement whose answer never comes (a session a
        // firewall dropped, a stalled proxy) blocks for as long as TCP retries.
        MySqlClient::Api().mysql_options(h, MYSQL_OPT_READ_TIMEOUT, &Timeout);
        MySqlClient::Api().mysql_options(h, MYSQL_OPT_WRITE_TIMEOUT, &Timeout);
    }
    const QByteArray host = HostsToTry().toUtf8(), user = UserName.toUtf8(), pass = Password.toUtf8(),
                     db = DatabaseName.toUtf8();
    if (!MySqlClient::Api().mysql_real_connect(h, host.constData(), user.constData(), pass.constData(),
                                               db.isEmpty() ? nullptr : db.constData(), Port, nullptr,
                                               CLIENT_MULTI_RESULTS)) {
        const int code = int(MySqlClient::Api().mysql_errno(h));
        const QString msg = QString::fromUtf8(MySqlClient::Api().mysql_error(h));
        MySqlClient::Api().mysql_close(h);
        throw ESQLDatabaseError(code, msg);
    }
    FHandle = h;
    // The MariaDB connector tells which node of a list it reached; with
    // another client library only one node can be named, the one asked for.
    const char* connectedHost = nullptr;
    unsigned int connectedPort = 0;
    if (const auto getInfo = MySqlClient::Api().mariadb_get_infov) {
        getInfo(h, MARIADB_CONNECTION_HOST, &connectedHost);
        getInfo(h, MARIADB_CONNECTION_PORT, &connectedPort);
        FConnectedNode = QStringLiteral("%1:%2").arg(QString::fromUtf8(connectedHost ? connectedHost : ""))
                             .arg(connectedPort);
    } else {
        FConnectedNode = QStringLiteral("%1:%2").arg(HostName).arg(Port);
    }
    if (AfterConnect) {
        try {
            AfterConnect();
        } catch (...) {
            Close();
            throw;
        }
    }
}

QStringList TSQLConnection::hostEntries() const {
    QStringList entries = HostName.split(QLatin1Char(','));
    for (QString& e : entries)
        e = e.trimmed();
    return entries;
}

int TSQLConnection::nodeIndex(const QString& node) const {
    const QStringList entries = hostEntries();
    for (int i = 0; i < entries.size(); ++i) {
        const QString& e = entries[i];
        if ((e.contains(QLatin1Char(':')) ? e : QStringLiteral("%1:%2").arg(e).arg(Port)) == node)
            return i;
    }
    return -1;
}

QString TSQLConnection::HostsToTry() const {
    const QStringList entries = hostEntries();
    if (entries.size() < 2)
        return HostName;
    const int lost = nodeIndex(FLostNode); // -1 (none, or another list): from the start
    const int first = (lost + 1) % int(entries.size());
    return (entries.mid(first) + entries.mid(0, first)).join(QLatin1Char(','));
}

void TSQLConnection::Reopen() {
    try {
        Open();
    } catch (const ESQLDatabaseError& e) {
        const QString text = e.Message().startsWith(ConnectionLostText())
                                 ? e.Message()
                                 : ConnectionLostText() + QStringLiteral("\r\n") + e.Message();
        throw ESQLDatabaseError(e.ErrorCode, text, e.TimedOut, true);
    }
}

void TSQLConnection::Close() {
    if (!FHandle)
        return;
    for (TConnectionUser* user : std::set<TConnectionUser*>(FUsers))
        user->ConnectionClosing();
    for (TSQLTransaction* t : FTransactions)
        t->ConnectionClosed();
    MySqlClient::Api().mysql_close(FHandle);
    FHandle = nullptr;
    FConnectedNode.clear();
    if (AfterDisconnect)
        AfterDisconnect();
}

unsigned long TSQLConnection::ThreadID() const {
    return FHandle ? MySqlClient::Api().mysql_thread_id(FHandle) : 0;
}

void TSQLConnection::Log(const QString& kind, const QString& msg) const {
    if (OnLog)
        OnLog(kind, msg);
}

void TSQLConnection::ExecuteDirect(const QByteArray& sql, TResultSet* result) {
    if (!Connected())
        Reopen();
    Log(QStringLiteral("Execute"), QString::fromUtf8(sql));
    const qint64 start = NowMs();
    if (MySqlClient::Api().mysql_real_query(FHandle, sql.constData(), sql.size()) != 0)
        raiseError(start);
    bool first = true;
    // Drain every result (a CALL answers more than one); keep the first.
    for (;;) {
        MYSQL_RES* res = MySqlClient::Api().mysql_store_result(FHandle);
        if (!res && MySqlClient::Api().mysql_field_count(FHandle) != 0)
            raiseError(start);
        if (res) {
            if (first && result) {
                const unsigned int nf = MySqlClient::Api().mysql_num_fields(res);
                MYSQL_FIELD* fields = MySqlClient::Api().mysql_fetch_fields(res);
                result->FieldNames.clear();
                result->FieldTypes.clear();
                result->Rows.clear();
                for (unsigned int i = 0; i < nf; ++i) {
                    result->FieldNames.append(QByteArray(fields[i].name, int(fields[i].name_length)));
                    result->FieldTypes.push_back(int(fields[i].type));
                }
                result->Rows.reserve(size_t(MySqlClient::Api().mysql_num_rows(res)));
                while (MYSQL_ROW row = MySqlClient::Api().mysql_fetch_row(res)) {
                    const unsigned long* lengths = MySqlClient::Api().mysql_fetch_lengths(res);
                    std::vector<std::optional<QByteArray>> r(nf);
                    for (unsigned int i = 0; i < nf; ++i)
                        if (row[i])
                            r[i] = QByteArray(row[i], qsizetype(lengths[i]));
                    result->Rows.push_back(std::move(r));
                }
            }
            MySqlClient::Api().mysql_free_result(res);
            first = false;
        }
        const int next = MySqlClient::Api().mysql_next_result(FHandle);
        if (next == -1)
            break;
        if (next > 0)
            raiseError(start);
    }
}

std::unique_ptr<TPreparedStatement>
TSQLConnection::prepare(const QByteArray& sql, const std::vector<const TParam*>& params, qint64* start) {
    if (!Connected())
        Reopen();
    Log(QStringLiteral("Execute"), QString::fromUtf8(sql));
    *start = NowMs();
    try {
        return std::make_unique<TPreparedStatement>(FHandle, sql, params);
    } catch (const ESQLDatabaseError& e) {
        // The statement is gone already (its constructor failed).
        RaiseSQLError(e.ErrorCode, e.Message(), *start);
    }
}

void TSQLConnection::ExecutePrepared(const QByteArray& sql, const std::vector<const TParam*>& params,
                                     TResultSet* result) {
    qint64 start = 0;
    std::unique_ptr<TPreparedStatement> stmt = prepare(sql, params, &start);
    try {
        if (!result) {
            stmt->Finish();
            return;
        }
        TResultSet rows;
        const int nf = stmt->ColumnCount();
        for (int i = 0; i < nf; ++i) {
            rows.FieldNames.append(stmt->ColumnName(i));
            rows.FieldTypes.push_back(stmt->ColumnType(i));
        }
        while (stmt->Fetch()) {
            std::vector<std::optional<QByteArray>> row(static_cast<size_t>(nf));
            for (int i = 0; i < nf; ++i)
                row[size_t(i)] = stmt->CellText(i);
            rows.Rows.push_back(std::move(row));
        }
        *result = std::move(rows);
    } catch (const ESQLDatabaseError& e) {
        // The statement goes before the connection may close under it.
        stmt.reset();
        RaiseSQLError(e.ErrorCode, e.Message(), start);
    }
}

std::unique_ptr<TPreparedStatement> TSQLConnection::OpenPrepared(const QByteArray& sql,
                                                                 const std::vector<const TParam*>& params) {
    qint64 start = 0;
    return prepare(sql, params, &start);
}

// ------------------------------------------------------------ TSQLTransaction

TSQLTransaction::TSQLTransaction(TSQLConnection* db) : FDatabase(db) {
    FDatabase->FTransactions.insert(this);
}

TSQLTransaction::~TSQLTransaction() {
    if (!FDatabase)
        return;
    // A transaction dropped without a commit must not leave its work behind.
    if (FActive) {
        try {
            Rollback();
        } catch (...) {
        }
    }
    FDatabase->FTransactions.erase(this);
}

namespace {
QString transactionLostText() {
    return ConnectionLostText() +
           QStringLiteral("\r\n事务中已执行的语句已随连接丢失，未保存；请重新操作");
}
} // namespace

void TSQLTransaction::StartTransaction(bool readOnly) {
    if (FLost)
        throw ETransactionLost(transactionLostText());
    if (FActive)
        return;
    FDatabase->ExecuteDirect(readOnly ? "START TRANSACTION READ ONLY" : "START TRANSACTION");
    reset();
    FActive = true;
}

void TSQLTransaction::reset() {
    FActive = false;
    FStatements = 0;
    FChanges = false;
}

void TSQLTransaction::Commit() {
    if (FLost)
        throw ETransactionLost(transactionLostText());
    if (!FActive)
        return;
    FDatabase->Log(QStringLiteral("Commit"), QString());
    // Whatever the outcome on the server, this transaction is over; the close
    // that comes with a lost link must not also call it lost, which would
    // claim the outcome is known.
    struct Ended {
        TSQLTransaction& T;
        ~Ended() {
            T.reset();
            T.FLost = false;
        }
    } ended{*this};
    try {
        FDatabase->ExecuteDirect("COMMIT");
    } catch (const ESQLDatabaseError& e) {
        // Lost while COMMIT was under way: it may have been carried out
        // before the link broke. Saying "not saved" could make a user enter
        // the change twice; saying nothing would pass it off as saved.
        if (IsConnectionLostError(e.ErrorCode))
            throw ECommitOutcomeUnknown(
                e.ErrorCode,
                QStringLiteral("提交更改时与应用数据库的连接中断，无法确定更改是否已保存，请核对后再操作\r\n") +
                    e.Message());
        throw;
    }
}

void TSQLTransaction::Rollback() {
    if (FLost) {
        // The server dropped the work with the session; nothing to send.
        FDatabase->Log(QStringLiteral("RollBack"), QString());
        FLost = false;
        return;
    }
    if (!FActive)
        return;
    FDatabase->Log(QStringLiteral("RollBack"), QString());
    reset();
    if (FDatabase->Connected())
        FDatabase->ExecuteDirect("ROLLBACK");
}

void TSQLTransaction::ConnectionClosed() {
    // Only a transaction that may have changed data loses anything; one that
    // had only begun or only read simply ends.
    if (FActive && FChanges)
        FLost = true;
    reset();
}
