/*
 * Builds a small form for choosing a day and a set of machines, and answers both choices from the
 * widgets themselves. Nothing is copied on OK, so the caller reads the getters after the dialog is
 * accepted and before it is destroyed.
 */
#include "views/dlg_daily_report.h"

#include "widgets/form_helpers.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TdlgDailyReport::TdlgDailyReport(bool someChecked, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgDailyReport"));
    setWindowTitle(QStringLiteral("日报"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("日期"), this), 0, 0);
    dtpDay = new QDateEdit(QDate::currentDate().addDays(-1), this);
    dtpDay->setObjectName(QStringLiteral("dtpDay"));
    dtpDay->setAccessibleName(QStringLiteral("日期"));
    dtpDay->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dtpDay->setCalendarPopup(true);
    // Today is read once, here; a dialog left open past midnight keeps the old limit.
    dtpDay->setMaximumDate(QDate::currentDate());
    form->addWidget(dtpDay, 0, 1);
    rbAllMachines = new QRadioButton(QStringLiteral("全部机台"), this);
    rbAllMachines->setObjectName(QStringLiteral("rbAllMachines"));
    // Both radio buttons have the dialog as parent, which makes them exclusive: checking one
    // clears the other.
    rbAllMachines->setChecked(true);
    rbCheckedMachines = new QRadioButton(QStringLiteral("勾选的机台"), this);
    rbCheckedMachines->setObjectName(QStringLiteral("rbCheckedMachines"));
    // While disabled it cannot be chosen, so CheckedOnly() stays false when nothing is checked.
    rbCheckedMachines->setEnabled(someChecked);
    form->addWidget(new QLabel(QStringLiteral("机台"), this), 1, 0);
    form->addWidget(rbAllMachines, 1, 1);
    form->addWidget(rbCheckedMachines, 2, 1);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // The rectangle is left empty because the layout places the button.
    QPushButton* ok = MakeOKButton(this, {});
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(ok);
    buttons->addWidget(MakeCancelButton(this, {}));
    layout->addLayout(buttons);
}

QDate TdlgDailyReport::Day() const {
    return dtpDay->date();
}

bool TdlgDailyReport::CheckedOnly() const {
    return rbCheckedMachines->isChecked();
}
