#pragma once

#include <QString>

#include <vector>

class TOrgEmployee;

// The roles of an employee, each held once.
class TRoleIDs {
public:
    explicit TRoleIDs(TOrgEmployee* owner);

    void Clear() { Count = 0; }
    int IndexOf(qint32 roleID) const;
    void Add(qint32 roleID);
    void CopyTo(TRoleIDs& other) const;
    qint32 operator[](int index) const { return Items[size_t(index)]; }

    TOrgEmployee* Owner;
    qint32 Capacity = 10;
    qint32 Count = 0;
    std::vector<qint32> Items;
};

// One row of the production system's shared employee table, as the employee
// store reads it. The role lists point back at their record, so a record is
// neither copied nor moved: hand it on by pointer.
class TOrgEmployee {
public:
    TOrgEmployee();
    TOrgEmployee(const TOrgEmployee&) = delete;
    TOrgEmployee& operator=(const TOrgEmployee&) = delete;

    // "login_id(emp_name)", how the operation log names a person.
    QString DisplayName() const;
    // "admin" holds every privilege without asking the database.
    bool IsAdmin() const { return login_id == QLatin1String("admin"); }

    // True when the last load found a row; a load that finds none changes
    // nothing else.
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
};

// The module's own privilege.
constexpr qint32 ModulePrivilegeID = 2000;

// Compares a typed password with the stored one without revealing, through
// timing, how much of it matched.
bool PasswordsEqual(const QString& typed, const QString& stored);
