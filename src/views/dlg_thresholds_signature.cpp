/*
 * Asks for the reason of a threshold change and for a signature, either a typed password or a card
 * number from a reader. The OK button and a card swipe are the two ways to accept, and both pass
 * reasonGiven() first. FCardNo tells which was used: a swipe fills it, OK clears it, and
 * Signature() hands over one of the two with the other empty. The dialog only collects these
 * values and does not compare them with the signer.
 */
#include "views/dlg_thresholds_signature.h"

#include "base/named_colours.h"
#include "config/app_cfg.h"
#include "users/win_rawinput.h"
#include "widgets/form_helpers.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

const QString ThresholdsSignatureKey = QStringLiteral("THRESHOLDS.SIGNATURE");

// A key that is not set counts as "1", so the signature is asked for by default. Only the exact
// text "0" turns it off; "false" would not.
bool ThresholdsSignatureRequired(const TGlobalConfig& config) {
    return config.GetValueDef(ThresholdsSignatureKey, QStringLiteral("1")) != QLatin1String("0");
}

TdlgThresholdsSignature::TdlgThresholdsSignature(const QString& machine, bool allMachines,
                                                 const QString& operatorName,
                                                 const QStringList& recentReasons,
                                                 const QString& cardReaderName, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("dlgThresholdsSignature"));
    setWindowTitle(QStringLiteral("签名确认"));
    QFont f = font();
    f.setPixelSize(16);
    setFont(f);
    setFixedSize(440, 276);

    lbChange = new QLabel(allMachines ? QStringLiteral("修改所有机台的报警阈值")
                                      : QStringLiteral("修改机台 %1 的报警阈值").arg(machine),
                          this);
    lbChange->setObjectName(QStringLiteral("lbChange"));
    lbChange->setGeometry(24, 16, 392, 24);
    lbSigner = new QLabel(QStringLiteral("签名人：") + operatorName, this);
    lbSigner->setObjectName(QStringLiteral("lbSigner"));
    lbSigner->setGeometry(24, 48, 392, 24);

    auto* reasonCaption = new QLabel(QStringLiteral("修改原因"), this);
    reasonCaption->setGeometry(24, 88, 80, 30);
    cbReason = new QComboBox(this);
    cbReason->setObjectName(QStringLiteral("cbReason"));
    cbReason->setEditable(true);
    // A reason typed and confirmed with Enter is not added to the list.
    cbReason->setInsertPolicy(QComboBox::NoInsert);
    cbReason->addItems(recentReasons);
    // Filling an empty combo box selects its first entry. Without this reset a recent reason would
    // stand there already and pass as given.
    cbReason->setCurrentIndex(-1);
    cbReason->setEditText(QString());
    cbReason->setGeometry(112, 88, 304, 30);

    auto* passwdCaption = new QLabel(QStringLiteral("密码"), this);
    passwdCaption->setGeometry(24, 132, 80, 30);
    lePasswd = new QLineEdit(this);
    lePasswd->setObjectName(QStringLiteral("lePasswd"));
    lePasswd->setEchoMode(QLineEdit::Password);
    lePasswd->setGeometry(112, 132, 304, 30);
    lePasswd->setPlaceholderText(cardReaderName.isEmpty() ? QStringLiteral("登录密码")
                                                          : QStringLiteral("登录密码，或刷本人的卡"));

    lbPrompt = new QLabel(this);
    lbPrompt->setObjectName(QStringLiteral("lbPrompt"));
    lbPrompt->setGeometry(24, 172, 392, 24);
    SetTextColour(lbPrompt, NamedColours::Red);

    bbtOK = MakeOKButton(this, QRect(64, 216, 104, 40));
    bbtCancel = MakeCancelButton(this, QRect(272, 216, 104, 40));
    connect(bbtOK, &QPushButton::clicked, this, &TdlgThresholdsSignature::bbtOKClick);

    // As for the login: the reader is there while the prompt is open.
    if (!cardReaderName.isEmpty())
        RawInput = std::make_unique<TRawInputKeyboard>(
            cardReaderName, [this](const QString& cardNo) { CardNumberRead(cardNo); });
    // The reason comes first because neither way of signing is accepted without it.
    cbReason->setFocus();
}

TdlgThresholdsSignature::~TdlgThresholdsSignature() {
    RawInput.reset(); // no card number after the widgets are gone
}

QString TdlgThresholdsSignature::Reason() const {
    return cbReason->currentText().trimmed();
}

// A card number wins over the password field: when a swipe follows a half-typed password, that
// text is left out.
TSignature TdlgThresholdsSignature::Signature() const {
    return {FCardNo.isEmpty() ? lePasswd->text() : QString(), FCardNo};
}

// Blanks alone do not count, as Reason() trims. On failure it shows the prompt and moves the
// focus, so callers only have to return.
bool TdlgThresholdsSignature::reasonGiven() {
    if (!Reason().isEmpty())
        return true;
    lbPrompt->setText(QStringLiteral("请填写修改原因"));
    cbReason->setFocus();
    return false;
}

// Called by the reader at any moment while it exists. A number arriving before the dialog is shown
// or after it has closed is dropped, so it cannot change a signature already given.
void TdlgThresholdsSignature::CardNumberRead(const QString& cardNo) {
    if (cardNo.isEmpty() || !isVisible())
        return;
    if (!reasonGiven())
        return; // the swipe signs once the reason is there: swipe again
    FCardNo = cardNo;
    accept();
}

void TdlgThresholdsSignature::bbtOKClick() {
    if (!reasonGiven())
        return;
    // The password is not trimmed, so blanks count as part of it.
    if (lePasswd->text().isEmpty()) {
        lbPrompt->setText(QStringLiteral("请输入密码签名"));
        lePasswd->setFocus();
        return;
    }
    // If the dialog is shown again after a swipe, the old number would otherwise hide the password
    // in Signature().
    FCardNo.clear();
    accept();
}
