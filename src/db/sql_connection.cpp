#include "db/sql_connection.h"
#include "db/trans_query.h"

#include <mysql.h>

TSQLConnection::TSQLConnection() = default;

TSQLConnection::~TSQLConnection() {
    Close();
    for (TSQLTransaction* t : FTransactions)
        t->FDatabase = nullptr;
}

bool IsConnectionLostError(int errorCode) {
    switch (errorCode) {
    case CR_SERVER_GONE:       // gone away, noticed on write
    case CR_LOST_DURING_QUERY: // lost while reading the answer
    case 2014:                 // commands out of sync: the protocol state is lost
    case 2055:                 // lost, with the system error
    case 1053:                 // server shutdown in progress
    case 1927:                 // connection was killed
    case 4031:                 // disconnected for inactivity (MySQL 8)
        return true;
    default:
        return false;
    }
}

void TSQLConnection::raiseError() {
    const int code = int(mysql_errno(FHandle));
    const QString msg = QString::fromUtf8(mysql_error(FHandle));
    // A handle that lost its session would answer every later statement with
    // the same error; closed, the next statement connects afresh.
    if (IsConnectionLostError(code))
        Close();
    throw ESQLDatabaseError(code, msg);
}

void TSQLConnection::Open() {
    if (Connected())
        return;
    if (BeforeConnect)
        BeforeConnect();
    MYSQL* h = mysql_init(nullptr);
    if (!h)
        throw ESQLDatabaseError(2008, QStringLiteral("MySQL client ran out of memory"));
    const QByteArray charset = CharSet.toUtf8();
    mysql_options(h, MYSQL_SET_CHARSET_NAME, charset.constData());
    const unsigned int timeout = 10;
    mysql_options(h, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    const QByteArray host = HostName.toUtf8(), user = UserName.toUtf8(), pass = Password.toUtf8(),
                     db = DatabaseName.toUtf8();
    if (!mysql_real_connect(h, host.constData(), user.constData(), pass.constData(),
                            db.isEmpty() ? nullptr : db.constData(), Port, nullptr, CLIENT_MULTI_RESULTS)) {
        const int code = int(mysql_errno(h));
        const QString msg = QString::fromUtf8(mysql_error(h));
        mysql_close(h);
        throw ESQLDatabaseError(code, msg);
    }
    FHandle = h;
    if (AfterConnect) {
        try {
            AfterConnect();
        } catch (...) {
            Close();
            throw;
        }
    }
}

void TSQLConnection::Close() {
    if (!FHandle)
        return;
    for (TSQLQueryEx* q : std::set<TSQLQueryEx*>(FQueries))
        q->Close();
    for (TSQLTransaction* t : FTransactions)
        t->ConnectionClosed();
    mysql_close(FHandle);
    FHandle = nullptr;
    if (AfterDisconnect)
        AfterDisconnect();
}

unsigned long TSQLConnection::ThreadID() const {
    return FHandle ? mysql_thread_id(FHandle) : 0;
}

void TSQLConnection::Log(const QString& kind, const QString& msg) const {
    if (OnLog)
        OnLog(kind, msg);
}

QByteArray TSQLConnection::EscapeString(const QByteArray& text) {
    if (!Connected())
        Open();
    QByteArray out(text.size() * 2 + 1, Qt::Uninitialized);
    const unsigned long n = mysql_real_escape_string(FHandle, out.data(), text.constData(), text.size());
    out.truncate(qsizetype(n));
    return out;
}

void TSQLConnection::ExecuteDirect(const QByteArray& sql, TResultSet* result) {
    if (!Connected())
        Open();
    Log(QStringLiteral("Execute"), QString::fromUtf8(sql));
    if (mysql_real_query(FHandle, sql.constData(), sql.size()) != 0)
        raiseError();
    bool first = true;
    // Drain every result (a CALL answers more than one); keep the first.
    for (;;) {
        MYSQL_RES* res = mysql_store_result(FHandle);
        if (!res && mysql_field_count(FHandle) != 0)
            raiseError();
        if (res) {
            if (first && result) {
                const unsigned int nf = mysql_num_fields(res);
                MYSQL_FIELD* fields = mysql_fetch_fields(res);
                result->FieldNames.clear();
                result->FieldTypes.clear();
                result->Rows.clear();
                for (unsigned int i = 0; i < nf; ++i) {
                    result->FieldNames.append(QByteArray(fields[i].name, int(fields[i].name_length)));
                    result->FieldTypes.push_back(int(fields[i].type));
                }
                result->Rows.reserve(size_t(mysql_num_rows(res)));
                while (MYSQL_ROW row = mysql_fetch_row(res)) {
                    const unsigned long* lengths = mysql_fetch_lengths(res);
                    std::vector<std::optional<QByteArray>> r(nf);
                    for (unsigned int i = 0; i < nf; ++i)
                        if (row[i])
                            r[i] = QByteArray(row[i], qsizetype(lengths[i]));
                    result->Rows.push_back(std::move(r));
                }
            }
            mysql_free_result(res);
            first = false;
        }
        const int next = mysql_next_result(FHandle);
        if (next == -1)
            break;
        if (next > 0)
            raiseError();
    }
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

void TSQLTransaction::StartTransaction(bool readOnly) {
    if (FActive)
        return;
    FDatabase->ExecuteDirect(readOnly ? "START TRANSACTION READ ONLY" : "START TRANSACTION");
    FActive = true;
    FStatements = 0;
}

void TSQLTransaction::Commit() {
    if (!FActive)
        return;
    FDatabase->Log(QStringLiteral("Commit"), QString());
    try {
        FDatabase->ExecuteDirect("COMMIT");
    } catch (...) {
        // Whatever the outcome on the server, this transaction is over.
        FActive = false;
        FStatements = 0;
        throw;
    }
    FActive = false;
    FStatements = 0;
}

void TSQLTransaction::Rollback() {
    if (!FActive)
        return;
    FDatabase->Log(QStringLiteral("RollBack"), QString());
    FActive = false;
    FStatements = 0;
    if (FDatabase->Connected())
        FDatabase->ExecuteDirect("ROLLBACK");
}

void TSQLTransaction::ConnectionClosed() {
    FActive = false;
    FStatements = 0;
}
