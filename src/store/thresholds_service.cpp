/*
 * Checks the signature on a change of alarm limits, then hands the change to the store together
 * with the log rows that record it. Save puts a given signature through CheckSignature first; a
 * refusal is logged and ends the call before the limits are touched. Otherwise the store gets the
 * new limits and a callback that turns the old ones into log rows.
 */
#include "store/thresholds_service.h"

#include "plant/threshold_change.h"
#include "store/store_interfaces.h"
#include "users/org_employees.h"

#include <utility>

TThresholdsService::TThresholdsService(const IThresholdsStore& thresholds, const IEmployeeStore& employees,
                                       QString loginID, QString operatorName, QString client)
    : FThresholds(thresholds), FEmployees(employees), FLoginID(std::move(loginID)),
      FOperator(std::move(operatorName)), FClient(std::move(client)) {}

QString TThresholdsService::CheckSignature(const TSignature& signature) const {
    // The row as it is now: a password changed, or a person who left or was
    // forbidden since the login, counts.
    TOrgEmployee person;
    if (FLoginID.isEmpty() || !FEmployees.LoadByLoginID(person, FLoginID))
        return QStringLiteral("登录名不存在");
    // A card number that is not empty selects the swipe, and the password is then not looked at.
    // The holder is matched by emp_id, so another employee's card is refused.
    if (!signature.CardNo.isEmpty()) {
        TOrgEmployee holder;
        if (!FEmployees.LoadByCardNo(holder, signature.CardNo) || holder.emp_id != person.emp_id)
            return QStringLiteral("不是本人的卡");
    } else if (!PasswordsEqual(signature.Password, person.login_passwd)) {
        return QStringLiteral("密码错误");
    }
    if (person.left_flag)
        return QStringLiteral("用户已离职");
    if (person.login_forbidden)
        return QStringLiteral("用户已被禁止登录");
    return QString();
}

TThresholdsSaveOutcome TThresholdsService::Save(const TThresholdsSave& request,
                                                const std::optional<TSignature>& signature) const {
    if (signature) {
        const QString why = CheckSignature(*signature);
        if (!why.isEmpty()) {
            FEmployees.AddOpLog({FOperator, FClient, SignatureFailedOpType,
                                 SignatureFailedDesc(request.Machine, request.AllMachines, why)});
            return {false, QStringLiteral("签名失败：") + why};
        }
    }
    // A reason of blanks counts as none, while " abc " is logged as "abc".
    const QString reason = request.Reason.trimmed().isEmpty() ? NoReasonGiven : request.Reason.trimmed();
    const TEnvThresholds& t = request.Thresholds;
    const bool all = request.AllMachines;
    // The store calls this inside its transaction with the limits it has just locked, so it builds
    // the rows and writes nothing itself.
    const IThresholdsStore::TLogRows rows = [this, t, reason, all](const auto& before) {
        QList<TOpLogEntry> entries;
        for (const TThresholdChange& change : ThresholdChanges(before, t, reason, all))
            entries.append({FOperator, FClient, ThresholdChangeOpType, ThresholdChangeDesc(change)});
        return entries;
    };
    if (all)
        FThresholds.SaveAllLogged(t, rows);
    else
        FThresholds.SaveLogged(request.Machine, t, rows);
    return {true, QString()};
}
