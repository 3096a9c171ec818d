#pragma once

#include "plant/out_of_limits.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QStringList>

class QTableView;
class QWidget;

// "超限时段": the records view's table of periods out of limits, each row
// formatted as it is shown, totals in bold.
class TOutOfLimitsModel : public QAbstractTableModel {
public:
    TOutOfLimitsModel(const TOutOfLimitsTable* table, QObject* parent);
    // The table changes only inside the bracket of a reset.
    template <typename Fn> void Rebuild(Fn build) {
        beginResetModel();
        build();
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The totals' bold face: the view's own, so they measure as its rows do.
    QFont TotalsFont;

private:
    const TOutOfLimitsTable* FTable; // not owned
    QStringList FHeader;
};

// The table view of the model over table ("sgOutOfLimits", announced as
// 超限时段): whole rows selected, read-only, its columns as wide as their
// longest texts in its own smaller face, so that every column shows beside
// the sensor list on a 1280-pixel screen.
QTableView* NewOutOfLimitsView(const TOutOfLimitsTable* table, QWidget* parent);
