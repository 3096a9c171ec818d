/*
 * Checks how single machine states are judged and how a set of them is grouped and counted.
 * TMStatus derives its alert text, alarm and sensor failure from raw fields, which the first tests
 * set directly. The later tests build a vector of owned statuses, hand it to TAllMachinesStatus
 * through Assign, choose an area with SetGroupLocation, and then read the groups by machine class.
 * Each test builds its own objects, so nothing carries over between them.
 */
#include "plant/machine_latest_status.h"


#include <QTest>

#include <cmath>
#include <limits>

namespace {
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Sets only the identity fields; the readings, flags and alert codes keep whatever TMStatus starts
// with, so a test that depends on those must set them itself.
std::unique_ptr<TMStatus> machine(const QString& num, const QString& cls, const QString& location) {
    auto s = std::make_unique<TMStatus>();
    s->MachineNum = num;
    s->MachineClass = cls;
    s->MachineLocation = location;
    return s;
}

// Flattens the groups into one list of machine numbers, so a test can see which machines the
// current location selects whatever their class. The result is sorted, which means the order of
// groups and of names within them is not checked through this helper.
QStringList groupedNumbers(TAllMachinesStatus& all) {
    QStringList nums;
    for (int i = 0; i < all.GroupCount(); ++i) {
        TClassStats stats;
        all.GetClassStats(all.GroupName(i), stats);
        // Splitting an empty string yields one empty entry, which would show up as a machine
        // without a number.
        if (!stats.All.Names.isEmpty())
            nums += stats.All.Names.split(QStringLiteral("\r\n"));
    }
    nums.sort();
    return nums;
}
} // namespace

class tst_machine_latest_status : public QObject {
    Q_OBJECT

private slots:
    void alertText_data() {
        QTest::addColumn<int>("t");
        QTest::addColumn<int>("rh");
        QTest::addColumn<int>("absH");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << 0 << 0 << "";
        // Only the sign of a code picks the arrow, and zero leaves the quantity out: -1, 0, 2
        // gives a down arrow for T, nothing for RH and an up arrow for AbsH. The parts keep the
        // order T, RH, AbsH with a single space between them.
        QTest::newRow("T low, AbsH high") << -1 << 0 << 2 << "温度↓ 绝对湿度↑";
        QTest::newRow("all high") << 5 << 1 << 1 << "温度↑ 相对湿度↑ 绝对湿度↑";
        QTest::newRow("RH low only") << 0 << -3 << 0 << "相对湿度↓";
        // The limits catch code that negates or subtracts the alert value, since the smallest
        // qint32 has no positive counterpart.
        QTest::newRow("extremes") << std::numeric_limits<qint32>::min() << 0
                                  << std::numeric_limits<qint32>::max() << "温度↓ 绝对湿度↑";
    }
    void alertText() {
        QFETCH(int, t);
        QFETCH(int, rh);
        QFETCH(int, absH);
        QFETCH(QString, text);
        TMStatus s;
        s.AlertT = t;
        s.AlertRH = rh;
        s.AlertAbsH = absH;
        QCOMPARE(s.AlertText(), text);
    }

    void states_data() {
        QTest::addColumn<bool>("comm");
        QTest::addColumn<bool>("sensor");
        QTest::addColumn<double>("T");
        QTest::addColumn<double>("RH");
        QTest::addColumn<int>("alertT");
        QTest::addColumn<bool>("alarm");
        QTest::addColumn<bool>("sensorFailure");
        QTest::newRow("normal") << false << true << 28.0 << 65.0 << 0 << false << false;
        QTest::newRow("alert") << false << true << 36.0 << 65.0 << 1 << true << false;
        // A sensor failure needs both readings to be NaN; the next two rows lose just one reading
        // and count as neither failure nor alarm.
        QTest::newRow("both readings missing") << false << true << NaN << NaN << 0 << false << true;
        QTest::newRow("RH missing only") << false << true << 27.0 << NaN << 0 << false << false;
        QTest::newRow("T missing only") << false << true << NaN << 60.0 << 0 << false << false;
        // A communication failure suppresses the alarm even though the alert code is set, but it
        // does not hide a sensor failure, as the next row shows.
        QTest::newRow("comm failure with alert") << true << true << 36.0 << 65.0 << 1 << false << false;
        QTest::newRow("comm failure, readings missing") << true << true << NaN << NaN << 0 << false << true;
        // NaN readings are expected for a machine without a sensor, so they are no sensor failure,
        // and the alert code raises no alarm here.
        QTest::newRow("no sensor with alert code") << false << false << NaN << NaN << 1 << false << false;
    }
    void states() {
        QFETCH(bool, comm);
        QFETCH(bool, sensor);
        QFETCH(double, T);
        QFETCH(double, RH);
        QFETCH(int, alertT);
        QFETCH(bool, alarm);
        QFETCH(bool, sensorFailure);
        TMStatus s;
        s.CommFailure = comm;
        s.HasSensor = sensor;
        s.Temperature = T;
        s.RH = RH;
        s.AlertT = alertT;
        QCOMPARE(s.IsAlarm(), alarm);
        QCOMPARE(s.IsSensorFailure(), sensorFailure);
    }

    // The location itself and the areas below it; a sibling whose title
    // merely starts with the same characters is another area.
    void groupLocation_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QStringList>("members");
        // Each number is "m-" followed by the machine's location, so the expected lists can be
        // read as lists of locations.
        const QStringList all{"m-t1", "m-t1.t2", "m-t1.t2.t3", "m-t1.t2x", "m-t1x.t2", "m-T1.t2"};
        QTest::newRow("empty: everything") << "" << all;
        QTest::newRow("t1.t2") << "t1.t2" << QStringList{"m-t1.t2", "m-t1.t2.t3"};
        // "t1.t2x" belongs here because a dot follows "t1", while "t1x.t2" does not. A plain
        // prefix test would wrongly take both.
        QTest::newRow("t1") << "t1" << QStringList{"m-t1", "m-t1.t2", "m-t1.t2.t3", "m-t1.t2x"};
        QTest::newRow("case matters") << "T1.t2" << QStringList{"m-T1.t2"};
        QTest::newRow("partial title") << "t1.t" << QStringList{};
        QTest::newRow("deepest") << "t1.t2.t3" << QStringList{"m-t1.t2.t3"};
    }
    void groupLocation() {
        QFETCH(QString, location);
        QFETCH(QStringList, members);
        TAllMachinesStatus all;
        std::vector<std::unique_ptr<TMStatus>> items;
        for (const char* loc : {"t1", "t1.t2", "t1.t2.t3", "t1.t2x", "t1x.t2", "T1.t2"})
            items.push_back(
                machine(QStringLiteral("m-") + QLatin1String(loc), QStringLiteral("c"), QLatin1String(loc)));
        // The move hands ownership of the statuses to the container; items must not be relied on
        // for its old contents afterwards.
        all.Assign(std::move(items));
        all.SetGroupLocation(location);
        // groupedNumbers returns sorted names, so the expected list needs the same order before
        // the comparison.
        members.sort();
        QCOMPARE(groupedNumbers(all), members);
    }

    void classNamesIgnoreCase() {
        TAllMachinesStatus all;
        std::vector<std::unique_ptr<TMStatus>> items;
        items.push_back(machine("a", "Reflow", "x"));
        items.push_back(machine("b", "贴片机", "x"));
        items.push_back(machine("c", "reflow", "x"));
        items.push_back(machine("d", "REFLOW", "x"));
        all.Assign(std::move(items));
        all.SetGroupLocation(QString());
        QCOMPARE(all.GroupCount(), 2);
        // The group keeps the spelling of the first machine, "Reflow" from a, although c and d
        // write it differently.
        QCOMPARE(all.GroupName(0), QStringLiteral("Reflow"));
        QCOMPARE(all.GroupName(1), QStringLiteral("贴片机"));
        TClassStats stats;
        all.GetClassStats(QStringLiteral("rEfLoW"), stats);
        QCOMPARE(stats.All.Count, 3);
        QCOMPARE(stats.All.Names, QStringLiteral("a\r\nc\r\nd"));
        // stats still holds the three reflow machines at this point, so a count of 0 also proves
        // that the call replaces old contents. The requested name is echoed back even when no
        // group matches.
        all.GetClassStats(QStringLiteral("unknown"), stats);
        QCOMPARE(stats.All.Count, 0);
        QCOMPARE(stats.MachineClass, QStringLiteral("unknown"));
    }

    // A communication failure counts as such (and a sensor failure may be
    // counted too), never as an alarm.
    void classStats() {
        TAllMachinesStatus all;
        std::vector<std::unique_ptr<TMStatus>> items;
        // Takes the three alert codes in the order T, RH, AbsH and appends to items, so the order
        // of the calls decides the order of the names expected below.
        auto add = [&](const char* num, bool comm, bool sensor, double T, double RH, int aT, int aRH,
                       int aAbsH) {
            auto s = machine(num, "c", "L");
            s->CommFailure = comm;
            s->HasSensor = sensor;
            s->Temperature = T;
            s->RH = RH;
            s->AlertT = aT;
            s->AlertRH = aRH;
            s->AlertAbsH = aAbsH;
            items.push_back(std::move(s));
        };
        add("n1", false, true, 28, 65, 0, 0, 0);
        add("hot", false, true, 36, 65, 1, 0, 1);
        add("dead", false, true, NaN, NaN, 0, 0, 0);
        // Has the same T alert as a reachable machine, so it is listed under AlertsT but must stay
        // out of Alarms.
        add("offline", true, true, 36, 65, 1, 0, 0);
        add("offline-dead", true, true, NaN, NaN, 0, 0, 0);
        // Without a sensor its NaN readings are no failure, so it appears in All alone.
        add("bare", false, false, NaN, NaN, 0, 0, 0);
        add("dry", false, true, 30, 50, 0, -1, 0);
        all.Assign(std::move(items));
        all.SetGroupLocation(QStringLiteral("L"));
        TClassStats s;
        all.GetClassStats(QStringLiteral("c"), s);
        QCOMPARE(s.Location, QStringLiteral("L"));
        QCOMPARE(s.All.Count, 7);
        QCOMPARE(s.CommFailures.Names, QStringLiteral("offline\r\noffline-dead"));
        QCOMPARE(s.SensorFailures.Names, QStringLiteral("dead\r\noffline-dead"));
        QCOMPARE(s.AlertsT.Names, QStringLiteral("hot\r\noffline"));
        QCOMPARE(s.AlertsRH.Names, QStringLiteral("dry"));
        QCOMPARE(s.AlertsAbsH.Names, QStringLiteral("hot"));
        // Alarms counts machines, not alert codes: hot has two codes but adds one, dry adds the
        // other, and offline is left out.
        QCOMPARE(s.Alarms.Count, 2);
        // Unlike the other name lists, each entry here carries the machine's alert text after a
        // space.
        QCOMPARE(s.Alarms.Names, QStringLiteral("hot 温度↑ 绝对湿度↑\r\ndry 相对湿度↓"));
    }
};

QTEST_MAIN(tst_machine_latest_status)
#include "tst_machine_latest_status.moc"
