#pragma once

#include "db/db_errors.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

struct st_mysql;
class TSQLTransaction;
class TParam;
class TPreparedStatement;

// One result set, stored in memory.
struct TResultSet {
    QList<QByteArray> FieldNames;
    std::vector<int> FieldTypes; // the client library's column types
    std::vector<std::vector<std::optional<QByteArray>>> Rows;
};

// What holds a result on a connection (a query with its rows): told before
// the connection closes, so it lets go of the result first.
class TConnectionUser {
public:
    virtual void ConnectionClosing() = 0;

protected:
    ~TConnectionUser() = default;
};

// One connection to a MySQL/MariaDB server. Transactions and the users of
// its results register here so a forced close can end them.
//
// Two ways in, by what a statement carries. Every statement of a query is
// prepared by the server with its values bound to placeholders
// (ExecutePrepared, OpenPrepared). Only text that carries no value goes
// through ExecuteDirect: the transaction's own START TRANSACTION, COMMIT and
// ROLLBACK (MySQL 5.6 prepares neither START TRANSACTION nor ROLLBACK), and
// scripts loaded statement by statement (routine definitions, which MySQL
// 5.6 does not prepare either).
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

    // Runs one statement as text, opening the connection first when it is
    // closed. With a result set requested, it is stored into *result. It
    // takes no values: see above.
    void ExecuteDirect(const QByteArray& sql, TResultSet* result = nullptr);

    // Runs one statement prepared by the server: sql holds ? placeholders,
    // bound in order to params. Opens the connection first when it is
    // closed. With a result set requested, its rows are stored into *result
    // as the text the server writes for them (as ExecuteDirect stores them).
    void ExecutePrepared(const QByteArray& sql, const std::vector<const TParam*>& params,
                         TResultSet* result = nullptr);
    // The same, its rows left to be read one at a time; the connection is
    // busy until the statement is destroyed, which must happen before the
    // connection closes (see TConnectionUser).
    std::unique_ptr<TPreparedStatement> OpenPrepared(const QByteArray& sql,
                                                     const std::vector<const TParam*>& params);

    // Registration of the users of results, which Close() ends first.
    void AddUser(TConnectionUser* user) { FUsers.insert(user); }
    void RemoveUser(TConnectionUser* user) { FUsers.erase(user); }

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
    [[noreturn]] void raiseError(qint64 requestStartMs = -1);
    // Prepares and executes, with the errors raised as RaiseSQLError does;
    // *start receives the request's start.
    std::unique_ptr<TPreparedStatement> prepare(const QByteArray& sql,
                                                const std::vector<const TParam*>& params, qint64* start);
    QStringList hostEntries() const;
    // Position of "host:port" in hostEntries() (an entry without a port has
    // Port); -1 when it is not there.
    int nodeIndex(const QString& node) const;
    bool FOpening = false;
    QString FConnectedNode;
    QString FLostNode; // the next attempt starts after it

    st_mysql* FHandle = nullptr;
    std::set<TSQLTransaction*> FTransactions;
    std::set<TConnectionUser*> FUsers;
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
