#include "users/org_employees.h"

#include "db/trans_query.h"

#include <sodium.h>
#include <stdexcept>

// ------------------------------------------------------------------ TRoleIDs

TRoleIDs::TRoleIDs(TOrgEmployee* owner) : Owner(owner), Items(size_t(Capacity)) {}

int TRoleIDs::IndexOf(qint32 roleID) const {
    for (int i = Count - 1; i >= 0; --i)
        if (Items[size_t(i)] == roleID)
            return i;
    return -1;
}

void TRoleIDs::Add(qint32 roleID) {
    if (IndexOf(roleID) >= 0)
        return;
    if (Count >= Capacity) {
        Capacity += 10;
        Items.resize(size_t(Capacity));
    }
    Items[size_t(Count)] = roleID;
    ++Count;
}

void TRoleIDs::LoadRoles(TSQLTransaction* transaction) {
    Clear();
    TSQLQueryEx q(Owner->Database, transaction);
    q.SetSQL(QStringLiteral("select role_id from org_employee_role_map where emp_id=:emp_id"));
    q.ParamByName(QStringLiteral("emp_id")).SetAsInteger(Owner->emp_id);
    q.Open();
    for (; !q.Eof(); q.Next())
        Add(q.FieldByName(QStringLiteral("role_id")).AsInteger());
    q.Free();
}

void TRoleIDs::CopyTo(TRoleIDs& other) const {
    other.Owner = Owner;
    other.Capacity = Capacity;
    other.Count = Count;
    other.Items.assign(Items.begin(), Items.end());
}

// -------------------------------------------------------------- TOrgEmployee

TOrgEmployee::TOrgEmployee(TSQLConnection* database)
    : Database(database), RoleIDs(this), StoredRoleIDs(this) {}

TOrgEmployee::TOrgEmployee(TSQLConnection* database, const QString& loginID) : TOrgEmployee(database) {
    LoadByLoginID(loginID);
}

bool TOrgEmployee::load(const QString& sql, const QString& param, const QString& value) {
    TSQLQueryEx q(Database);
    q.SetSQL(sql);
    q.ParamByName(param).SetAsString(value);
    q.Open();
    Found = !q.IsEmpty();
    if (Found) {
        emp_id = q.FieldByName(QStringLiteral("emp_id")).AsInteger();
        disp_ord = q.FieldByName(QStringLiteral("disp_ord")).AsInteger();
        emp_name = q.FieldByName(QStringLiteral("emp_name")).AsString();
        card_no = q.FieldByName(QStringLiteral("card_no")).AsString();
        login_id = q.FieldByName(QStringLiteral("login_id")).AsString();
        login_passwd = q.FieldByName(QStringLiteral("login_passwd")).AsString();
        login_forbidden = q.FieldByName(QStringLiteral("login_forbidden")).AsInteger() != 0;
        left_flag = q.FieldByName(QStringLiteral("left_flag")).AsInteger() != 0;
        StoredRoleIDs.LoadRoles(q.QueryTransaction());
        StoredRoleIDs.CopyTo(RoleIDs);
    }
    q.Free();
    return Found;
}

bool TOrgEmployee::LoadByLoginID(const QString& loginID) {
    return load(QStringLiteral("select *  from org_employees where login_id=:login_id"),
                QStringLiteral("login_id"), loginID);
}

bool TOrgEmployee::LoadByCardNo(const QString& cardNo) {
    return load(QStringLiteral("select *  from org_employees where card_no=:card_no"),
                QStringLiteral("card_no"), cardNo);
}

QString TOrgEmployee::DisplayName() const {
    return QStringLiteral("%1(%2)").arg(login_id, emp_name);
}

bool TOrgEmployee::HasPrivilege(qint32 deptID, qint32 privID) const {
    if (IsAdmin())
        return true;
    TSQLQueryEx q(Database);
    q.SetSQL(QStringLiteral("select fnHasPrivilege(:login_id, :dept_id, :priv_id)"));
    q.ParamByName(QStringLiteral("login_id")).SetAsString(login_id);
    q.ParamByName(QStringLiteral("dept_id")).SetAsInteger(deptID);
    q.ParamByName(QStringLiteral("priv_id")).SetAsInteger(privID);
    q.Open();
    const bool has = !q.Eof() && q.Fields(0).AsInteger() != 0;
    q.Free();
    return has;
}

void TOrgEmployee::SetPassword(const QString& newPassword) {
    login_passwd = newPassword;
    RunTransactionUnit(Database, [&](TSQLQueryEx& q) {
        q.SetSQL(QStringLiteral("update org_employees set login_passwd=:login_passwd where login_id=:login_id"));
        q.ParamByName(QStringLiteral("login_id")).SetAsString(login_id);
        q.ParamByName(QStringLiteral("login_passwd")).SetAsString(newPassword);
        q.Execute();
    });
}

bool PasswordsEqual(const QString& typed, const QString& stored) {
    // Hash both sides to equal length first, then compare in constant time.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium cannot be initialised");
    const QByteArray a = typed.toUtf8(), b = stored.toUtf8();
    unsigned char ha[crypto_generichash_BYTES], hb[crypto_generichash_BYTES];
    crypto_generichash(ha, sizeof ha, reinterpret_cast<const unsigned char*>(a.constData()), size_t(a.size()),
                       nullptr, 0);
    crypto_generichash(hb, sizeof hb, reinterpret_cast<const unsigned char*>(b.constData()), size_t(b.size()),
                       nullptr, 0);
    return sodium_memcmp(ha, hb, sizeof ha) == 0;
}
