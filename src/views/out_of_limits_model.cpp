/*
 * Serves the table of out-of-limits periods to a Qt view, reading each cell from FTable when the
 * view asks for it. The header alone is copied, once at construction, so the table must outlive
 * the model.
 */
#include "views/out_of_limits_model.h"

#include <QFont>

TOutOfLimitsModel::TOutOfLimitsModel(const TOutOfLimitsTable* table, QObject* parent)
    : QAbstractTableModel(parent), FTable(table), FHeader(TOutOfLimitsTable::Header()) {}

int TOutOfLimitsModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: a valid parent is a cell, and cells have no children.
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
    // Keeps Row() and IsTotal() from being asked for a row past the end, which gets an empty value
    // instead.
    if (!index.isValid() || index.row() >= FTable->RowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return FTable->Row(index.row()).value(index.column());
    case Qt::FontRole:
        if (FTable->IsTotal(index.row())) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    case Qt::TextAlignmentRole:
        // Durations and values line up by their digits.
        return index.column() >= 4 ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    default:
        return {};
    }
}
