/*
 * Reads employees with their roles, asks the database about privileges, and writes passwords and
 * operation log rows. Both lookups go through load, which reads the person and then the roles in
 * one transaction. A session is opened by StartSession, which fills the session from the server
 * before it writes the log row and the login stamp, and is closed by EndSession with a single log
 * row.
 */
#include "store/employee_store.h"

#include "db/DM.h"
#include "db/trans_query.h"

// The statement must take exactly the one parameter named here and return the org_employees
// columns read below. Only the first row is used.
bool TEmployeeStore::load(TOrgEmployee& e, const QString& sql, const QString& param, const QString& value) const {
    TSQLQueryEx q(FDb);
    q.SetSQL(sql);
    q.ParamByName(param).SetAsString(value);
    q.Open();
    e.Found = !q.IsEmpty();
    if (e.Found) {
        e.emp_id = q.FieldByName(QStringLiteral("emp_id")).AsInteger();
        e.disp_ord = q.FieldByName(QStringLiteral("disp_ord")).AsInteger();
        e.emp_name = q.FieldByName(QStringLiteral("emp_name")).AsString();
        e.card_no = q.FieldByName(QStringLiteral("card_no")).AsString();
        e.login_id = q.FieldByName(QStringLiteral("login_id")).AsString();
        e.login_passwd = q.FieldByName(QStringLiteral("login_passwd")).AsString();
        e.login_forbidden = q.FieldByName(QStringLiteral("login_forbidden")).AsInteger() != 0;
        e.left_flag = q.FieldByName(QStringLiteral("left_flag")).AsInteger() != 0;
        // The roles are read in the transaction of the person's row, so both belong to the same
        // reading. emp_id has to be filled before this call. RoleIDs then starts as a copy of
        // StoredRoleIDs.
        loadRoles(e.StoredRoleIDs, e.emp_id, q.QueryTransaction());
        e.StoredRoleIDs.CopyTo(e.RoleIDs);
    }
    q.Free();
    return e.Found;
}

void TEmployeeStore::loadRoles(TRoleIDs& roles, qint32 empID, TSQLTransaction* transaction) const {
    // Clearing first means a person without role rows ends with an empty list, not with the roles
    // of an earlier load.
    roles.Clear();
    TSQLQueryEx q(FDb, transaction);
    q.SetSQL(QStringLiteral("select role_id from org_employee_role_map where emp_id=:emp_id"));
    q.ParamByName(QStringLiteral("emp_id")).SetAsInteger(empID);
    q.Open();
    for (; !q.Eof(); q.Next())
        roles.Add(q.FieldByName(QStringLiteral("role_id")).AsInteger());
    q.Free();
}

bool TEmployeeStore::LoadByLoginID(TOrgEmployee& e, const QString& loginID) const {
    return load(e, QStringLiteral("select *  from org_employees where login_id=:login_id"), QStringLiteral("login_id"),
                loginID);
}

bool TEmployeeStore::LoadByCardNo(TOrgEmployee& e, const QString& cardNo) const {
    return load(e, QStringLiteral("select *  from org_employees where card_no=:card_no"), QStringLiteral("card_no"),
                cardNo);
}

bool TEmployeeStore::HasPrivilege(const TOrgEmployee& e, qint32 deptID, qint32 privID) const {
    if (e.IsAdmin())
        return true;
    TSQLQueryEx q(FDb);
    q.SetSQL(QStringLiteral("select fnHasPrivilege(:login_id, :dept_id, :priv_id)"));
    q.ParamByName(QStringLiteral("login_id")).SetAsString(e.login_id);
    q.ParamByName(QStringLiteral("dept_id")).SetAsInteger(deptID);
    q.ParamByName(QStringLiteral("priv_id")).SetAsInteger(privID);
    q.Open();
    // No row and a result of 0 both mean the privilege is not held.
    const bool has = !q.Eof() && q.Fields(0).AsInteger() != 0;
    q.Free();
    return has;
}

void TEmployeeStore::SetPassword(TOrgEmployee& e, const QString& newPassword) const {
    e.login_passwd = newPassword;
    // The row is found by login_id and not by emp_id, so the record must carry the login id as it
    // is stored.
    RunTransactionUnit(FDb, [&](TSQLQueryEx& q) {
        q.SetSQL(QStringLiteral("update org_employees set login_passwd=:login_passwd where login_id=:login_id"));
        q.ParamByName(QStringLiteral("login_id")).SetAsString(e.login_id);
        q.ParamByName(QStringLiteral("login_passwd")).SetAsString(newPassword);
        q.Execute();
    });
}

qint64 TEmployeeStore::AddOpLog(const TOpLogEntry& entry, TSQLTransaction* transaction) const {
    TSQLQueryEx q(FDb, transaction);
    // op_time is the server's NOW(), so rows written from different computers follow one clock.
    q.SetSQL(QStringLiteral("insert into op_log(op_time, operator, client, op_type, op_desc) values(NOW(), "
                            ":operator, :client, :op_type, :op_desc)"));
    q.ParamByName(QStringLiteral("operator")).SetAsString(entry.Operator);
    q.ParamByName(QStringLiteral("client")).SetAsString(entry.Client);
    q.ParamByName(QStringLiteral("op_type")).SetAsString(entry.OpType);
    // An empty description is stored as NULL, not as an empty string.
    if (entry.OpDesc.isEmpty())
        q.ParamByName(QStringLiteral("op_desc")).Clear();
    else
        q.ParamByName(QStringLiteral("op_desc")).SetAsString(entry.OpDesc);
    q.Execute();
    const qint64 id = q.LastInsertID();
    q.Free();
    return id;
}

QString TEmployeeStore::ReadClientHost(TSQLConnection& db) {
    TSQLQueryEx q(&db);
    q.SetParamCheck(false); // no parameters, and a colon in a string literal
    // The host column reads like "pc7:51234": the colon is at position 4, so Left keeps 3
    // characters, "pc7". Without a colon POSITION gives 0 and the result is an empty string.
    // connection_id() limits the list to this connection's own row.
    q.SetSQL(QStringLiteral("select Left(host, POSITION(':' IN host) - 1) as host_ip from "
                            "INFORMATION_SCHEMA.PROCESSLIST where ID=connection_id()"));
    q.Open();
    const QString hostIP = q.Eof() ? QString() : q.Fields(0).AsString();
    q.Free();
    return hostIP;
}

void TEmployeeStore::StartSession(TUserSession& session) const {
    {
        TSQLQueryEx q(FDb);
        q.SetParamCheck(false); // no parameters, and a colon in a string literal
        q.SetSQL(QStringLiteral("select Left(host, POSITION(':' IN host) - 1) as host_ip, NOW() from "
                                "INFORMATION_SCHEMA.PROCESSLIST where ID=connection_id()"));
        q.Open();
        // Computer "PC1" seen by the server as "pc7" gives "PC1(pc7)". Passing both values to one
        // arg call keeps a percent sign in the computer name from being taken as a placeholder.
        session.ClientID = QStringLiteral("%1(%2)").arg(GetLocalComputerName(),
                                                        q.Eof() ? QString() : q.Fields(0).AsString());
        session.StartTime = q.Eof() ? 0 : q.Fields(1).AsDateTime();
        q.Free();
    }
    // The entry is made only now, after ClientID and StartTime are set, so that it can carry them.
    const TOpLogEntry entry = session.StartEntry();
    const qint32 empID = session.Employee ? session.Employee->emp_id : 0;
    RunTransactionUnit(FDb, [&](TSQLQueryEx& q) {
        // Inserting through the unit's own transaction lets the update below find the new row by
        // its log_id, and a failure of either statement leaves neither behind.
        const qint64 logID = AddOpLog(entry, q.QueryTransaction());
        // Time and client are copied from the log row instead of being computed again, so the last
        // login matches that row exactly.
        q.SetSQL(QStringLiteral("update org_employees E, op_log L set E.last_login_time=L.op_time, "
                                "E.last_login_client=L.client where E.emp_id=:emp_id and L.log_id=:log_id"));
        q.ParamByName(QStringLiteral("emp_id")).SetAsLargeInt(empID);
        q.ParamByName(QStringLiteral("log_id")).SetAsLargeInt(logID);
        q.Execute();
    });
}

void TEmployeeStore::EndSession(const TUserSession& session) const {
    AddOpLog(session.EndEntry());
}
