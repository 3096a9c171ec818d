#pragma once

#include "base/exception.h"

#include <QString>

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
