#pragma once

#include "base/date_time.h"
#include "db/DM.h"
#include "store/store_interfaces.h"
#include "users/org_employees.h"
#include "users/user_session.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

// The calls of the employee store, as the failure hooks name them.
enum class TEmployeeCall {
    LoadByLoginID,
    LoadByCardNo,
    HasPrivilege,
    SetPassword,
    AddOpLog,
    StartSession,
    EndSession
};

// One row of org_employees with its roles. An empty login id or card number
// stands for NULL there: no lookup finds it.
struct TMemoryEmployee {
    qint32 emp_id = 0;
    qint32 disp_ord = 0;
    QString emp_name;
    qint32 dept_id = 0;
    QString card_no;
    QString login_id;
    QString login_passwd;
    bool login_forbidden = false;
    bool left_flag = false;
    std::set<qint32> Roles;
    // Stamped by a session's start; 0 and empty before.
    TDateTime LastLoginTime = 0;
    QString LastLoginClient;
};

// What a role grants: a privilege in one department, or with DeptID 0 in
// the whole company.
struct TMemoryGrant {
    qint32 PrivID = 0;
    qint32 DeptID = 0;
};

// One op_log row as written; an empty description is stored as NULL.
struct TMemoryOpLogRow {
    qint64 LogID = 0;
    TDateTime Time = 0;
    QString Operator, Client, Type, Desc;
    bool DescNull = true;
};

// A session as the store saw it start (and end).
struct TMemorySession {
    QString LoginID;
    QString ClientID;
    TDateTime StartTime = 0;
    bool Ended = false;
    QString EndReason;
};

// The employees, their roles and what the roles grant, the sessions and the
// operation log held in memory, answering as TEmployeeStore answers over
// the same rows (tests/store/tst_employee_store pins that on the server):
// login ids and card numbers match exactly, case and all, except for
// trailing blanks, which the columns' collation pads away; a privilege is
// granted through a role, company-wide or for the department asked, and
// never to a person who has left; "admin" holds every privilege without a
// look at the tables; the password is kept and compared as stored.
class TMemoryEmployeeStore : public IEmployeeStore {
public:
    // The interface's calls are const, as the server's store keeps no state
    // of its own; this one's tables are its state.
    mutable std::vector<TMemoryEmployee> Employees;
    std::map<qint32, std::vector<TMemoryGrant>> RoleGrants;
    mutable QList<TMemoryOpLogRow> OpLog;
    mutable QList<TMemorySession> Sessions;
    // Every call that reaches the tables, in order, failed ones too ("admin"'s
    // privilege reaches none).
    mutable QList<TEmployeeCall> Calls;
    // The address the server would see this desk connect from.
    QString ClientHost = QStringLiteral("127.0.0.1");
    // Called at the start of every call, before anything changes; what it
    // throws is that call's failure. A test may also change the tables here,
    // as somebody at another desk would meanwhile.
    std::function<void(TEmployeeCall)> BeforeCall;

    // The next call (of the given kind, or of any kind) throws error instead
    // of answering and changes nothing, as the server store does when its
    // statement fails: a test throws the database layer's errors
    // (db/db_errors.h), which need no server.
    template <typename E> void FailNext(E error, std::optional<TEmployeeCall> call = std::nullopt) {
        FFailure = std::make_exception_ptr(std::move(error));
        FFailureCall = call;
    }

    // The people of the test plant's database (sql/test_fixture.sql), no log
    // rows, no sessions, no hooks.
    void LoadTestPlant() {
        auto person = [](qint32 id, const char* name, qint32 dept, const char* card, const char* login,
                         const char* passwd, bool forbidden, bool left, std::set<qint32> roles) {
            TMemoryEmployee e;
            e.emp_id = id;
            e.disp_ord = id;
            e.emp_name = QString::fromUtf8(name);
            e.dept_id = dept;
            e.card_no = QString::fromUtf8(card);
            e.login_id = QString::fromUtf8(login);
            e.login_passwd = QString::fromUtf8(passwd);
            e.login_forbidden = forbidden;
            e.left_flag = left;
            e.Roles = std::move(roles);
            return e;
        };
        Employees = {
            person(1, "管理员", 0, "", "admin", "admin", false, false, {1}),
            person(2, "大写", 0, "", "Admin", "Admin", false, false, {}),
            person(3, "用户一", 1, "1111", "user1", "pw1", false, false, {2}),
            person(4, "用户二", 1, "", "user2", "pw2", false, false, {3}),
            person(5, "离职者", 1, "2222", "left1", "pw", false, true, {2}),
            person(6, "禁用者", 1, "", "forbid1", "pw", true, false, {2}),
            person(7, "无密码", 1, "", "nopass", "", false, false, {2}),
            person(8, "多角色", 1, "", "roles11", "pw", false, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}),
            person(9, "部门级", 2, "", "deptonly", "pw", false, false, {13}),
            person(10, "仅刷卡", 1, "3333", "", "", false, false, {2}),
        };
        RoleGrants = {{1, {{2000, 0}, {1000, 0}}}, {2, {{2000, 0}}}, {3, {{1000, 0}}}, {13, {{2000, 2}}}};
        OpLog.clear();
        Sessions.clear();
        Calls.clear();
        BeforeCall = nullptr;
        FFailure = nullptr;
        FFailureCall.reset();
        FNextLogID = 1;
    }

    // The row of that emp_id; nullptr when there is none.
    TMemoryEmployee* Row(qint32 empID) const {
        for (TMemoryEmployee& e : Employees)
            if (e.emp_id == empID)
                return &e;
        return nullptr;
    }
    QStringList OpTypes() const {
        QStringList types;
        for (const TMemoryOpLogRow& r : OpLog)
            types << r.Type;
        return types;
    }

    bool LoadByLoginID(TOrgEmployee& e, const QString& loginID) const override {
        before(TEmployeeCall::LoadByLoginID);
        return load(e, findBy(&TMemoryEmployee::login_id, loginID));
    }
    bool LoadByCardNo(TOrgEmployee& e, const QString& cardNo) const override {
        before(TEmployeeCall::LoadByCardNo);
        return load(e, findBy(&TMemoryEmployee::card_no, cardNo));
    }
    using IEmployeeStore::HasPrivilege;
    bool HasPrivilege(const TOrgEmployee& e, qint32 deptID, qint32 privID) const override {
        if (e.IsAdmin())
            return true;
        before(TEmployeeCall::HasPrivilege);
        const TMemoryEmployee* row = findBy(&TMemoryEmployee::login_id, e.login_id);
        if (!row || row->left_flag)
            return false;
        for (qint32 role : row->Roles) {
            const auto grants = RoleGrants.find(role);
            if (grants == RoleGrants.end())
                continue;
            for (const TMemoryGrant& g : grants->second)
                if (g.PrivID == privID && (g.DeptID == 0 || g.DeptID == deptID))
                    return true;
        }
        return false;
    }
    void SetPassword(TOrgEmployee& e, const QString& newPassword) const override {
        // The server's store keeps the new password in the record before it
        // writes, so a failed write leaves it there too.
        e.login_passwd = newPassword;
        before(TEmployeeCall::SetPassword);
        if (TMemoryEmployee* row = findBy(&TMemoryEmployee::login_id, e.login_id))
            row->login_passwd = newPassword;
    }
    qint64 AddOpLog(const TOpLogEntry& entry) const override {
        before(TEmployeeCall::AddOpLog);
        return addOpLog(entry);
    }
    // ClientID and StartTime as the server would give them, then the start
    // row and the person's last-login stamp, both or neither.
    void StartSession(TUserSession& session) const override {
        before(TEmployeeCall::StartSession);
        session.ClientID = QStringLiteral("%1(%2)").arg(GetLocalComputerName(), ClientHost);
        session.StartTime = serverNow();
        addOpLog(session.StartEntry());
        const TMemoryOpLogRow& row = OpLog.back();
        if (session.Employee)
            if (TMemoryEmployee* person = Row(session.Employee->emp_id)) {
                person->LastLoginTime = row.Time;
                person->LastLoginClient = row.Client;
            }
        Sessions.push_back({session.Employee ? session.Employee->login_id : QString(), session.ClientID,
                            session.StartTime, false, QString()});
    }
    void EndSession(const TUserSession& session) const override {
        before(TEmployeeCall::EndSession);
        addOpLog(session.EndEntry());
        const QString login = session.Employee ? session.Employee->login_id : QString();
        for (auto it = Sessions.rbegin(); it != Sessions.rend(); ++it)
            if (!it->Ended && it->LoginID == login && it->ClientID == session.ClientID) {
                it->Ended = true;
                it->EndReason = session.EndReason;
                break;
            }
    }

private:
    // The columns compare with trailing blanks padded away; NULL matches nothing.
    static QString padded(QString s) {
        while (s.endsWith(QLatin1Char(' ')))
            s.chop(1);
        return s;
    }
    TMemoryEmployee* findBy(QString TMemoryEmployee::*column, const QString& value) const {
        for (TMemoryEmployee& e : Employees)
            if (!(e.*column).isEmpty() && padded(e.*column) == padded(value))
                return &e;
        return nullptr;
    }
    // A load that finds no row changes only Found.
    static bool load(TOrgEmployee& e, const TMemoryEmployee* row) {
        e.Found = row != nullptr;
        if (!row)
            return false;
        e.emp_id = row->emp_id;
        e.disp_ord = row->disp_ord;
        e.emp_name = row->emp_name;
        e.card_no = row->card_no;
        e.login_id = row->login_id;
        e.login_passwd = row->login_passwd;
        e.login_forbidden = row->login_forbidden;
        e.left_flag = row->left_flag;
        e.StoredRoleIDs.Clear();
        for (qint32 role : row->Roles)
            e.StoredRoleIDs.Add(role);
        e.StoredRoleIDs.CopyTo(e.RoleIDs);
        return true;
    }
    // The server's NOW(): whole seconds, as a DATETIME column keeps them.
    static TDateTime serverNow() {
        QDateTime now = QDateTime::currentDateTime();
        now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
        return ToDateTime(now);
    }
    qint64 addOpLog(const TOpLogEntry& entry) const {
        OpLog.push_back({FNextLogID, serverNow(), entry.Operator, entry.Client, entry.OpType, entry.OpDesc,
                         entry.OpDesc.isEmpty()});
        return FNextLogID++;
    }
    void before(TEmployeeCall call) const {
        Calls.push_back(call);
        if (FFailure && (!FFailureCall || *FFailureCall == call))
            std::rethrow_exception(std::exchange(FFailure, nullptr));
        if (BeforeCall)
            BeforeCall(call);
    }

    mutable std::exception_ptr FFailure;
    std::optional<TEmployeeCall> FFailureCall;
    mutable qint64 FNextLogID = 1;
};

// The application database's connection as the login sees it: there or not.
class TMemoryAppDatabase : public IAppDatabase {
public:
    bool Reachable = true;
    QString Client = QStringLiteral("TEST-PC");
    bool EnsureConnected(bool) const override { return Reachable; }
    QString ClientID() const override { return Client; }
};
