/*
 * Feeds journal rows to a Qt table view, turning a row into text only when one of its cells is
 * asked for.
 */
#include "views/op_journal_model.h"

void TOpJournalModel::SetRows(QList<TOpLogRow> rows) {
    beginResetModel();
    FRows = std::move(rows);
    // The cache is keyed by row number alone, so new rows would otherwise show the old cells.
    FCachedRow = -1;
    endResetModel();
}

int TOpJournalModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(FRows.size());
}

int TOpJournalModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(FHeader.size());
}

QVariant TOpJournalModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= FRows.size() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    // Reading a row's columns in turn, or a cell's text and then its tooltip, calls JournalCells
    // once.
    if (FCachedRow != index.row()) {
        FCachedCells = JournalCells(FRows[index.row()]);
        FCachedRow = index.row();
    }
    return FCachedCells.value(index.column());
}

QVariant TOpJournalModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return FHeader.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
