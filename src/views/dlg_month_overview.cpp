#include "views/dlg_month_overview.h"

#include "widgets/form_helpers.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

TdlgMonthOverview::TdlgMonthOverview(QWidget* parent, const TMonthOverview& overview)
    : QDialog(parent, DialogFrameFlags), FMonth(overview.Month) {
    setObjectName(QStringLiteral("dlgMonthOverview"));
    setWindowTitle(QStringLiteral("月度概览"));
    auto* layout = new QVBoxLayout(this);
    auto* title =
        new QLabel(QStringLiteral("%1年%2月 超限分钟数（机台各自的报警限）；单击某天，在曲线中查看当天")
                       .arg(FMonth.year())
                       .arg(FMonth.month()),
                   this);
    title->setObjectName(QStringLiteral("lbMonthOverview"));
    layout->addWidget(title);

    const int days = FMonth.daysInMonth();
    tblMonthOverview = new QTableWidget(int(overview.Rows.size()), days + 1, this);
    tblMonthOverview->setObjectName(QStringLiteral("tblMonthOverview"));
    tblMonthOverview->setAccessibleName(QStringLiteral("月度概览"));
    tblMonthOverview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblMonthOverview->setSelectionMode(QAbstractItemView::NoSelection);
    tblMonthOverview->verticalHeader()->hide();
    QStringList header{QStringLiteral("机台号")};
    for (int d = 1; d <= days; ++d)
        header.append(QString::number(d));
    tblMonthOverview->setHorizontalHeaderLabels(header);
    for (int r = 0; r < int(overview.Rows.size()); ++r) {
        const TMonthRow& row = overview.Rows[size_t(r)];
        auto* num = new QTableWidgetItem(row.MachineNum);
        tblMonthOverview->setItem(r, 0, num);
        for (int d = 0; d < days; ++d) {
            const TMonthDay& day = row.Days[size_t(d)];
            auto* cell =
                new QTableWidgetItem(day.HasReadings ? QString::number(qRound64(day.MinutesOut)) : QString());
            cell->setTextAlignment(Qt::AlignCenter);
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
    layout->addWidget(tblMonthOverview, 1);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(close, 0, Qt::AlignRight);
    connect(tblMonthOverview, &QTableWidget::cellClicked, this,
            &TdlgMonthOverview::tblMonthOverviewCellClicked);

    int width = tblMonthOverview->verticalHeader()->width() + 4;
    for (int c = 0; c <= days; ++c)
        width += tblMonthOverview->columnWidth(c);
    // A fixed frame that fits the screen; the table scrolls inside it.
    const QRect screen = this->screen()->availableGeometry();
    setFixedSize(std::min({width + 24, 1500, screen.width() - 40}),
                 std::min({160 + 30 * int(overview.Rows.size()), 600, screen.height() - 80}));
}

void TdlgMonthOverview::tblMonthOverviewCellClicked(int, int column) {
    if (column < 1)
        return;
    FChosen = FMonth.addDays(column - 1);
    accept();
}
