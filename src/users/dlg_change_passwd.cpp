/*
 * Asks for the old password once and the new one twice, and changes the employee's password only
 * when both checks pass. The constructor builds the whole form in code and wires the two buttons.
 * bbtOKClick then does the checking, sends each refusal through ShowInputError, and closes the
 * dialog as accepted on success.
 */
#include "users/dlg_change_passwd.h"

#include "shell/message_box.h"
#include "users/labeled_edit.h"
#include "users/org_employees.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

TdlgChangePasswd::TdlgChangePasswd(TOrgEmployee* employee, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      Employee(employee) {
    setObjectName(QStringLiteral("dlgChangePasswd"));
    setWindowTitle(QStringLiteral("修改密码"));
    setFixedSize(317, 219);
    // Pixels rather than points, so the text keeps in step with the fixed pixel geometry whatever
    // the font DPI.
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

    bbtOK = new QPushButton(QIcon::fromTheme(QStringLiteral("dialog-ok")), QStringLiteral("确定"), this);
    bbtOK->setObjectName(QStringLiteral("bbtOK"));
    bbtOK->setGeometry(40, 168, 91, 38);
    bbtOK->setDefault(true);
    bbtCancel =
        new QPushButton(QIcon::fromTheme(QStringLiteral("dialog-cancel")), QStringLiteral("取消"), this);
    bbtCancel->setObjectName(QStringLiteral("bbtCancel"));
    bbtCancel->setGeometry(184, 168, 91, 38);
    // A push button in a dialog is auto-default and would take Enter while it has the focus;
    // switched off here, Enter stays with bbtOK.
    bbtCancel->setAutoDefault(false);
    connect(bbtOK, &QPushButton::clicked, this, &TdlgChangePasswd::bbtOKClick);
    connect(bbtCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Centres on the area the desktop leaves free. With 1920 x 1040 free from (0, 0) its centre is
    // (959, 519) and the dialog's own is (158, 109), so the dialog goes to (801, 410).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TdlgChangePasswd::ShowInputError(const QString& text, TLabeledEdit* edit) {
    MessageBox::ShowError(text, this);
    // With the old entry selected, the next keystroke replaces it.
    edit->selectAll();
    edit->setFocus();
}

void TdlgChangePasswd::bbtOKClick() {
    RunGuarded(this, [this] {
        // The returns below leave only the lambda, so the dialog stays open for another try.
        if (!PasswordsEqual(leOldPasswd->text(), Employee->login_passwd)) {
            ShowInputError(QStringLiteral("原密码输入错误"), leOldPasswd);
            return;
        }
        if (leNewPasswd->text() != leNewPasswd2->text()) {
            ShowInputError(QStringLiteral("两次输入的新密码不一致"), leNewPasswd);
            return;
        }
        // If this throws, accept() is skipped and the dialog does not report success.
        Employee->SetPassword(leNewPasswd->text());
        accept();
    });
}
