#pragma once

#include "store/store_interfaces.h"

#include <QDialog>

class QPushButton;
class TLabeledEdit;
class TOrgEmployee;

// Changes the password of the given employee after checking the old one;
// the new one is stored through the given store.
class TdlgChangePasswd : public QDialog {
    Q_OBJECT
public:
    TdlgChangePasswd(TOrgEmployee* employee, const IEmployeeStore& store, QWidget* parent = nullptr);

public slots:
    void bbtOKClick();

private:
    void ShowInputError(const QString& text, TLabeledEdit* edit);

    TOrgEmployee* Employee;
    const IEmployeeStore& FStore;
    TLabeledEdit* leOldPasswd;
    TLabeledEdit* leNewPasswd;
    TLabeledEdit* leNewPasswd2;
    QPushButton* bbtOK;
    QPushButton* bbtCancel;
};
