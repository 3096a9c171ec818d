/*
 * Decides what a login attempt comes to, from a person the caller has already loaded, and touches
 * neither dialog nor database. Both checks stop at the first refusal, so an outcome carries one
 * prompt for the person and one reason for the log. The password and card paths share the flag
 * rules in refusedByFlags.
 */
#include "users/login_rules.h"

#include "users/org_employees.h"

#include <algorithm>

namespace {

TLoginOutcome success() {
    // Filled by position: the values must follow the member order of TLoginOutcome. Operator and
    // Reason stay empty because only a refusal has a failure row.
    return {true, QStringLiteral("登录成功"), TPromptKind::Information, QString(), QString(), false};
}

TLoginOutcome refusal(const QString& prompt, const QString& op, const QString& reason) {
    return {false, prompt, TPromptKind::Refusal, op, reason, false};
}

// Left before forbidden: a person who has left is told so even when also
// forbidden.
bool refusedByFlags(const TOrgEmployee& e, TLoginOutcome& outcome) {
    // outcome is written only when the result is true; on false the caller goes on to success().
    if (e.left_flag) {
        outcome = refusal(QStringLiteral("此人已离职，被禁止登录"), e.DisplayName(),
                          QStringLiteral("用户已离职，被禁止登录"));
        return true;
    }
    if (e.login_forbidden) {
        outcome = refusal(QStringLiteral("用户已被禁止登录"), e.DisplayName(), QStringLiteral("用户已被禁止登录"));
        return true;
    }
    return false;
}

} // namespace

TOpLogEntry TLoginOutcome::FailureEntry(const QString& client) const {
    return {Operator, client, QStringLiteral("登录失败"), Reason};
}

TLoginOutcome CheckPasswordLogin(const TOrgEmployee* found, const QString& loginID, const QString& password) {
    if (!found)
        return refusal(QStringLiteral("登录名不存在"), loginID, QStringLiteral("用户[%1]不存在").arg(loginID));
    TLoginOutcome outcome;
    // A person who has left and mistypes is told only about the password.
    if (!PasswordsEqual(password, found->login_passwd)) {
        outcome = refusal(QStringLiteral("密码错误"), found->DisplayName(), QStringLiteral("密码错误"));
        outcome.RetypePassword = true;
        return outcome;
    }
    if (refusedByFlags(*found, outcome))
        return outcome;
    return success();
}

TLoginOutcome CheckCardLogin(const TOrgEmployee* found, const QString& cardNo) {
    if (!found)
        return refusal(QStringLiteral("此卡号没有被授权使用本软件"), cardNo, QStringLiteral("未授权的卡号"));
    TLoginOutcome outcome;
    if (refusedByFlags(*found, outcome))
        return outcome;
    return success();
}

QString MaskedCardNumber(const QString& cardNo) {
    // "12345678" has 8 characters, so 6 are hidden and "78" stays; with one or two characters the
    // count stops at 0 and nothing is hidden.
    const qsizetype hidden = std::max<qsizetype>(cardNo.size() - 2, 0);
    return QString(hidden, QChar(0x2022)) + cardNo.mid(hidden);
}
