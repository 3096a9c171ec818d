#pragma once

#include "config/exception.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <set>
#include <vector>

struct st_mysql;
class TSQLTransaction;
class TSQLQueryEx;

// Errors of the database layer that are not the server's (a missing field,
// a bad parameter).
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

// An error reported by the client library or the server, with its number.
class ESQLDatabaseError : public EDatabaseError {
public:
    ESQLDatabaseError(int errorCode, const QString& message)
        : EDatabaseError(message), ErrorCode(errorCode) {}
    int ErrorCode;
};

// Client error numbers the query layer treats specially.
constexpr int CR_SERVER_GONE = 2006;
constexpr int CR_LOST_DURING_QUERY = 2013;

// Errors after which the connection's handle cannot run another statement:
// the link is gone (2006, 2013, 2055), the server ended the session (killed,
// idle timeout, shut down) or the protocol state is lost (2014).
bool IsConnectionLostError(int errorCode);

// One result set, stored in memory.
struct TResultSet {
    QList<QByteArray> FieldNames;
    std::vector<int> FieldTypes; // the client library's column types
    std::vector<std::vector<std::optional<QByteArray>>> Rows;
};

// One connection to a MySQL/MariaDB server. Statements are plain SQL text;
// transactions and queries register here so a forced close can end them.
class TSQLConnection {
public:
    TSQLConnection();
    ~TSQLConnection();
    TSQLConnection(const TSQLConnection&) = delete;
    TSQLConnection& operator=(const TSQLConnection&) = delete;

    QString HostName;
    quint16 Port = 3306;
    QString DatabaseName;
    QString UserName;
    QString Password;
    QString CharSet = QStringLiteral("utf8");

    std::function<void()> BeforeConnect;
    std::function<void()> AfterConnect;
    std::function<void()> AfterDisconnect;
    // Statement events: (event kind name, message).
    std::function<void(const QString&, const QString&)> OnLog;

    void Open();
    // Closes the connection; open result sets and transactions on it end too.
    // An error that leaves the handle unusable closes it the same way, so the
    // next statement connects again with the parameters set here.
    void Close();
    bool Connected() const { return FHandle != nullptr; }

    // Runs one statement, opening the connection first when it is closed.
    // With a result set requested, it is stored into *result.
    void ExecuteDirect(const QByteArray& sql, TResultSet* result = nullptr);

    // Escapes text for a quoted literal by the connection's own rules (the
    // server's NO_BACKSLASH_ESCAPES mode included).
    QByteArray EscapeString(const QByteArray& text);

    // The server's id of this connection, 0 while closed.
    unsigned long ThreadID() const;

    void Log(const QString& kind, const QString& msg) const;

private:
    friend class TSQLTransaction;
    friend class TSQLQueryEx;
    [[noreturn]] void raiseError();
    st_mysql* FHandle = nullptr;
    std::set<TSQLTransaction*> FTransactions;
    std::set<TSQLQueryEx*> FQueries;
};

// A transaction on a connection. Starting, committing and rolling back are
// explicit statements; a connection that closes ends it without a commit.
class TSQLTransaction {
public:
    explicit TSQLTransaction(TSQLConnection* db);
    ~TSQLTransaction();
    TSQLTransaction(const TSQLTransaction&) = delete;
    TSQLTransaction& operator=(const TSQLTransaction&) = delete;

    TSQLConnection* Database() const { return FDatabase; }
    bool Active() const { return FActive; }
    // A read-only transaction lets the server skip the bookkeeping of changes.
    void StartTransaction(bool readOnly = false);
    void Commit();
    // Does nothing when not active.
    void Rollback();

    // Statements that completed in the current transaction.
    int StatementCount() const { return FStatements; }
    void StatementDone() { ++FStatements; }

private:
    friend class TSQLConnection;
    void ConnectionClosed();
    TSQLConnection* FDatabase;
    bool FActive = false;
    int FStatements = 0;
};
