#pragma once

#include "plant/env_thresholds.h"

#include <QString>

#include <map>
#include <optional>

// The operation log's rows about alarm limits: a change ("阈值修改"), written
// with the change itself, and a signature that was refused ("签名失败").
// Their op_desc is written in the fields of plant/op_desc.h, so the journal
// and the daily report read them back; docs/op-log-thresholds.md lists them.
extern const QString ThresholdChangeOpType;
extern const QString SignatureFailedOpType;
// The reason of a change saved without the signature prompt.
extern const QString NoReasonGiven;

// A machine's limits as the save found them: its stored range, or the
// defaults it is judged by when it has none.
struct TStoredThresholds {
    TEnvThresholds Thresholds;
    bool Defaults = false;
    bool operator==(const TStoredThresholds&) const = default;
};

struct TThresholdChange {
    QString Machine;
    TEnvThresholds Before, After;
    bool BeforeDefaults = false;
    QString Reason;
    bool operator==(const TThresholdChange&) const = default;
};

// The op_desc of a change: at most 255 characters, the reason shortened
// when the whole does not fit.
QString ThresholdChangeDesc(const TThresholdChange& change);
// A change's fields; nothing for another row's description.
std::optional<TThresholdChange> ParseThresholdChange(const QString& opDesc);

// The changes of a save: for one machine always its row; for every machine
// a row for each machine whose limits differ from the new ones.
QList<TThresholdChange> ThresholdChanges(const std::map<QString, TStoredThresholds>& before,
                                         const TEnvThresholds& after, const QString& reason,
                                         bool allMachines);

// "a~b" of a range, as the rows and the journal show it.
QString RangeText(double min, double max);

// The op_desc of a refused signature: the machine, whether the save was for
// every machine, and why.
QString SignatureFailedDesc(const QString& machine, bool allMachines, const QString& why);
