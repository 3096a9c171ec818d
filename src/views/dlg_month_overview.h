#pragma once

#include "plant/month_overview.h"

#include <QDate>
#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

// "月度概览": the checked machines' month at a glance, a row per machine and
// a cell per day holding its minutes out of limits, coloured from none to
// the whole day, the day's figures on hover. 上月 and 下月 step through the
// months, each loaded as asked; a click on a day closes the dialog with that
// day chosen.
class TdlgMonthOverview : public QDialog {
    Q_OBJECT
public:
    // Loads the overview of the month holding the given day.
    using TLoader = std::function<TMonthOverview(const QDate&)>;
    TdlgMonthOverview(QWidget* parent, const TMonthOverview& overview, TLoader load = {});

    // The day clicked; invalid when none was.
    QDate ChosenDay() const { return FChosen; }
    QDate Month() const { return FMonth; }
    QTableWidget* Table() const { return tblMonthOverview; }
    void tblMonthOverviewCellClicked(int row, int column);
    void btnPrevMonthClick();
    void btnNextMonthClick();

private:
    void fill(const TMonthOverview& overview);
    void step(int months);
    QLabel* lbMonthOverview;
    QTableWidget* tblMonthOverview;
    QPushButton* btnPrevMonth;
    QPushButton* btnNextMonth;
    TLoader FLoad;
    QDate FMonth;
    QDate FChosen;
};
