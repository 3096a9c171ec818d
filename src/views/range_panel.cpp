/*
 * Builds and fills a small table of six extremes, two each for temperature, relative and absolute
 * humidity, over one day. ShowLast24h clears the table, hides it to uncover the busy label, reads
 * the store, fills the rows that have a value and fits the panel's height to them. Painting runs
 * separately: the delegate asks PrepareCanvas for each cell's colours, which are worked out from
 * the text in the cell, so no alarm state is stored. The order of the six rows is shared by the
 * captions, the record lists and the limit check, and must change in all of them together.
 */
#include "views/range_panel.h"

#include "base/date_time.h"
#include "base/format.h"
#include "base/named_colours.h"
#include "base/user_messages.h"
#include "plant/machine_state.h"
#include "plant/temperature_stats.h"
#include "store/store_interfaces.h"
#include "widgets/form_helpers.h"

#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace {

using NamedColours::Aqua, NamedColours::Green, NamedColours::InfoBk, NamedColours::Red, NamedColours::Yellow;
constexpr int DefaultRowHeight = 28;
constexpr int Col3FontHeight = 13;

// Draws the table's cells with the colours the panel decides and "\r\n" as
// line breaks.
class TRangeCellDelegate : public QStyledItemDelegate {
public:
    // Keeps a plain pointer to the panel, which is also the parent of the table this delegate
    // paints.
    TRangeCellDelegate(const TRangePanel* panel, QObject* parent)
        : QStyledItemDelegate(parent), FPanel(panel) {}
    // Paints the whole cell without the base class, so the font, alignment and text must be read
    // from the index here, and selection or focus would not show.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QColor bg = InfoBk, fg = Qt::black;
        FPanel->PrepareCanvas(index.column(), index.row(), bg, fg);
        p->fillRect(option.rect, bg);
        // The right and bottom edges stand in for the table's own grid, which the constructor
        // turns off.
        p->setPen(QColor(192, 192, 192));
        p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        p->drawLine(option.rect.topRight(), option.rect.bottomRight());
        const QVariant f = index.data(Qt::FontRole);
        p->setFont(f.isValid() ? f.value<QFont>() : option.font);
        p->setPen(fg);
        const int align = index.data(Qt::TextAlignmentRole).isValid()
                              ? index.data(Qt::TextAlignmentRole).toInt()
                              : int(Qt::AlignLeft | Qt::AlignVCenter);
        const QString text = index.data().toString().replace(QLatin1String("\r\n"), QLatin1String("\n"));
        p->drawText(option.rect.adjusted(2, 2, -2, -2), align, text);
    }

private:
    const TRangePanel* FPanel;
};

} // namespace

TRangePanel::TRangePanel(QWidget* parent) : QFrame(parent) {
    // The view's own family for the table's texts, taken before this panel
    // gets its larger one.
    const QString family = parent->font().family();
    setObjectName(QStringLiteral("Panel1"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    // A starting height only; Fit replaces it from the first Clear on.
    setFixedHeight(237);
    SetBackground(this, Green);
    setFont(PixelFont(QStringLiteral("楷体"), 21));
    SetTextColour(this, Yellow);
    // Not added to the layout, so it keeps its fixed place behind the title and the table, which
    // cover it while they are shown.
    Label2 = new QLabel(QStringLiteral("数据量较大，正在查询\n请稍候..."), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignCenter);
    // 42 high holds its two lines in 楷体; a face with more leading (the
    // substitutes elsewhere) gets what its lines need.
    Label2->setGeometry(
        40, 96, 220,
        std::max(42, Label2->fontMetrics()
                         .boundingRect(QRect(0, 0, 220, 1000), Qt::AlignCenter, Label2->text())
                         .height()));
    auto* panelLayout = new QVBoxLayout(this);
    panelLayout->setContentsMargins(1, 1, 1, 1);
    panelLayout->setSpacing(0);
    lbRabgeTitle = new QLabel(QStringLiteral("最近24小时温湿度范围"), this);
    lbRabgeTitle->setObjectName(QStringLiteral("lbRabgeTitle"));
    lbRabgeTitle->setAlignment(Qt::AlignCenter);
    lbRabgeTitle->setContentsMargins(4, 4, 4, 4);
    lbRabgeTitle->setFont(PixelFont(QStringLiteral("楷体"), 16));
    SetTextColour(lbRabgeTitle, Aqua);
    panelLayout->addWidget(lbRabgeTitle);
    sgRange = new QTableWidget(7, 4, this);
    sgRange->setObjectName(QStringLiteral("sgRange"));
    sgRange->setAccessibleName(QStringLiteral("最近24小时温湿度范围"));
    sgRange->horizontalHeader()->hide();
    sgRange->verticalHeader()->hide();
    sgRange->verticalHeader()->setDefaultSectionSize(DefaultRowHeight);
    sgRange->verticalHeader()->setMinimumSectionSize(1);
    sgRange->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgRange->setSelectionMode(QAbstractItemView::NoSelection);
    sgRange->setFocusPolicy(Qt::NoFocus);
    sgRange->setShowGrid(false);
    sgRange->setFrameShape(QFrame::NoFrame);
    // A view does not take ownership of its delegate; the parent given here frees it with the
    // table.
    sgRange->setItemDelegate(new TRangeCellDelegate(this, sgRange));
    SetBackground(sgRange, InfoBk);
    const int widths[] = {80, 72, 60, 55};
    const QString titles[] = {QStringLiteral("项目"), QStringLiteral("值"), QStringLiteral("时间"),
                              QStringLiteral("机台号")};
    const QFont colFonts[] = {PixelFont(family, 12), PixelFont(QStringLiteral("Arial"), 16),
                              PixelFont(QStringLiteral("Arial"), 13),
                              PixelFont(QStringLiteral("Arial"), Col3FontHeight)};
    const Qt::Alignment aligns[] = {Qt::AlignRight | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignVCenter,
                                    Qt::AlignCenter, Qt::AlignLeft | Qt::AlignVCenter};
    // Item i labels table row i + 1, so this order must match the record lists in ShowLast24h and
    // the texts of RangeRowTexts.
    const QString items[] = {QStringLiteral("最低温度"),     QStringLiteral("最高温度"),
                             QStringLiteral("最低相对湿度"), QStringLiteral("最高相对湿度"),
                             QStringLiteral("最低绝对湿度"), QStringLiteral("最高绝对湿度")};
    for (int c = 0; c < 4; ++c) {
        sgRange->setColumnWidth(c, widths[c]);
        for (int r = 0; r < 7; ++r) {
            // Every one of the 28 cells gets an item here, which is why Clear, FillRow and
            // PrepareCanvas use item() without a null check. Row 0 takes the column titles; in
            // column 0, row 1 takes items[0] and row 6 items[5].
            auto* item = new QTableWidgetItem(r == 0 ? titles[c] : (c == 0 ? items[r - 1] : QString()));
            item->setFont(r == 0 ? PixelFont(family, 12) : colFonts[c]);
            item->setTextAlignment(r == 0 ? Qt::Alignment(Qt::AlignCenter) : aligns[c]);
            sgRange->setItem(r, c, item);
        }
    }
    panelLayout->addWidget(sgRange, 1);
    Label2->lower(); // seen only while the title and the grid are hidden
}

void TRangePanel::ShowAreaTitle(const QString& title) {
    lbRabgeTitle->setText(Fmt(QStringLiteral("【%s】最近24小时温湿度范围"), title));
}

void TRangePanel::ShowPlainTitle() {
    lbRabgeTitle->setText(QStringLiteral("最近24小时温湿度范围"));
}

// Clears first, so that no machines, or a read that finds nothing, leaves an empty table rather
// than the previous area's figures.
void TRangePanel::ShowLast24h(const IRecordsStore& store, const QStringList& machineNums) {
    Clear();
    if (machineNums.isEmpty())
        return;
    THourglass hourglass;
    lbRabgeTitle->hide();
    sgRange->hide();
    repaint(); // the busy message must be seen while the query runs
    // Shows the title and the table again however the function ends: on the early return, at the
    // end, or if the store throws.
    struct Restore {
        TRangePanel* Panel;
        ~Restore() {
            Panel->lbRabgeTitle->show();
            Panel->sgRange->show();
        }
    } restore{this};
    // Taken once, so both ends of the range come from the same moment; 1.0 is one day.
    const TDateTime now = Now();
    TMachineEnvRange range;
    std::map<QString, TTemperatureStats> stats;
    if (store.LoadRange(range, now - 1.0, now, machineNums, &stats) == 0)
        return;
    // In the order of the captions: rows[0], the lowest temperature, fills table row 1.
    const TArrayOfMachineEnvRec* rows[] = {&range.MinTRecs,  &range.MaxTRecs,    &range.MinRHRecs,
                                           &range.MaxRHRecs, &range.MinAbsHRecs, &range.MaxAbsHRecs};
    const std::vector<TRangeRowText> texts = RangeRowTexts(range);
    for (int i = 0; i < 6; ++i) {
        // A quantity without a value keeps the blank row of default height that Clear left.
        if (texts[size_t(i)].Value.isEmpty())
            continue;
        FillRow(i + 1, texts[size_t(i)].Value, *rows[i]);
        // The mean kinetic temperature of each machine the row names.
        QStringList tip;
        for (const QString& num : texts[size_t(i)].Machines) {
            // Both values go into one arg call, so a machine number that itself contains %2 is not
            // substituted again. A machine without statistics passes NaN to FormatMkt.
            const QString line = QStringLiteral("%1 最近24小时平均动力学温度 %2")
                                     .arg(num, FormatMkt(stats.count(num) ? stats.at(num).Mkt : qQNaN()));
            // A machine that reached the extreme several times is listed once in the hover.
            if (!tip.contains(line))
                tip.append(line);
        }
        for (int c = 1; c < sgRange->columnCount(); ++c)
            sgRange->item(i + 1, c)->setToolTip(tip.join(QLatin1Char('\n')));
    }
    Fit();
}

// Leaves the titles in row 0 and the captions in column 0 alone. Row heights are reset too,
// because FillRow may have made them taller, and the panel then shrinks through Fit.
void TRangePanel::Clear() {
    sgRange->setUpdatesEnabled(false);
    for (int r = 1; r < sgRange->rowCount(); ++r) {
        sgRange->setRowHeight(r, DefaultRowHeight);
        for (int c = 1; c < sgRange->columnCount(); ++c) {
            sgRange->item(r, c)->setText(QString());
            sgRange->item(r, c)->setToolTip(QString());
        }
    }
    sgRange->setUpdatesEnabled(true);
    Fit();
}

// Writes the machine numbers one to a line, in the order of the records; the delegate turns the
// "\r\n" separators into line breaks when it paints.
void TRangePanel::FillRow(int row, const QString& valueText, const TArrayOfMachineEnvRec& rows) {
    QStringList machines;
    for (const TMachineEnvRec& r : rows)
        machines.append(r.MachineNum);
    sgRange->item(row, 1)->setText(valueText);
    sgRange->item(row, 2)->setText(RangeRowTimes(rows).join(QLatin1String("\r\n")));
    sgRange->item(row, 3)->setText(machines.join(QLatin1String("\r\n")));
    const int n = int(rows.size());
    // One record keeps the default 28 pixels and each further one adds 13 + 3: three records give
    // 28 + 2 * 16 = 60.
    sgRange->setRowHeight(row, DefaultRowHeight + (n - 1) * (Col3FontHeight + 3));
}

// Needs a parent widget, and must run after any change of row heights, as Clear and ShowLast24h
// do.
void TRangePanel::Fit() {
    int h = lbRabgeTitle->sizeHint().height() + 16;
    for (int r = 0; r < sgRange->rowCount(); ++r)
        h += sgRange->rowHeight(r);
    // In a parent 900 high the panel stops at 600, and the table scrolls whatever does not fit.
    setFixedHeight(std::min(h, (parentWidget()->contentsRect().height() * 2) / 3));
}

void TRangePanel::PrepareCanvas(int col, int row, QColor& background, QColor& fontColour) const {
    background = InfoBk;
    fontColour = Qt::black;
    if (row == 0)
        background = QColor(240, 240, 240);
    // Only the value column can turn red; times, machine numbers and captions keep the plain
    // colours.
    if (col != 1 || row <= 0)
        return;
    // Row 0 is the heading: the value rows follow RangeRowTexts.
    if (RangeCellOutOfLimits(row - 1, sgRange->item(row, col)->text())) {
        background = Red;
        fontColour = Yellow;
    }
}
