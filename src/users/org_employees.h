#pragma once

#include <QString>

#include <vector>

class TSQLConnection;
class TSQLTransaction;
class TOrgEmployee;

// The roles of an employee, each held once.
class TRoleIDs {
public:
    explicit TRoleIDs(TOrgEmployee* owner);

    void Clear() { Count = 0; }
    int IndexOf(qint32 roleID) const;
    void Add(qint32 roleID);
    void LoadRoles(TSQLTransaction* transaction);
    void CopyTo(TRoleIDs& other) const;
    qint32 operator[](int index) const { return Items[size_t(index)]; }

    TOrgEmployee* Owner;
    qint32 Capacity = 10;
    qint32 Count = 0;
    std::vector<qint32> Items;
};

// One row of the production system's shared employee table.
class TOrgEmployee {
public:
    explicit TOrgEmployee(TSQLConnection* database);
    TOrgEmployee(TSQLConnection* database, const QString& loginID);
    TOrgEmployee(const TOrgEmployee&) = delete;
    TOrgEmployee& operator=(const TOrgEmployee&) = delete;

    // A load that finds no row changes only Found.
    bool LoadByLoginID(const QString& loginID);
    bool LoadByCardNo(const QString& cardNo);

    // "login_id(emp_name)", how the operation log names a person.
    QString DisplayName() const;
    bool IsAdmin() const { return login_id == QLatin1String("admin"); }
    // Asked of the database on every call.
    bool HasPrivilege(qint32 deptID, qint32 privID) const;
    bool HasPrivilege(qint32 privID) const { return HasPrivilege(0, privID); }
    void SetPassword(const QString& newPassword);

    TSQLConnection* Database;
    bool Found = false;
    qint32 emp_id = 0;
    qint32 disp_ord = 0;
    QString emp_name;
    QString card_no;
    QString login_id;
    QString login_passwd;
    bool login_forbidden = false;
    bool left_flag = false;
    TRoleIDs RoleIDs;
    TRoleIDs StoredRoleIDs;

private:
    bool load(const QString& sql, const QString& param, const QString& value);
};

// The module's own privilege.
constexpr qint32 ModulePrivilegeID = 2000;

// Compares a typed password with the stored one without revealing, through
// timing, how much of it matched.
bool PasswordsEqual(const QString& typed, const QString& stored);
