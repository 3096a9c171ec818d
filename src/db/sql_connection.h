#pragma once

#include "base/exception.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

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
    ESQLDatabaseError(int errorCode, const QString& message, bool timedOut = false, bool inConnect = false)
        : EDatabaseError(message), ErrorCode(errorCode), TimedOut(timedOut), InConnect(inConnect) {}
    int ErrorCode;
    // The server did not answer within the connection's timeout; the
    // statement may still be running there, so it is never run again.
    bool TimedOut;
    // Raised by connecting again after a loss: that attempt was the one
    // reconnect the operation gets.
    bool InConnect;
};

// The connection was lost while COMMIT was on its way: the server may have
// committed or rolled back, and nobody here can tell which.
class ECommitOutcomeUnknown : public ESQLDatabaseError {
public:
    using ESQLDatabaseError::ESQLDatabaseError;
};

// The connection closed under a transaction whose statements may have
// changed data: the changes are gone, and nothing more may run or commit on it until it is rolled back.
class ETransactionLost : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

// Client error numbers the query layer treats specially.
constexpr int CR_SERVER_GONE = 2006;
constexpr int CR_LOST_DURING_QUERY = 2013;

// The line put before the client's own message when the connection is lost,
// so a plant worker reads what happened and what to do.
QString ConnectionLostText();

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

    // One host, or the nodes of a cluster as "host[:port],host[:port],…",
    // tried in that order by the client library (a node without a port uses
    // Port). After a lost connection the list starts after the lost node,
    // so a dead node does not cost a connect timeout on every reconnect.
    QString HostName;
    quint16 Port = 3306;
    QString DatabaseName;
    QString UserName;
    QString Password;
    QString CharSet = QStringLiteral("utf8");
    // Seconds a read or write on the open connection may wait for the
    // server; a statement whose answer does not come in time fails and the
    // connection is closed. 0 leaves the client library's default.
    unsigned int Timeout = 30;

    std::function<void()> BeforeConnect;
    std::function<void()> AfterConnect;
    std::function<void()> AfterDisconnect;
    // Statement events: (event kind name, message).
    std::function<void(const QString&, const QString&)> OnLog;

    // Connects with the parameters set here. A connection lost again while
    // AfterConnect runs fails the attempt; it never reconnects from inside it.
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

    // Open() for a connection the program had and lost: a failure carries
    // the line that says the link to the database is broken.
    void Reopen();

    // "host:port" of the server the open connection went to; empty while closed.
    QString ConnectedNode() const { return FConnectedNode; }
    // The host text the next Open() hands to the client library.
    QString HostsToTry() const;

    // True while Open() connects and runs AfterConnect.
    bool Opening() const { return FOpening; }

    // Raises the error of a failed client call: a lost session closes the
    // connection first and its text gets the explanatory line; a request
    // answered by nothing within Timeout since requestStart is marked as
    // timed out. requestStart < 0: not a request that waits for an answer.
    [[noreturn]] void RaiseSQLError(int code, const QString& msg, qint64 requestStartMs = -1);
    // Milliseconds on a monotonic clock, for RaiseSQLError's request start.
    static qint64 NowMs();

private:
    friend class TSQLTransaction;
    friend class TSQLQueryEx;
    [[noreturn]] void raiseError(qint64 requestStartMs = -1);
    QStringList hostEntries() const;
    // Position of "host:port" in hostEntries() (an entry without a port has
    // Port); -1 when it is not there.
    int nodeIndex(const QString& node) const;
    bool FOpening = false;
    QString FConnectedNode;
    QString FLostNode; // the next attempt starts after it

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
    // The connection closed under it after statements had run (see ETransactionLost).
    bool Lost() const { return FLost; }
    // A read-only transaction lets the server skip the bookkeeping of changes.
    // Raises ETransactionLost while the transaction is lost.
    void StartTransaction(bool readOnly = false);
    // Raises ETransactionLost while lost, and ECommitOutcomeUnknown when the
    // connection is lost during the COMMIT itself.
    void Commit();
    // Ends the transaction without its changes; also ends the lost state.
    // Does nothing when neither active nor lost.
    void Rollback();

    // Statements that completed in the current transaction; a statement
    // without a result set counts as one that may have changed data.
    int StatementCount() const { return FStatements; }
    void StatementDone(bool mayHaveChanged) {
        ++FStatements;
        FChanges = FChanges || mayHaveChanged;
    }

private:
    friend class TSQLConnection;
    void ConnectionClosed();
    // Not active any more: no statements, no changes.
    void reset();
    TSQLConnection* FDatabase;
    bool FActive = false;
    bool FLost = false;
    int FStatements = 0;
    bool FChanges = false;
};
