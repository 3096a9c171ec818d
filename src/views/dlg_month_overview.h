#pragma once

#include "plant/month_overview.h"

#include <QDate>
#include <QDialog>

class QTableWidget;

// "月度概览": the checked machines' month at a glance, a row per machine and
// a cell per day holding its minutes out of limits, coloured from none to
// the whole day, the day's figures on hover. A click on a day closes the
// dialog with that day chosen.
class TdlgMonthOverview : public QDialog {
    Q_OBJECT
public:
    TdlgMonthOverview(QWidget* parent, const TMonthOverview& overview);

    // The day clicked; invalid when none was.
    QDate ChosenDay() const { return FChosen; }
    QTableWidget* Table() const { return tblMonthOverview; }
    void tblMonthOverviewCellClicked(int row, int column);

private:
    QTableWidget* tblMonthOverview;
    QDate FMonth;
    QDate FChosen;
};
