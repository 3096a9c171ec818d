/*
 * Puts a borrowed TOutOfLimitsTable behind Qt's model interface and builds the view that shows it.
 * The table holds the rows and sorts them itself; the model remembers the chosen column and order,
 * hands out cells on request and tells the view when rows move. A header click arrives in sort,
 * which reorders under layout signals, while a rebuild repeats the order through applySort inside
 * its reset. The table must live as long as the view, whose child model keeps only a pointer to
 * it.
 */
#include "views/out_of_limits_model.h"

#include <QFont>
#include <QHeaderView>
#include <QTableView>

TOutOfLimitsModel::TOutOfLimitsModel(TOutOfLimitsTable* table, QObject* parent)
    : QAbstractTableModel(parent), FTable(table), FHeader(TOutOfLimitsTable::Header()) {}

void TOutOfLimitsModel::sort(int column, Qt::SortOrder order) {
    // A column outside the header, such as Qt's -1 for no sort column, leaves the rows and the
    // remembered order as they were.
    if (column < 0 || column >= FHeader.size())
        return;
    // Remembered so that the next Rebuild can put its fresh rows in the same order.
    FSortColumn = column;
    FSortOrder = order;
    // The empty parent list means the whole model; the rows may move only between the two signals.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    FTable->Sort(column, order == Qt::AscendingOrder);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TOutOfLimitsModel::applySort() {
    // A table just built is in Build's order already.
    if (FSortColumn != TOutOfLimitsTable::ColStart || FSortOrder != Qt::AscendingOrder)
        FTable->Sort(FSortColumn, FSortOrder == Qt::AscendingOrder);
}

int TOutOfLimitsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : FTable->RowCount();
}

int TOutOfLimitsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(FHeader.size());
}

QVariant TOutOfLimitsModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section < FHeader.size())
        return FHeader[section];
    return QAbstractTableModel::headerData(section, o, role);
}

QVariant TOutOfLimitsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= FTable->RowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return FTable->Row(index.row()).value(index.column());
    case Qt::FontRole:
        // An empty variant leaves ordinary rows in the view's own font.
        return FTable->IsTotal(index.row()) ? QVariant(TotalsFont) : QVariant();
    case Qt::TextAlignmentRole:
        // Durations and values line up by their digits.
        return index.column() >= 4 ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    default:
        return {};
    }
}

QTableView* NewOutOfLimitsView(TOutOfLimitsTable* table, QWidget* parent) {
    auto* view = new QTableView(parent);
    view->setObjectName(QStringLiteral("sgOutOfLimits"));
    view->setAccessibleName(QStringLiteral("超限时段"));
    QFont f = parent->font();
    f.setPixelSize(13);
    view->setFont(f);
    view->horizontalHeader()->setFont(f);
    auto* model = new TOutOfLimitsModel(table, view);
    model->TotalsFont = f;
    model->TotalsFont.setBold(true);
    // Set before the header is configured: section 5 exists only once the model has supplied its
    // columns.
    view->setModel(model);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(QFontMetrics(f).height() + 6);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The last column fills what is left, down to the room its title needs
    // (stretching it as the last section would keep it at least 100 wide).
    view->horizontalHeader()->setSectionResizeMode(5, QHeaderView::Stretch);
    view->horizontalHeader()->setMinimumSectionSize(
        QFontMetrics(f).horizontalAdvance(QStringLiteral("极值")) + 12);
    // The indicator first, so that turning sorting on keeps Build's order.
    view->horizontalHeader()->setSortIndicator(TOutOfLimitsTable::ColStart, Qt::AscendingOrder);
    // Calls the model's sort at once with the indicator's column.
    view->setSortingEnabled(true);
    {
        // Wide enough for the longest text each column holds, totals in bold.
        const QFontMetrics fm(model->TotalsFont);
        // Columns 0 to 4 only, since column 5 stretches.
        const QString widest[] = {QStringLiteral("机台号机"), QStringLiteral("相对湿度累计超限"),
                                  QStringLiteral("0000-00-00 00:00:00"),
                                  QStringLiteral("0000-00-00 00:00:00"), QStringLiteral("0000:00:00")};
        for (int c = 0; c < 5; ++c)
            view->setColumnWidth(c, fm.horizontalAdvance(widest[c]) + 10);
    }
    return view;
}
