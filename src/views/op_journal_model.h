#pragma once

#include "plant/op_journal.h"

#include <QAbstractTableModel>

// The journal's page as a table: the cells of a row are made when the view
// asks for them, so a page of hundreds of rows shows at once.
class TOpJournalModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void SetRows(QList<TOpLogRow> rows);
    const QList<TOpLogRow>& Rows() const { return FRows; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<TOpLogRow> FRows;
    QStringList FHeader = JournalHeader();
    // The cells of the row asked for last: a view asks for a row's columns in turn.
    mutable int FCachedRow = -1;
    mutable QStringList FCachedCells;
};
