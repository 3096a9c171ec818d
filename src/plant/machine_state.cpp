/*
 * Reduces a machine's latest status to one state, words the hint from that state, and separately
 * judges a formatted extremes cell against fixed limits. MachineHintText switches on MachineState,
 * so readings and alarm words appear only once the communication and sensor checks have passed.
 * Nothing is kept between calls.
 */
#include "plant/machine_state.h"

#include "base/format.h"
#include "plant/machine_latest_status.h"

#include <cmath>

TMachineState MachineState(const TMStatus& s) {
    if (s.CommFailure)
        return TMachineState::CommFailure;
    if (!s.HasSensor)
        return TMachineState::NoSensor;
    if (s.IsSensorFailure())
        return TMachineState::SensorFailure;
    return TMachineState::Readings;
}

namespace {
QString valueOrNone(double v, const char* fmt) {
    return std::isnan(v) ? QStringLiteral("(无)") : Fmt(QLatin1String(fmt), v);
}
} // namespace

QString MachineHintText(const QString& machineNum, const TMStatus& s) {
    QString text = Fmt(QStringLiteral("机台号：%s"), machineNum);
    switch (MachineState(s)) {
    case TMachineState::CommFailure:
        text += Fmt(QStringLiteral("\r\n报警：%s"), QStringLiteral("通信故障"));
        break;
    case TMachineState::NoSensor:
        text += QStringLiteral("\r\n通信正常\r\n未装温湿度传感器");
        break;
    case TMachineState::SensorFailure:
        text += Fmt(QStringLiteral("\r\n报警：%s"), QStringLiteral("传感器故障"));
        break;
    case TMachineState::Readings:
        text += Fmt(QStringLiteral("\r\n温度：%s℃\r\n相对湿度：%s%%\r\n绝对湿度：%sg/m³"),
                    valueOrNone(s.Temperature, "%3.1f"), valueOrNone(s.RH, "%4.1f"),
                    valueOrNone(s.AbsH, "%4.1f"));
        if (s.IsAlarm())
            text += Fmt(QStringLiteral("\r\n报警：%s"), s.AlertText());
        break;
    }
    // Runs over the finished text, so the arrows AlertText puts in become words: "温度↑" reads
    // "温度过高".
    text.replace(QStringLiteral("↑"), QStringLiteral("过高"));
    text.replace(QStringLiteral("↓"), QStringLiteral("过低"));
    return text;
}

bool RangeCellOutOfLimits(int row, const QString& text) {
    // The digits of the cell as shown: the unit and the thousands' commas go.
    QString digits;
    // "1,234.5g/m³" leaves "1234.5"; an empty cell leaves nothing, fails the conversion and stays
    // unmarked.
    for (QChar c : text)
        if ((c >= '0' && c <= '9') || c == '-' || c == '.')
            digits += c;
    bool ok = false;
    const double v = digits.toDouble(&ok);
    if (!ok)
        return false;
    // The comparisons are strict and see the rounded text: 24.96 is shown as 25.0 and is not
    // marked in row 0, while 24.9 is.
    return (row == 0 && v < 25) || (row == 1 && v > 35) || (row == 2 && v < 60) || (row == 3 && v > 70) ||
           (row == 4 && v < 18.2) || (row == 5 && v > 21.3);
}
