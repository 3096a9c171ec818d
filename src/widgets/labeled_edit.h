#pragma once

#include <QLabel>
#include <QLineEdit>

// An edit box with its caption label standing to its left.
class TLabeledEdit : public QLineEdit {
    Q_OBJECT
public:
    TLabeledEdit(QWidget* parent, const char* name, const QString& caption, const QRect& geometry,
                 int labelWidth, int labelHeight);
    QLabel* EditLabel() const { return FLabel; }
    // Password echo with "*" as the mask character.
    void SetPasswordMask(bool on);

private:
    QLabel* FLabel;
};
