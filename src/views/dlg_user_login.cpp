/*
 * Runs the login dialog: it looks a person up by typed login id or swiped card number, has the
 * login rules judge the record, and accepts on success. The handlers share one employee record,
 * FEmployee, which the lookups fill and the checks, the name fields and the saved last login id
 * read. Both routes end in conclude, which shows the outcome; only when it returns true is the
 * last id saved, and then the dialog accepted. Typing an id loads the record ahead of the OK
 * button, so pressing OK can reuse it.
 */
#include "views/dlg_user_login.h"

#include "base/named_colours.h"
#include "config/app_cfg.h"
#include "users/login_rules.h"
#include "users/org_employees.h"
#include "users/win_rawinput.h"
#include "widgets/form_helpers.h"
#include "widgets/labeled_edit.h"
#include "widgets/message_box.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QThread>

#include <utility>

const QColor TdlgUserLogin::PromptRed = NamedColours::Red;
const QColor TdlgUserLogin::PromptGreen = NamedColours::Green;
const QColor TdlgUserLogin::PromptBlue = NamedColours::Blue;

namespace {
const QString LastLoginKey = QStringLiteral("LOGIN.LAST_LOGIN_ID");
const QString ReadyPrompt = QStringLiteral("请刷卡或输入登录名、密码");
} // namespace

TdlgUserLogin::TdlgUserLogin(const TModuleContext& context, QWidget* parent)
    : QDialog(parent, DialogFrameFlags),
      FContext(context), FStore(context.EmployeeStore()) {
    setObjectName(QStringLiteral("dlgUserLogin"));
    setWindowTitle(QStringLiteral("登录"));
    setFixedSize(406, 318);
    setWindowOpacity(235.0 / 255.0);
    QFont f(QStringLiteral("微软雅黑 Light"));
    f.setPixelSize(21);
    setFont(f);

    leLoginID = new TLabeledEdit(this, "leLoginID", QStringLiteral("登录名"), QRect(88, 24, 288, 36), 72, 28);
    leUserName = new TLabeledEdit(this, "leUserName", QStringLiteral("姓名"), QRect(88, 72, 288, 36), 72, 28);
    leCardID = new TLabeledEdit(this, "leCardID", QStringLiteral("卡号"), QRect(88, 120, 288, 36), 72, 28);
    lePasswd = new TLabeledEdit(this, "lePasswd", QStringLiteral("密码"), QRect(88, 168, 288, 36), 72, 28);
    // Name and card number are filled by lookups, not typed; without focus they also stay out of
    // the tab order.
    for (TLabeledEdit* e : {leUserName, leCardID}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        QPalette p = e->palette();
        p.setColor(QPalette::Base, palette().color(QPalette::Window)); // the parent's colour
        e->setPalette(p);
    }
    lePasswd->SetPasswordMask(true);
    setTabOrder(leLoginID, lePasswd);

    lbPrompt = new QLabel(ReadyPrompt, this);
    lbPrompt->setObjectName(QStringLiteral("lbPrompt"));
    lbPrompt->setGeometry(88, 216, 240, 19);
    QFont pf(QStringLiteral("楷体"));
    pf.setPixelSize(19);
    lbPrompt->setFont(pf);
    lbPrompt->setMinimumWidth(240);
    lbPrompt->adjustSize();
    lbPrompt->hide();

    bbtOK = MakeOKButton(this, QRect(55, 256, 104, 40));
    bbtCancel = MakeCancelButton(this, QRect(247, 256, 104, 40));

    // editingFinished comes on Return as well as on loss of focus, so the lookup can run more than
    // once for the same text.
    connect(leLoginID, &QLineEdit::editingFinished, this, &TdlgUserLogin::leLoginIDEditingDone);
    connect(bbtOK, &QPushButton::clicked, this, &TdlgUserLogin::bbtOKClick);

    // FormCreate
    RawInput = std::make_unique<TRawInputKeyboard>(FContext.Configuration().GetCardReaderName(),
                                                   [this](const QString& cardNo) { CardNumberRead(cardNo); });
    // Starts as an empty record, not null, because the handlers dereference it without a check.
    FEmployee = std::make_unique<TOrgEmployee>();

    CentreOnDesktop(this);
}

TdlgUserLogin::~TdlgUserLogin() {
    // The reader goes first: its callback captures this and reaches FEmployee through
    // CardNumberRead. Left to member order, FEmployee would be destroyed before it.
    RawInput.reset();
    FEmployee.reset();
}

std::unique_ptr<TOrgEmployee> TdlgUserLogin::TakeEmployee() {
    // A fresh record takes the old one's place, so FEmployee stays non-null and later lookups
    // still have something to fill.
    return std::exchange(FEmployee, std::make_unique<TOrgEmployee>());
}

void TdlgUserLogin::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    RunGuarded(this, [this] { FormShow(); });
}

void TdlgUserLogin::FormShow() {
    // A successful card login unmasks this field to show a message, so masking is restored each
    // time the dialog is shown.
    lePasswd->SetPasswordMask(true);
    if (leLoginID->text().isEmpty()) {
        LoadLastLoginID();
    } else {
        leLoginID->setFocus();
        ShowPrompt(ReadyPrompt, PromptGreen);
    }
}

void TdlgUserLogin::ShowPrompt(const QString& text, const QColor& colour) {
    QPalette p = lbPrompt->palette();
    p.setColor(QPalette::WindowText, colour);
    lbPrompt->setPalette(p);
    lbPrompt->setText(text);
    lbPrompt->adjustSize();
    lbPrompt->show();
    if (isVisible())
        lbPrompt->repaint(); // the checks that follow block the event loop
}

// Also loads FEmployee, so leaving the id field unchanged afterwards causes no second query. With
// a known person the focus goes straight to the password; otherwise it starts at the login id.
void TdlgUserLogin::LoadLastLoginID() {
    const QString id = FContext.Configuration().GetValue(LastLoginKey);
    if (!id.isEmpty() && FStore.LoadByLoginID(*FEmployee, id)) {
        leLoginID->setText(FEmployee->login_id);
        leUserName->setText(FEmployee->emp_name);
        leCardID->clear();
        lePasswd->setFocus();
    } else {
        leLoginID->clear();
        leUserName->clear();
        leCardID->clear();
        leLoginID->setFocus();
    }
}

void TdlgUserLogin::SaveLastLoginID() {
    // Takes the id from the loaded record rather than the edit field; call it only after a
    // successful check, while FEmployee still holds that person.
    FContext.Configuration().SetValue(LastLoginKey, FEmployee->login_id);
}

QString TdlgUserLogin::trimmedLoginID() {
    const QString text = TrimBlanks(leLoginID->text());
    // Written back only when trimming changed something, since setText moves the cursor.
    if (text != leLoginID->text())
        leLoginID->setText(text);
    return text;
}

void TdlgUserLogin::leLoginIDEditingDone() {
    RunGuarded(this, [this] {
        const QString text = trimmedLoginID();
        if (text.isEmpty())
            return;
        // The record already belongs to this id. For example, with "a12" loaded, finishing the
        // edit on "a12" or " a12 " stops here, while "a13" goes on to the store.
        if (FEmployee->Found && FEmployee->login_id == text)
            return;
        if (FStore.LoadByLoginID(*FEmployee, text)) {
            leUserName->setText(FEmployee->emp_name);
            leCardID->setText(MaskedCardNumber(FEmployee->card_no));
        } else {
            leUserName->clear();
            leCardID->clear();
        }
    });
}

void TdlgUserLogin::bbtOKClick() {
    RunGuarded(this, [this] {
        if (PasswordLogin()) {
            SaveLastLoginID();
            accept();
        }
    });
}

bool TdlgUserLogin::conclude(const TLoginOutcome& outcome) {
    const QColor colour = outcome.Kind == TPromptKind::Refusal    ? PromptRed
                          : outcome.Kind == TPromptKind::Checking ? PromptBlue
                                                                  : PromptGreen;
    ShowPrompt(outcome.Prompt, colour);
    if (outcome.RetypePassword) {
        // Selected text is replaced by the next key typed, so the refused password need not be
        // deleted first.
        lePasswd->selectAll();
        lePasswd->setFocus();
    }
    if (!outcome.Success) {
        FStore.AddOpLog(outcome.FailureEntry(FContext.AppDatabase().ClientID()));
        return false;
    }
    pauseAfterSuccess();
    return true;
}

void TdlgUserLogin::pauseAfterSuccess() {
    // Painted at once because the sleep blocks the event loop; a queued update would not appear
    // until the half second was over.
    repaint();
    QThread::msleep(500); // let the person read the prompt
}

bool TdlgUserLogin::PasswordLogin() {
    const QString text = trimmedLoginID();
    // Looks up only when the record is not already that of the typed id. The result is read from
    // Found, not from the return value, so a failed load must leave Found false.
    if (!(FEmployee->Found && FEmployee->login_id == text))
        FStore.LoadByLoginID(*FEmployee, text);
    if (FEmployee->Found) {
        leUserName->setText(FEmployee->emp_name);
        leCardID->setText(MaskedCardNumber(FEmployee->card_no));
    } else {
        leUserName->clear();
        leCardID->clear();
    }
    return conclude(CheckPasswordLogin(FEmployee->Found ? FEmployee.get() : nullptr, text, lePasswd->text()));
}

void TdlgUserLogin::CardNumberRead(const QString& cardNo) {
    // A swipe while a box stands over the dialog (an error of its start, a
    // question after a refused login) is not for this dialog: accepting then
    // would end a dialog whose own loop has not begun.
    const QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != this)
        return;
    RunGuarded(this, [this, &cardNo] {
        FCardNo = cardNo;
        leCardID->setText(MaskedCardNumber(cardNo));
        // Only a placeholder: the card check works from FCardNo and never reads this field.
        lePasswd->setText(QStringLiteral("**********"));
        ShowPrompt(QStringLiteral("正在验证卡号"), PromptBlue);
        if (CardLogin()) {
            SaveLastLoginID();
            accept();
        }
    });
}

bool TdlgUserLogin::CardLogin() {
    const QString cardNo = FCardNo;
    const bool found = FStore.LoadByCardNo(*FEmployee, cardNo);
    // An unknown card is passed as null, yet its number goes along, so the check can still produce
    // an outcome for conclude to show and log.
    const TLoginOutcome outcome = CheckCardLogin(found ? FEmployee.get() : nullptr, cardNo);
    if (found) {
        leLoginID->setText(FEmployee->login_id);
        leUserName->setText(FEmployee->emp_name);
    } else {
        leLoginID->clear();
        leUserName->clear();
        lePasswd->clear();
    }
    if (outcome.Success) {
        lePasswd->SetPasswordMask(false);
        lePasswd->setText(QStringLiteral("刷卡验证通过"));
    }
    return conclude(outcome);
}
