#include "users/user_session.h"

namespace {
// A session is always created with its person; guarded all the same, since an
// end row is written from destructors.
QString operatorOf(const TUserSession& s) {
    return s.Employee ? s.Employee->DisplayName() : TOrgEmployee().DisplayName();
}
} // namespace

TOpLogEntry TUserSession::StartEntry() const {
    return {operatorOf(*this), ClientID, QStringLiteral("登录成功"), QString()};
}

TOpLogEntry TUserSession::EndEntry() const {
    return {operatorOf(*this), ClientID, QStringLiteral("登录注销"), EndReason};
}
