/*
 * Holds the role list of an employee record, the record's display name and the password
 * comparison. TRoleIDs keeps its own Count over a vector that is always Capacity long, so only the
 * first Count entries are valid.
 */
#include "users/org_employees.h"

#include <sodium.h>
#include <stdexcept>

// ------------------------------------------------------------------ TRoleIDs

TRoleIDs::TRoleIDs(TOrgEmployee* owner) : Owner(owner), Items(size_t(Capacity)) {}

int TRoleIDs::IndexOf(qint32 roleID) const {
    // Clear() resets only Count, so old values may remain behind it and must not be searched.
    for (int i = Count - 1; i >= 0; --i)
        if (Items[size_t(i)] == roleID)
            return i;
    return -1;
}

void TRoleIDs::Add(qint32 roleID) {
    if (IndexOf(roleID) >= 0)
        return;
    // The vector is resized together with Capacity: the eleventh role finds Count 10 and Capacity
    // 10, which becomes 20.
    if (Count >= Capacity) {
        Capacity += 10;
        Items.resize(size_t(Capacity));
    }
    Items[size_t(Count)] = roleID;
    ++Count;
}

void TRoleIDs::CopyTo(TRoleIDs& other) const {
    // Owner is replaced too: other then points at the record this list belongs to.
    other.Owner = Owner;
    other.Capacity = Capacity;
    other.Count = Count;
    other.Items.assign(Items.begin(), Items.end());
}

// -------------------------------------------------------------- TOrgEmployee

TOrgEmployee::TOrgEmployee() : RoleIDs(this), StoredRoleIDs(this) {}

QString TOrgEmployee::DisplayName() const {
    // The two-argument arg() fills both places in one pass, so a "%2" inside login_id stays as
    // text. An empty record gives "()".
    return QStringLiteral("%1(%2)").arg(login_id, emp_name);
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
