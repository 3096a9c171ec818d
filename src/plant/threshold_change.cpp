/*
 * Turns alarm-limit changes into operation log descriptions and back. ThresholdChanges picks the
 * machines that get a row, ThresholdChangeDesc writes each change as named fields, and
 * ParseThresholdChange rebuilds the change from that text. Writer and parser share the field names
 * and the "min~max" form, so a change to either must be made on both sides or rows already stored
 * stop parsing.
 */
#include "plant/threshold_change.h"

#include "plant/op_desc.h"

#include <QLocale>

const QString ThresholdChangeOpType = QStringLiteral("阈值修改");
const QString SignatureFailedOpType = QStringLiteral("签名失败");
const QString NoReasonGiven = QStringLiteral("未填写");

namespace {

// The shortest text that reads back as the same double.
QString number(double v) {
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

bool parseRange(const QString& text, double& min, double& max) {
    // For "-5~30.5" the separator is found at 2, giving -5 and 30.5. Since the search starts at 1,
    // a text with nothing before its "~", such as "~30", is refused.
    const qsizetype sep = text.indexOf(QLatin1Char('~'), 1); // a minimum may be negative
    if (sep < 0)
        return false;
    return TryStrToFloat(text.left(sep), min) && TryStrToFloat(text.mid(sep + 1), max);
}

} // namespace

QString RangeText(double min, double max) {
    return number(min) + QLatin1Char('~') + number(max);
}

QString ThresholdChangeDesc(const TThresholdChange& c) {
    TOpDescFields fields{{QStringLiteral("machine"), c.Machine}};
    // Written only when true; the parser takes any other value as false.
    if (c.BeforeDefaults)
        fields.append({QStringLiteral("before"), QStringLiteral("defaults")});
    const TEnvLimits& b = c.Before.Limits;
    const TEnvLimits& a = c.After.Limits;
    fields.append({QStringLiteral("T_old"), RangeText(b.TempMin, b.TempMax)});
    fields.append({QStringLiteral("T_new"), RangeText(a.TempMin, a.TempMax)});
    fields.append({QStringLiteral("RH_old"), RangeText(b.RHMin, b.RHMax)});
    fields.append({QStringLiteral("RH_new"), RangeText(a.RHMin, a.RHMax)});
    fields.append({QStringLiteral("AbsH_old"), RangeText(c.Before.AbsHMin, c.Before.AbsHMax)});
    fields.append({QStringLiteral("AbsH_new"), RangeText(c.After.AbsHMin, c.After.AbsHMax)});
    fields.append({QStringLiteral("reason"), c.Reason});
    return FormatOpDesc(fields, QStringLiteral("reason")).Text;
}

std::optional<TThresholdChange> ParseThresholdChange(const QString& opDesc) {
    const std::optional<TOpDescFields> fields = ParseOpDesc(opDesc);
    if (!fields || !OpDescHas(*fields, QStringLiteral("machine")))
        return std::nullopt;
    TThresholdChange c;
    c.Machine = OpDescValue(*fields, QStringLiteral("machine"));
    c.BeforeDefaults = OpDescValue(*fields, QStringLiteral("before")) == QLatin1String("defaults");
    c.Reason = OpDescValue(*fields, QStringLiteral("reason"));
    const auto range = [&](const char* key, double& min, double& max) {
        return parseRange(OpDescValue(*fields, QLatin1String(key)), min, max);
    };
    TEnvLimits& b = c.Before.Limits;
    TEnvLimits& a = c.After.Limits;
    // All six ranges must parse: one that fails drops the whole row, so a half-filled change is
    // never returned.
    if (!(range("T_old", b.TempMin, b.TempMax) && range("T_new", a.TempMin, a.TempMax) &&
          range("RH_old", b.RHMin, b.RHMax) && range("RH_new", a.RHMin, a.RHMax) &&
          range("AbsH_old", c.Before.AbsHMin, c.Before.AbsHMax) &&
          range("AbsH_new", c.After.AbsHMin, c.After.AbsHMax)))
        return std::nullopt;
    return c;
}

QList<TThresholdChange> ThresholdChanges(const std::map<QString, TStoredThresholds>& before,
                                         const TEnvThresholds& after, const QString& reason,
                                         bool allMachines) {
    QList<TThresholdChange> changes;
    for (const auto& [num, stored] : before) {
        // A machine judged by defaults equal to the new limits is skipped too, whatever its
        // Defaults flag says. For a single machine the row stays even when nothing changed.
        if (allMachines && stored.Thresholds == after)
            continue;
        // Filled by position: Before and After have the same type, so swapping them would compile
        // and log the change backwards.
        changes.append({num, stored.Thresholds, after, stored.Defaults, reason});
    }
    return changes;
}

QString SignatureFailedDesc(const QString& machine, bool allMachines, const QString& why) {
    TOpDescFields fields{{QStringLiteral("machine"), machine}};
    // Without this field the row speaks of the one machine only.
    if (allMachines)
        fields.append({QStringLiteral("scope"), QStringLiteral("all")});
    fields.append({QStringLiteral("reason"), why});
    return FormatOpDesc(fields, QStringLiteral("reason")).Text;
}
