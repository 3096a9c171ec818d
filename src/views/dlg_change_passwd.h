#pragma once

#include <QDialog>

class QPushButton;
class TLabeledEdit;
class TOrgEmployee;

// Changes the password of the given employee after checking the old one.
class TdlgChangePasswd : public QDialog {
    Q_OBJECT
public:
    explicit TdlgChangePasswd(TOrgEmployee* employee, QWidget* parent = nullptr);

public slots:
    void bbtOKClick();

private:
    void ShowInputError(const QString& text, TLabeledEdit* edit);

    TOrgEmployee* Employee;
    TLabeledEdit* leOldPasswd;
    TLabeledEdit* leNewPasswd;
    TLabeledEdit* leNewPasswd2;
    QPushButton* bbtOK;
    QPushButton* bbtCancel;
};
