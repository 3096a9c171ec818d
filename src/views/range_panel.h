#pragma once

#include "plant/machine_running_env.h"

#include <QFrame>

class IRecordsStore;
class QColor;
class QLabel;
class QTableWidget;

// The records view's "最近24小时温湿度范围" panel (Panel1): its title, the
// table of the lowest and highest temperature, RH and absolute humidity of
// the last 24 hours (sgRange) with the time and machine of every row that
// reaches each, and a busy message while they are read. It sizes itself
// to its rows, at most two thirds of its parent.
class TRangePanel : public QFrame {
    Q_OBJECT
public:
    explicit TRangePanel(QWidget* parent);

    // "【title】最近24小时温湿度范围" for a selected area, or the plain title.
    void ShowAreaTitle(const QString& title);
    void ShowPlainTitle();
    // Empties the table, then fills it with the extremes of the machines
    // over the last 24 hours read from the store (each row's hover naming
    // the mean kinetic temperature of its machines); stays empty without
    // machines or readings.
    void ShowLast24h(const IRecordsStore& store, const QStringList& machineNums);

    void Clear();
    // Row 1 … 6 of the table: the value as shown, and the rows reaching it.
    void FillRow(int row, const QString& valueText, const TArrayOfMachineEnvRec& rows);
    void Fit();
    // The colours of a cell; alarm cells red with yellow text.
    void PrepareCanvas(int col, int row, QColor& background, QColor& fontColour) const;

private:
    QLabel* Label2;
    QLabel* lbRabgeTitle;
    QTableWidget* sgRange;
};
