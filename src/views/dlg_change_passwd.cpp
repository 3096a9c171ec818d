/*
 * Asks for the old password once and the new one twice, and hands the new one to the employee
 * store. The constructor builds the fixed form; the OK button runs the checks in order, and the
 * first that fails shows its message and leaves the dialog open.
 */
#include "views/dlg_change_passwd.h"

#include "users/org_employees.h"
#include "widgets/form_helpers.h"
#include "widgets/labeled_edit.h"
#include "widgets/message_box.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

// The employee and the store are kept by pointer and reference, not owned, so both must outlive
// the dialog.
TdlgChangePasswd::TdlgChangePasswd(TOrgEmployee* employee, const IEmployeeStore& store, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      Employee(employee), FStore(store) {
    setObjectName(QStringLiteral("dlgChangePasswd"));
    setWindowTitle(QStringLiteral("修改密码"));
    setFixedSize(317, 219);
    // The font is set in pixels like the fixed geometry, so the texts keep their proportion to the
    // edits.
    QFont f = font();
    f.setPixelSize(16);
    setFont(f);

    leOldPasswd =
        new TLabeledEdit(this, "leOldPasswd", QStringLiteral("原密码"), QRect(104, 24, 179, 29), 48, 21);
    leNewPasswd =
        new TLabeledEdit(this, "leNewPasswd", QStringLiteral("新密码"), QRect(104, 72, 179, 29), 48, 21);
    leNewPasswd2 = new TLabeledEdit(this, "leNewPasswd2", QStringLiteral("重复新密码"),
                                    QRect(104, 120, 179, 29), 80, 21);
    for (TLabeledEdit* e : {leOldPasswd, leNewPasswd, leNewPasswd2})
        e->SetPasswordMask(true);
    setTabOrder(leOldPasswd, leNewPasswd);
    setTabOrder(leNewPasswd, leNewPasswd2);

    bbtOK = MakeOKButton(this, QRect(40, 168, 91, 38));
    bbtCancel = MakeCancelButton(this, QRect(184, 168, 91, 38));
    connect(bbtOK, &QPushButton::clicked, this, &TdlgChangePasswd::bbtOKClick);

    CentreOnDesktop(this);
}

// Selecting the text lets the next keystroke replace the wrong entry.
void TdlgChangePasswd::ShowInputError(const QString& text, TLabeledEdit* edit) {
    MessageBox::ShowError(text, this);
    edit->selectAll();
    edit->setFocus();
}

void TdlgChangePasswd::bbtOKClick() {
    RunGuarded(this, [this] {
        if (!PasswordsEqual(leOldPasswd->text(), Employee->login_passwd)) {
            ShowInputError(QStringLiteral("原密码输入错误"), leOldPasswd);
            return;
        }
        if (leNewPasswd->text() != leNewPasswd2->text()) {
            ShowInputError(QStringLiteral("两次输入的新密码不一致"), leNewPasswd);
            return;
        }
        // Comes before accept(): if the store throws, the dialog does not close as accepted.
        FStore.SetPassword(*Employee, leNewPasswd->text());
        accept();
    });
}
