/*
 * Takes a person from the login dialog to a running session and handles password changes.
 * SessionStart gets an employee from LoginByDialog, moves it into the session holder, checks the
 * module privilege again and may offer to set a password. The session then owns the employee, and
 * the password functions only borrow it.
 */
#include "views/login_sequence.h"

#include "base/format.h"
#include "config/log.h"
#include "config/module_consts.h"
#include "store/module_context.h"
#include "store/session_holder.h"
#include "users/org_employees.h"
#include "views/dlg_change_passwd.h"
#include "views/dlg_user_login.h"
#include "widgets/message_box.h"

std::unique_ptr<TOrgEmployee> LoginByDialog(const TModuleContext& context, QWidget* parent) {
    if (!context.AppDatabase().EnsureConnected(true))
        return nullptr;
    // One dialog serves all the attempts and owns the employee until TakeEmployee hands it over,
    // so the privilege is checked before that.
    TdlgUserLogin dlg(context, parent);
    const IEmployeeStore& store = context.EmployeeStore();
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
    // A running session is enough: no dialog appears and the privilege is not checked again.
    if (sessions.Current())
        return true;
    std::unique_ptr<TOrgEmployee> employee = LoginByDialog(context, parent);
    if (!employee)
        return false;
    // The connection may have dropped while the dialog was open, so it is checked again before the
    // session starts.
    if (!context.AppDatabase().EnsureConnected(true))
        return false;
    LogInfo(QStringLiteral("TUserSession.startSession"));
    // The person the dialog found: not loaded again.
    sessions.Start(std::move(employee));
    // The move above left employee empty, so the person is now reached through the session.
    TOrgEmployee* person = sessions.Current()->Employee.get();
    // Asked again now that the session runs: a privilege withdrawn since the
    // dialog's answer ends the session at once, with both rows in the log.
    if (!context.EmployeeStore().HasPrivilege(*person, ModulePrivilegeID)) {
        MessageBox::ShowInfo(QStringLiteral("对不起，您未被授权使用本模块。"), parent);
        // The number is rendered as text here; the reason never fails to form.
        sessions.End(Fmt(QStringLiteral("用户[%s(%s)]没被授权使用模块：%s"), QString::number(person->emp_id),
                         person->emp_name, ModuleTitle));
        return false;
    }
    // Only an offer: declining it or cancelling the change still leaves the person logged in.
    if (person->login_passwd.isEmpty() &&
        MessageBox::Confirm(QStringLiteral("您还没有设置登录密码，这样很不安全。\r\n现在设置密码吗？"),
                            parent))
        ChangePassword(context, person, parent);
    return true;
}

bool ChangePassword(const TModuleContext& context, TOrgEmployee* employee, QWidget* parent) {
    TdlgChangePasswd dlg(employee, context.EmployeeStore(), parent);
    const bool ok = dlg.exec() == QDialog::Accepted;
    if (ok)
        MessageBox::ShowInfo(QStringLiteral("密码修改成功"), parent, QStringLiteral("提示"));
    return ok;
}

void ChangeCurrentUserPassword(const TModuleContext& context, QWidget* parent) {
    // Without a session there is no one to change, and nothing is shown.
    if (TUserSession* session = context.CurrentSession().Current())
        ChangePassword(context, session->Employee.get(), parent);
}
