/*
 * Builds one of three answer dialogs from the mode: shelving gets a duration box and a required
 * reason, the other two an optional remark alone. Typing or changing the duration runs update(),
 * which sets from the current input whether OK is enabled and whether the red cut warning shows.
 * Comment() and Hours() read the controls directly, so the caller can ask them once the dialog has
 * closed.
 */
#include "views/dlg_alarm_answer.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TdlgAlarmAnswer::TdlgAlarmAnswer(TMode mode, const QString& subject, const QStringList& recent,
                                 QWidget* parent)
    : QDialog(parent), FMode(mode) {
    setObjectName(QStringLiteral("dlgAlarmAnswer"));
    setWindowTitle(mode == TMode::Acknowledge ? QStringLiteral("报警确认")
                   : mode == TMode::Shelve    ? QStringLiteral("报警屏蔽")
                                              : QStringLiteral("解除屏蔽"));
    auto* layout = new QVBoxLayout(this);
    auto* lbSubject = new QLabel(subject, this);
    lbSubject->setObjectName(QStringLiteral("lbSubject"));
    lbSubject->setWordWrap(true);
    layout->addWidget(lbSubject);
    auto* form = new QFormLayout;
    if (mode == TMode::Shelve) {
        cbDuration = new QComboBox(this);
        cbDuration->setObjectName(QStringLiteral("cbDuration"));
        // The hours travel as item data, which Hours() reads back: "8 小时" carries 8, the
        // open-ended entry 0.
        for (int h : ShelveHours())
            cbDuration->addItem(h > 0 ? QStringLiteral("%1 小时").arg(h) : QStringLiteral("直到恢复正常"), h);
        form->addRow(QStringLiteral("屏蔽时长："), cbDuration);
    }
    cbComment = new QComboBox(this);
    cbComment->setObjectName(QStringLiteral("cbComment"));
    cbComment->setEditable(true);
    cbComment->setInsertPolicy(QComboBox::NoInsert);
    cbComment->addItems(recent);
    // addItems() makes the first recent comment current; without this reset a shelving would open
    // with an old reason filled in and OK enabled.
    cbComment->setCurrentIndex(-1);
    cbComment->setEditText(QString());
    cbComment->setMinimumWidth(320);
    form->addRow(mode == TMode::Shelve ? QStringLiteral("原因（必填）：") : QStringLiteral("备注："),
                 cbComment);
    layout->addLayout(form);
    lbCut = new QLabel(this);
    lbCut->setObjectName(QStringLiteral("lbCut"));
    lbCut->setWordWrap(true);
    lbCut->setStyleSheet(QStringLiteral("color: #c00000"));
    layout->addWidget(lbCut);
    auto* buttons = new QDialogButtonBox(this);
    btnOK = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    QPushButton* btnCancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The words are what the person has to give; the duration has its default.
    cbComment->setFocus(Qt::OtherFocusReason);
    connect(cbComment, &QComboBox::editTextChanged, this, [this] { update(); });
    if (cbDuration)
        connect(cbDuration, &QComboBox::currentIndexChanged, this, [this] { update(); });
    // The signals fire only on a change, so the first state is set by hand.
    update();
}

// Trimmed, so a reason of blanks alone counts as empty and keeps OK disabled.
QString TdlgAlarmAnswer::Comment() const {
    return cbComment->currentText().trimmed();
}

// A mode without a duration box also gives 0, so 0 means "until normal" only for a shelving.
int TdlgAlarmAnswer::Hours() const {
    return cbDuration ? cbDuration->currentData().toInt() : 0;
}

void TdlgAlarmAnswer::SetCutCheck(std::function<bool(const QString&, int)> check) {
    FCutCheck = std::move(check);
    update();
}

// Hides QWidget::update(): a plain update() in this class refreshes these controls and is not a
// repaint request.
void TdlgAlarmAnswer::update() {
    btnOK->setEnabled(FMode != TMode::Shelve || !Comment().isEmpty());
    const bool cut = FCutCheck && FCutCheck(Comment(), Hours());
    lbCut->setText(cut ? QStringLiteral("文字过长：记录只能保存 255 个字符，超出的部分将被截去。")
                       : QString());
    lbCut->setVisible(cut);
}
