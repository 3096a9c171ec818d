#pragma once

#include "plant/out_of_limits.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QStringList>

class QTableView;
class QWidget;

// "超限时段": the records view's table of periods out of limits, each row
// formatted as it is shown, totals in bold; a header click orders it by
// that column (TOutOfLimitsTable::Sort), and a rebuilt table keeps the order
// chosen.
class TOutOfLimitsModel : public QAbstractTableModel {
public:
    TOutOfLimitsModel(TOutOfLimitsTable* table, QObject* parent);
    // The table changes only inside the bracket of a reset.
    template <typename Fn> void Rebuild(Fn build) {
        beginResetModel();
        build();
        applySort();
        endResetModel();
    }
    void sort(int column, Qt::SortOrder order) override;
    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The totals' bold face: the view's own, so they measure as its rows do.
    QFont TotalsFont;

private:
    void applySort();
    TOutOfLimitsTable* FTable; // not owned
    QStringList FHeader;
    int FSortColumn = TOutOfLimitsTable::ColStart; // the order Build gives
    Qt::SortOrder FSortOrder = Qt::AscendingOrder;
};

// The table view of the model over table ("sgOutOfLimits", announced as
// 超限时段): whole rows selected, read-only, sorted by a header click, its
// columns as wide as their longest texts in its own smaller face, so that
// every column shows beside the sensor list on a 1280-pixel screen.
QTableView* NewOutOfLimitsView(TOutOfLimitsTable* table, QWidget* parent);
