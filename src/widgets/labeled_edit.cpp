/*
 * Builds a line edit together with a caption label that is its sibling, not its child, placed once
 * from the edit's geometry.
 */
#include "widgets/labeled_edit.h"

TLabeledEdit::TLabeledEdit(QWidget* parent, const char* name, const QString& caption, const QRect& geometry,
                           int labelWidth, int labelHeight)
    : QLineEdit(parent) {
    setObjectName(QLatin1String(name));
    setGeometry(geometry);
    FLabel = new QLabel(caption, parent);
    FLabel->setObjectName(QLatin1String(name) + QStringLiteral("Label"));
    // Leaves a gap of 3 pixels: an edit at left 100 with a 60 wide label puts the label at 37.
    // Moving the edit later does not take the label along.
    FLabel->setGeometry(geometry.left() - labelWidth - 3,
                        geometry.top() + (geometry.height() - labelHeight) / 2, labelWidth, labelHeight);
    FLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FLabel->setBuddy(this);
}

void TLabeledEdit::SetPasswordMask(bool on) {
    // 42 is the character code of the asterisk. The call replaces the widget's whole style sheet,
    // and switching the mask off clears it.
    setStyleSheet(on ? QStringLiteral("lineedit-password-character: 42") : QString());
    setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal);
}
