/*
 * Shows one month as a table of machines against days, and lets the user step between months or
 * pick a day. The constructor and both step buttons end in fill(), which takes the month from the
 * overview it is handed and rebuilds title, buttons and cells together. FMonth is the state they
 * share: stepping counts from it, and a click uses it to turn a column back into a date. Picking a
 * day accepts the dialog with FChosen set, while the close button rejects it and leaves FChosen
 * invalid.
 */
#include "views/dlg_month_overview.h"

#include "base/user_messages.h"
#include "widgets/form_helpers.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

TdlgMonthOverview::TdlgMonthOverview(QWidget* parent, const TMonthOverview& overview, TLoader load)
    : QDialog(parent, DialogFrameFlags), FLoad(std::move(load)) {
    setObjectName(QStringLiteral("dlgMonthOverview"));
    setWindowTitle(QStringLiteral("月度概览"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    btnPrevMonth = new QPushButton(QStringLiteral("上月"), this);
    btnPrevMonth->setObjectName(QStringLiteral("btnPrevMonth"));
    btnNextMonth = new QPushButton(QStringLiteral("下月"), this);
    btnNextMonth->setObjectName(QStringLiteral("btnNextMonth"));
    lbMonthOverview = new QLabel(this);
    lbMonthOverview->setObjectName(QStringLiteral("lbMonthOverview"));
    top->addWidget(btnPrevMonth);
    top->addWidget(lbMonthOverview, 1);
    top->addWidget(btnNextMonth);
    layout->addLayout(top);
    // Stepping runs the loader, which can throw, so the guard sits here at the click; a direct
    // call of btnPrevMonthClick or btnNextMonthClick lets the exception reach its caller.
    connect(btnPrevMonth, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { btnPrevMonthClick(); }); });
    connect(btnNextMonth, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { btnNextMonthClick(); }); });

    tblMonthOverview = new QTableWidget(this);
    tblMonthOverview->setObjectName(QStringLiteral("tblMonthOverview"));
    tblMonthOverview->setAccessibleName(QStringLiteral("月度概览"));
    tblMonthOverview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblMonthOverview->setSelectionMode(QAbstractItemView::NoSelection);
    tblMonthOverview->verticalHeader()->hide();
    layout->addWidget(tblMonthOverview, 1);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(close, 0, Qt::AlignRight);
    connect(tblMonthOverview, &QTableWidget::cellClicked, this,
            &TdlgMonthOverview::tblMonthOverviewCellClicked);

    // Needs the label, both buttons and the table to exist, and has to come before the width is
    // added up from the columns.
    fill(overview);
    int width = tblMonthOverview->verticalHeader()->width() + 4;
    for (int c = 0; c < tblMonthOverview->columnCount(); ++c)
        width += tblMonthOverview->columnWidth(c);
    // A fixed frame that fits the screen; the table scrolls inside it (a
    // month of 31 days is the widest one stepped to).
    const QRect screen = this->screen()->availableGeometry();
    // 38 is the least width fill() sets for a day column, so the frame reserves that much for each
    // day this month lacks: a month of 28 days adds 3 * 38 = 114.
    width += (31 - FMonth.daysInMonth()) * 38;
    // The height follows the rows of this first overview and is not adapted when stepping: 10
    // machines give 190 + 300 = 490, 14 would give 610 and are held at 600.
    setFixedSize(std::min({width + 24, 1500, screen.width() - 40}),
                 std::min({190 + 30 * int(overview.Rows.size()), 600, screen.height() - 80}));
}

void TdlgMonthOverview::fill(const TMonthOverview& overview) {
    // Has to be the first day of the month: the cells and the click add day offsets to it, and the
    // next button compares it with the first of the current month.
    FMonth = overview.Month;
    lbMonthOverview->setText(
        QStringLiteral("%1年%2月 超限分钟数（机台各自的报警限）；单击某天，在曲线中查看当天")
            .arg(FMonth.year())
            .arg(FMonth.month()));
    // Stepping needs a loader; a month after this one holds nothing yet.
    btnPrevMonth->setEnabled(bool(FLoad));
    const QDate today = QDate::currentDate();
    btnNextMonth->setEnabled(bool(FLoad) && FMonth < QDate(today.year(), today.month(), 1));

    const int days = FMonth.daysInMonth();
    // clear() drops the header texts along with the items, so the labels have to be set again
    // afterwards.
    tblMonthOverview->clear();
    tblMonthOverview->setRowCount(int(overview.Rows.size()));
    tblMonthOverview->setColumnCount(days + 1);
    QStringList header{QStringLiteral("机台号")};
    for (int d = 1; d <= days; ++d)
        header.append(QString::number(d));
    tblMonthOverview->setHorizontalHeaderLabels(header);
    for (int r = 0; r < int(overview.Rows.size()); ++r) {
        const TMonthRow& row = overview.Rows[size_t(r)];
        tblMonthOverview->setItem(r, 0, new QTableWidgetItem(row.MachineNum));
        for (int d = 0; d < days; ++d) {
            // Indexed without a size check: every row must bring at least as many days as the
            // month has.
            const TMonthDay& day = row.Days[size_t(d)];
            auto* cell = new QTableWidgetItem(MonthDayText(day));
            cell->setTextAlignment(Qt::AlignCenter);
            // Colour 0 means no colour of its own, and the cell keeps the table's background.
            if (const quint32 colour = MonthDayColour(day))
                cell->setBackground(QColor::fromRgba(colour));
            // Dark cells get light text.
            if (day.HasReadings && day.MinutesOut >= 360)
                cell->setForeground(Qt::white);
            cell->setToolTip(MonthDayTip(row.MachineNum, FMonth.addDays(d), day));
            tblMonthOverview->setItem(r, d + 1, cell);
        }
    }
    tblMonthOverview->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tblMonthOverview->resizeColumnsToContents();
    for (int c = 1; c <= days; ++c)
        tblMonthOverview->setColumnWidth(c, std::max(tblMonthOverview->columnWidth(c), 38));
}

// The month shown next is the one in the overview the loader returns, not the date asked for.
// Counting from the first of the month, a step of -1 from January gives the first of December of
// the year before.
void TdlgMonthOverview::step(int months) {
    if (!FLoad)
        return;
    // A failed load throws before anything changes: the month shown stays.
    fill(FLoad(FMonth.addMonths(months)));
}

void TdlgMonthOverview::btnPrevMonthClick() {
    step(-1);
}

void TdlgMonthOverview::btnNextMonthClick() {
    step(1);
}

// Column 0 holds the machine number and chooses nothing; column 1 is the first, so column 15 adds
// 14 days and gives the 15th. The row is ignored: the caller learns the day, not the machine.
void TdlgMonthOverview::tblMonthOverviewCellClicked(int, int column) {
    if (column < 1)
        return;
    FChosen = FMonth.addDays(column - 1);
    accept();
}
