#pragma once

#include "base/date_time.h"
#include "users/org_employees.h"

#include <QString>

#include <memory>

class TSQLConnection;
class TSQLTransaction;

// Inserts one operation-log row (inside the given transaction of the
// database, or in one of its own) and answers its log_id. An empty
// description is stored as NULL.
qint64 AddOpLog(TSQLConnection* database, TSQLTransaction* transaction, const QString& op, const QString& client,
                const QString& opType, const QString& opDesc);

// The logged-in person: its start and end are written to the operation log.
class TUserSession {
public:
    TUserSession(TSQLConnection* database, const QString& loginID);
    // Writes the end entry; call End() to have its errors raised.
    ~TUserSession();
    TUserSession(const TUserSession&) = delete;
    TUserSession& operator=(const TUserSession&) = delete;

    // Writes "登录注销" with EndReason; once.
    void End();

    TSQLConnection* Database;
    std::unique_ptr<TOrgEmployee> Employee;
    QString ClientID;
    TDateTime StartTime = 0;
    QString EndReason;

private:
    bool FEnded = false;
};

// The one session while somebody is logged in, else nullptr.
extern TUserSession* CurrentSession;

void StartSession(TSQLConnection* database, const QString& loginID);
void EndSession(const QString& reason);
