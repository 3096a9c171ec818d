#include "views/login_sequence.h"

#include "config/log.h"
#include "db/DM.h"
#include "store/employee_store.h"
#include "store/module_context.h"
#include "store/session_holder.h"
#include "users/org_employees.h"
#include "views/dlg_change_passwd.h"
#include "views/dlg_user_login.h"
#include "widgets/message_box.h"

namespace {
bool ensureConnected(TfmDM& dm) {
    return dm.AppDB->Connected() || dm.ConnectAppDB(true);
}
} // namespace

std::unique_ptr<TOrgEmployee> LoginByDialog(const TModuleContext& context, QWidget* parent) {
    if (!ensureConnected(*context.DM))
        return nullptr;
    TdlgUserLogin dlg(context, parent);
    const TEmployeeStore store(context.AppDB());
    for (;;) {
        if (dlg.exec() != QDialog::Accepted)
            return nullptr;
        if (store.HasPrivilege(*dlg.Employee(), ModulePrivilegeID))
            return dlg.TakeEmployee();
        if (!MessageBox::Confirm(QStringLiteral("对不起，您未被授权使用本模块。\r\n需要重新登录吗？"),
                                 parent))
            return nullptr;
    }
}

bool SessionStart(const TModuleContext& context, QWidget* parent) {
    TSessionHolder& sessions = context.CurrentSession();
    if (sessions.Current())
        return true;
    std::unique_ptr<TOrgEmployee> employee = LoginByDialog(context, parent);
    if (!employee)
        return false;
    if (!ensureConnected(*context.DM))
        return false;
    LogInfo(QStringLiteral("TUserSession.startSession"));
    // The person the dialog found and authorised: neither loaded nor asked again.
    sessions.Start(std::move(employee));
    TOrgEmployee* person = sessions.Current()->Employee.get();
    if (person->login_passwd.isEmpty() &&
        MessageBox::Confirm(QStringLiteral("您还没有设置登录密码，这样很不安全。\r\n现在设置密码吗？"),
                            parent))
        ChangePassword(context, person, parent);
    return true;
}

bool ChangePassword(const TModuleContext& context, TOrgEmployee* employee, QWidget* parent) {
    TdlgChangePasswd dlg(employee, context.AppDB(), parent);
    const bool ok = dlg.exec() == QDialog::Accepted;
    if (ok)
        MessageBox::ShowInfo(QStringLiteral("密码修改成功"), parent, QStringLiteral("提示"));
    return ok;
}

void ChangeCurrentUserPassword(const TModuleContext& context, QWidget* parent) {
    if (TUserSession* session = context.CurrentSession().Current())
        ChangePassword(context, session->Employee.get(), parent);
}
