#pragma once

#include "store/store_interfaces.h"
#include "users/org_employees.h"
#include "users/user_session.h"

#include <QString>

class TSQLConnection;
class TSQLTransaction;

// The employees, their roles and privileges, and the operation log rows of
// logins and sessions: org_employees, org_employee_role_map, fnHasPrivilege
// and op_log. Each call runs in a transaction of its own unless one is given.
class TEmployeeStore : public IEmployeeStore {
public:
    explicit TEmployeeStore(TSQLConnection* db) : FDb(db) {}

    // Fill the record with the person and the roles; a load that finds no
    // row changes only Found. The answer is the new Found.
    bool LoadByLoginID(TOrgEmployee& e, const QString& loginID) const override;
    bool LoadByCardNo(TOrgEmployee& e, const QString& cardNo) const override;

    // Asked of the database on every call, except for "admin", who holds
    // every privilege without a statement.
    bool HasPrivilege(const TOrgEmployee& e, qint32 deptID, qint32 privID) const override;
    using IEmployeeStore::HasPrivilege;

    // Stores the new password for the person's login id and keeps it in the record.
    void SetPassword(TOrgEmployee& e, const QString& newPassword) const override;

    // Inserts the row (inside the given transaction, or in one of its own)
    // and answers its log_id.
    qint64 AddOpLog(const TOpLogEntry& entry, TSQLTransaction* transaction) const;
    qint64 AddOpLog(const TOpLogEntry& entry) const override { return AddOpLog(entry, nullptr); }

    // The client address the server sees for the connection (the host of its
    // process list row without the port); the data module's ClientID.
    static QString ReadClientHost(TSQLConnection& db);

    // Fills ClientID and StartTime from the server's view of this
    // connection, then writes the start row and stamps the person's last
    // login with it, both in one transaction.
    void StartSession(TUserSession& session) const override;
    // The end row, with the session's EndReason.
    void EndSession(const TUserSession& session) const override;

private:
    bool load(TOrgEmployee& e, const QString& sql, const QString& param, const QString& value) const;
    void loadRoles(TRoleIDs& roles, qint32 empID, TSQLTransaction* transaction) const;

    TSQLConnection* FDb; // not owned
};
