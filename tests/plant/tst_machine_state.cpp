/*
 * Tests that a machine's status yields the right state and hint text, and that a formatted extreme
 * value is judged in or out of limits. Both tests are table-driven: Qt Test runs the _data slot
 * first, then calls the slot of the same name once per row, where QFETCH reads the columns by
 * name. State rows hold a short Status, which status() expands into the TMStatus under test.
 */
#include "plant/machine_state.h"

#include "plant/humidity.h"
#include "plant/machine_latest_status.h"

#include <QTest>

#include <cmath>
#include <limits>

namespace {
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Short form of TMStatus for the rows. They fill it by position, so the member order matters:
// {false, true, 24, 72, -1, 1} means T 24, RH 72, AlertT -1 (too low) and AlertRH 1 (too high).
// Alerts left out are 0.
struct Status {
    bool CommFailure, HasSensor;
    double T, RH;
    int AlertT = 0, AlertRH = 0, AlertAbsH = 0;
};
TMStatus status(const Status& s) {
    TMStatus m;
    m.CommFailure = s.CommFailure;
    m.HasSensor = s.HasSensor;
    m.Temperature = s.T;
    m.RH = s.RH;
    // Absolute humidity is derived from both readings, so one missing reading makes it missing
    // too; the "RH missing" row relies on this.
    m.AbsH = std::isnan(s.T) || std::isnan(s.RH) ? NaN : RHToAbsH(s.T, s.RH);
    m.AlertT = s.AlertT;
    m.AlertRH = s.AlertRH;
    m.AlertAbsH = s.AlertAbsH;
    return m;
}
// Expected values use the same conversion as the input, so the rows check rounding and layout, not
// the humidity formula.
QString absH(double t, double rh) {
    return QString::number(RHToAbsH(t, rh), 'f', 1);
}
} // namespace

Q_DECLARE_METATYPE(Status)
Q_DECLARE_METATYPE(TMachineState)

class tst_machine_state : public QObject {
    Q_OBJECT

private slots:
    // The state and the hint from the same status: an unreachable
    // controller hides everything else, a machine without a sensor never
    // counts as a failed sensor, and readings are shown only when read.
    void stateAndHint_data() {
        QTest::addColumn<Status>("status");
        QTest::addColumn<TMachineState>("state");
        QTest::addColumn<QString>("hint");
        QTest::newRow("comm failure over readings")
            << Status{true, true, 28, 64, 1} << TMachineState::CommFailure << "机台号：M\r\n报警：通信故障";
        QTest::newRow("comm failure without sensor")
            << Status{true, false, NaN, NaN} << TMachineState::CommFailure << "机台号：M\r\n报警：通信故障";
        // Both readings are NaN here and in the next row; only HasSensor tells the two states
        // apart.
        QTest::newRow("no sensor") << Status{false, false, NaN, NaN} << TMachineState::NoSensor
                                   << "机台号：M\r\n通信正常\r\n未装温湿度传感器";
        QTest::newRow("sensor failure") << Status{false, true, NaN, NaN} << TMachineState::SensorFailure
                                        << "机台号：M\r\n报警：传感器故障";
        QTest::newRow("RH missing") << Status{false, true, 27, NaN} << TMachineState::Readings
                                    << "机台号：M\r\n温度：27.0℃\r\n相对湿度：(无)%\r\n绝对湿度：(无)g/m³";
        // arg() fills in %1 only; the percent sign after 65.0 has no digit behind it and stays as
        // text.
        QTest::newRow("normal") << Status{false, true, 28, 65} << TMachineState::Readings
                                << QStringLiteral(
                                       "机台号：M\r\n温度：28.0℃\r\n相对湿度：65.0%\r\n绝对湿度：%1g/m³")
                                       .arg(absH(28, 65));
        QTest::newRow("T high") << Status{false, true, 36, 62, 1} << TMachineState::Readings
                                << QStringLiteral(
                                       "机台号：M\r\n温度：36.0℃\r\n相对湿度：62.0%\r\n绝对湿度：%1g/m³"
                                       "\r\n报警：温度过高")
                                       .arg(absH(36, 62));
        QTest::newRow("T low, RH high")
            << Status{false, true, 24, 72, -1, 1} << TMachineState::Readings
            << QStringLiteral("机台号：M\r\n温度：24.0℃\r\n相对湿度：72.0%\r\n绝对湿度：%1g/m³"
                              "\r\n报警：温度过低 相对湿度过高")
                   .arg(absH(24, 72));
    }
    void stateAndHint() {
        QFETCH(Status, status);
        QFETCH(TMachineState, state);
        QFETCH(QString, hint);
        // The fetched variable hides the function of the same name, hence the leading colons.
        const TMStatus s = ::status(status);
        QCOMPARE(MachineState(s), state);
        QCOMPARE(MachineHintText(QStringLiteral("M"), s), hint);
    }

    // Row 0..5: lowest and highest temperature, RH and absolute humidity,
    // each judged against its own side of the usual limits.
    void rangeCell_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("out");
        // The rows come in pairs one decimal step apart, to pin each limit as inclusive: 25.0 is
        // within, 24.9 is out.
        QTest::newRow("min T 24.9") << 0 << QStringLiteral("24.9℃") << true;
        QTest::newRow("min T 25.0") << 0 << QStringLiteral("25.0℃") << false;
        QTest::newRow("max T 35.0") << 1 << QStringLiteral("35.0℃") << false;
        QTest::newRow("max T 35.1") << 1 << QStringLiteral("35.1℃") << true;
        QTest::newRow("min RH 59.9") << 2 << QStringLiteral("59.9%") << true;
        QTest::newRow("min RH 60.0") << 2 << QStringLiteral("60.0%") << false;
        QTest::newRow("max RH 70.0") << 3 << QStringLiteral("70.0%") << false;
        QTest::newRow("max RH 70.1") << 3 << QStringLiteral("70.1%") << true;
        QTest::newRow("min AbsH 18.1") << 4 << QStringLiteral("18.1g/m³") << true;
        QTest::newRow("min AbsH 18.2") << 4 << QStringLiteral("18.2g/m³") << false;
        QTest::newRow("max AbsH 21.3") << 5 << QStringLiteral("21.3g/m³") << false;
        QTest::newRow("max AbsH 21.4") << 5 << QStringLiteral("21.4g/m³") << true;
        // The separator must not end the number: read as 1, the text would be below the upper
        // limit and count as within.
        QTest::newRow("thousands") << 1 << QStringLiteral("1,234.0℃") << true;
        QTest::newRow("negative") << 0 << QStringLiteral("-3.5℃") << true;
        QTest::newRow("empty") << 0 << QString() << false;
        // 99.0 is above each upper limit tested here, so false can only come from the row number.
        QTest::newRow("no row") << 6 << QStringLiteral("99.0") << false;
    }
    void rangeCell() {
        QFETCH(int, row);
        QFETCH(QString, text);
        QFETCH(bool, out);
        QCOMPARE(RangeCellOutOfLimits(row, text), out);
    }
};

QTEST_MAIN(tst_machine_state)
#include "tst_machine_state.moc"
