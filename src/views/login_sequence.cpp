#include "views/login_sequence.h"

#include "base/format.h"
#include "config/log.h"
#include "config/module_consts.h"
#include "db/DM.h"
#include "users/org_employees.h"
#include "users/user_session.h"
#include "views/dlg_change_passwd.h"
#include "views/dlg_user_login.h"
#include "widgets/message_box.h"

namespace {
bool ensureConnected(TfmDM& dm) {
    return dm.AppDB->Connected() || dm.ConnectAppDB(true);
}
} // namespace

bool LoginByDialog(TfmDM& dm, QString& loginID, QWidget* parent) {
    loginID.clear();
    if (!ensureConnected(dm))
        return false;
    TdlgUserLogin dlg(dm, parent);
    for (;;) {
        if (dlg.exec() != QDialog::Accepted)
            return false;
        if (dlg.Employee()->HasPrivilege(ModulePrivilegeID)) {
            loginID = dlg.Employee()->login_id;
            return true;
        }
        if (!MessageBox::Confirm(QStringLiteral("对不起，您未被授权使用本模块。\r\n需要重新登录吗？"),
                                 parent))
            return false;
    }
}

bool SessionStart(TfmDM& dm, QWidget* parent) {
    if (CurrentSession)
        return true;
    QString loginID;
    if (!LoginByDialog(dm, loginID, parent))
        return false;
    if (!ensureConnected(dm))
        return false;
    LogInfo(QStringLiteral("TUserSession.startSession"));
    StartSession(dm.AppDB.get(), loginID);
    TOrgEmployee* employee = CurrentSession->Employee.get();
    if (!employee->HasPrivilege(ModulePrivilegeID)) {
        MessageBox::ShowInfo(QStringLiteral("对不起，您未被授权使用本模块。"), parent);
        // The number is rendered as text here; the reason never fails to form.
        EndSession(Fmt(QStringLiteral("用户[%s(%s)]没被授权使用模块：%s"), QString::number(employee->emp_id),
                       employee->emp_name, ModuleTitle));
        return false;
    }
    if (employee->login_passwd.isEmpty() &&
        MessageBox::Confirm(QStringLiteral("您还没有设置登录密码，这样很不安全。\r\n现在设置密码吗？"),
                            parent))
        ChangePassword(employee, parent);
    return true;
}

bool ChangePassword(TOrgEmployee* employee, QWidget* parent) {
    TdlgChangePasswd dlg(employee, parent);
    const bool ok = dlg.exec() == QDialog::Accepted;
    if (ok)
        MessageBox::ShowInfo(QStringLiteral("密码修改成功"), parent, QStringLiteral("提示"));
    return ok;
}

void ChangeCurrentUserPassword(QWidget* parent) {
    if (CurrentSession)
        ChangePassword(CurrentSession->Employee.get(), parent);
}
