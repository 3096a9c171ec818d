#pragma once

#include <QString>

class TMStatus;

// What a machine's latest status says, in the order that decides it: an
// unreachable controller first, then a missing sensor or one that reported
// nothing; only then do its readings count. The thresholds dialog and the
// map's hint both say it this way.
enum class TMachineState { CommFailure, NoSensor, SensorFailure, Readings };
TMachineState MachineState(const TMStatus& s);

// The status map's hint for a machine: its number, then its state or its
// readings (a missing one as "(无)") with the alarm spelt out ("温度过高").
QString MachineHintText(const QString& machineNum, const TMStatus& s);

// The records view's extremes table marks a value past the plant's usual
// limits; row is the index into RangeRowTexts (0 lowest temperature … 5
// highest absolute humidity), text the cell as shown. A cell without a
// number is never marked.
bool RangeCellOutOfLimits(int row, const QString& text);
