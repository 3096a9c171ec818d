#pragma once

#include "store/employee_store.h"

#include <QDialog>

class QPushButton;
class TLabeledEdit;
class TOrgEmployee;
class TSQLConnection;

// Changes the password of the given employee after checking the old one;
// the new one is stored through the given database.
class TdlgChangePasswd : public QDialog {
    Q_OBJECT
public:
    TdlgChangePasswd(TOrgEmployee* employee, TSQLConnection* db, QWidget* parent = nullptr);

public slots:
    void bbtOKClick();

private:
    void ShowInputError(const QString& text, TLabeledEdit* edit);

    TOrgEmployee* Employee;
    TEmployeeStore FStore;
    TLabeledEdit* leOldPasswd;
    TLabeledEdit* leNewPasswd;
    TLabeledEdit* leNewPasswd2;
    QPushButton* bbtOK;
    QPushButton* bbtCancel;
};
