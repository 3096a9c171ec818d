#pragma once

#include <QDate>
#include <QDialog>

class QDateEdit;
class QRadioButton;

// "日报": which day the records view's daily report covers (yesterday unless
// changed, never after today), and whether all the area's machines go in or
// only the checked ones (offered only when some are checked).
class TdlgDailyReport : public QDialog {
    Q_OBJECT
public:
    TdlgDailyReport(bool someChecked, QWidget* parent = nullptr);

    QDate Day() const;
    bool CheckedOnly() const;

private:
    QDateEdit* dtpDay;
    QRadioButton* rbAllMachines;
    QRadioButton* rbCheckedMachines;
};
