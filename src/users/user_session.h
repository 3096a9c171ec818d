#pragma once

#include "base/date_time.h"
#include "users/org_employees.h"

#include <QString>

#include <memory>

// One row of the production system's operation log, as the module writes it
// (op_time is the server's). An empty description is stored as NULL.
struct TOpLogEntry {
    QString Operator;
    QString Client;
    QString OpType;
    QString OpDesc;
};

// The logged-in person: who, from which client, since when, and why the
// session ended. Its start and end rows are written by the employee store.
struct TUserSession {
    std::unique_ptr<TOrgEmployee> Employee;
    QString ClientID;
    TDateTime StartTime = 0;
    // Empty until the session is ended.
    QString EndReason;

    // "登录成功", with no description.
    TOpLogEntry StartEntry() const;
    // "登录注销", with EndReason as the description.
    TOpLogEntry EndEntry() const;
};
