/*
 * Checks the way from machine statuses to alarm notices: which alarms a status has, which of them
 * a watch reports after a refresh, and how the notice for them reads. In the refresh cases load()
 * turns a step such as "A:t B:n" into a status list, Update() compares it with what the watch
 * remembers, and describe() turns the result into one line of text. The watch carries its state
 * from step to step, so a row's steps only make sense in order, and each row starts with a new
 * watch.
 */
#include "plant/alarm_watch.h"
#include "plant/machine_latest_status.h"

#include <QTest>

#include <limits>
#include <memory>
#include <vector>

namespace {

// A status from a short code: n normal, t temperature alarm, s sensor
// failure, c communication failure, x both failures, - no sensor.
std::unique_ptr<TMStatus> status(const QString& num, char code, const QString& location = QStringLiteral("车间A.线1")) {
    auto s = std::make_unique<TMStatus>();
    s->MachineNum = num;
    s->MachineLocation = location;
    s->HasSensor = code != '-';
    s->Temperature = 25;
    s->RH = 50;
    s->CommFailure = code == 'c' || code == 'x';
    // A sensor failure has no flag here: it is shown by readings that are NaN, which is why x can
    // combine it with CommFailure.
    if (code == 's' || code == 'x')
        s->Temperature = s->RH = std::numeric_limits<double>::quiet_NaN();
    // The reading stays at 25, so the alarm comes from AlertT alone.
    if (code == 't')
        s->AlertT = 1;
    return s;
}

// The statuses "A:t B:n" as a loaded list.
void load(TAllMachinesStatus& all, const QString& codes) {
    std::vector<std::unique_ptr<TMStatus>> list;
    // An empty step gives a list without machines. Every item needs a code after its colon,
    // because at(0) requires a character there.
    for (const QString& item : codes.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        list.push_back(status(item.section(QLatin1Char(':'), 0, 0), item.section(QLatin1Char(':'), 1).at(0).toLatin1()));
    all.Assign(std::move(list));
}

// Keeps the order of the alarms, so the expected texts fix that order too; no alarms give an empty
// text.
QString describe(const std::vector<TAlarm>& alarms) {
    QStringList out;
    for (const TAlarm& a : alarms)
        out.append(a.MachineNum + QLatin1Char(' ') + AlarmKindText(a.Kind) + QLatin1Char('@') +
                   QString::number(a.Since));
    return out.join(QStringLiteral(", "));
}

} // namespace

class tst_alarm_watch : public QObject {
    Q_OBJECT
private slots:
    void kindsOfAStatus_data() {
        QTest::addColumn<QChar>("code");
        QTest::addColumn<QString>("kinds");
        QTest::newRow("normal") << QChar('n') << "";
        QTest::newRow("temperature") << QChar('t') << "温湿度报警";
        QTest::newRow("sensor") << QChar('s') << "传感器故障";
        QTest::newRow("comm") << QChar('c') << "通信故障";
        QTest::newRow("comm and sensor") << QChar('x') << "传感器故障 通信故障";
        QTest::newRow("no sensor") << QChar('-') << "";
    }
    void kindsOfAStatus() {
        QFETCH(QChar, code);
        QFETCH(QString, kinds);
        QStringList texts;
        for (TAlarmKind k : AlarmsOf(*status(QStringLiteral("M"), code.toLatin1())))
            texts.append(AlarmKindText(k));
        QCOMPARE(texts.join(QLatin1Char(' ')), kinds);
    }

    // Each step is the statuses of one refresh at time 1, 2, 3, … and the
    // alarms that refresh reports as new; the last column lists the alarms
    // that last, with their first-seen time.
    void refreshes_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("fresh");
        QTest::addColumn<QString>("lasting");
        QTest::newRow("first refresh only takes note")
            << QStringList{"A:t B:c"} << QStringList{""} << "A 温湿度报警@1, B 通信故障@1";
        QTest::newRow("new once, then lasting")
            << QStringList{"A:n", "A:t", "A:t"} << QStringList{"", "A 温湿度报警@2", ""} << "A 温湿度报警@2";
        // The second spell is a new alarm: its time is 3, not the 1 of the first.
        QTest::newRow("ends and comes back")
            << QStringList{"A:c", "A:n", "A:c"} << QStringList{"", "", "A 通信故障@3"} << "A 通信故障@3";
        // An alarm is told apart by machine and kind: the sensor failure keeps time 1 while the
        // communication failure starts at 2.
        QTest::newRow("another kind is news")
            << QStringList{"A:s", "A:x"} << QStringList{"", "A 通信故障@2"} << "A 传感器故障@1, A 通信故障@2";
        // The empty first step uses up the refresh that reports nothing, so the doubled machine
        // can show up as news.
        QTest::newRow("a number listed twice is one machine")
            << QStringList{"", "A:c A:c"} << QStringList{"", "A 通信故障@2"} << "A 通信故障@2";
    }
    void refreshes() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, fresh);
        QFETCH(QString, lasting);
        TAllMachinesStatus all;
        TAlarmWatch watch;
        QVERIFY(!watch.Started());
        for (int i = 0; i < steps.size(); ++i) {
            load(all, steps[i]);
            QCOMPARE(describe(watch.Update(all, i + 1)), fresh[i]);
        }
        QVERIFY(watch.Started());
        QCOMPARE(describe(watch.Alarms()), lasting);
    }

    // With a delay of two time units: refreshes at 1, 2, 3, … An alarm is
    // announced once it has been seen through refreshes covering the delay;
    // one that ends sooner never is; what the first refresh saw never is.
    void delayedNotices_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("due");
        // First seen at 2: at 3 only one unit has passed, at 4 the two are reached, and at 5 it is
        // not repeated.
        QTest::newRow("lasts the delay: announced once, with its first-seen time")
            << QStringList{"A:n", "A:t", "A:t", "A:t", "A:t"}
            << QStringList{"", "", "", "A 温湿度报警@2", ""};
        QTest::newRow("back to normal within the delay: none")
            << QStringList{"A:n", "A:t", "A:t", "A:n", "A:n"} << QStringList{"", "", "", "", ""};
        // Counted from the first spike at 2, the delay would be over at 4; the normal refresh at 3
        // has to discard that time.
        QTest::newRow("a short spike twice: none, each spike counts anew")
            << QStringList{"A:n", "A:c", "A:n", "A:c", "A:n"} << QStringList{"", "", "", "", ""};
        QTest::newRow("there at the first refresh: never")
            << QStringList{"A:t", "A:t", "A:t", "A:t"} << QStringList{"", "", "", ""};
        QTest::newRow("two machines, each on its own time")
            << QStringList{"", "A:c", "A:c B:s", "A:c B:s", "A:c B:s"}
            << QStringList{"", "", "", "A 通信故障@2", "B 传感器故障@3"};
    }
    void delayedNotices() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, due);
        TAllMachinesStatus all;
        TAlarmWatch watch;
        // The delay is in the units of the time given to Update(), here one per refresh.
        watch.SetNoticeDelay(2);
        for (int i = 0; i < steps.size(); ++i) {
            load(all, steps[i]);
            QCOMPARE(describe(watch.Update(all, i + 1)), due[i]);
        }
    }

    void notice_data() {
        QTest::addColumn<int>("alarms");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("last");
        QTest::newRow("one") << 1 << "新报警：1 台机台" << 1 << "车间A.线1 M0：通信故障";
        // The 10 and M9 are written out, so this row holds only while AlarmNoticeMaxLines is 10; a
        // notice that is just full has no closing line.
        QTest::newRow("all shown") << AlarmNoticeMaxLines << "新报警：10 台机台" << 10 << "车间A.线1 M9：通信故障";
        // Ten alarms are listed and one line sums up the rest: 25 - 10 = 15, which makes 11 lines.
        QTest::newRow("more than fit") << 25 << "新报警：25 台机台" << 11 << "……另有 15 项";
    }
    void notice() {
        QFETCH(int, alarms);
        QFETCH(QString, title);
        QFETCH(int, lines);
        QFETCH(QString, last);
        std::vector<TAlarm> list;
        // Every alarm gets its own machine number, so machines and alarms count the same here.
        for (int i = 0; i < alarms; ++i)
            list.push_back({QStringLiteral("M%1").arg(i), QStringLiteral("车间A.线1"), TAlarmKind::CommFailure, 1});
        const TAlarmNotice n = NewAlarmsNotice(list);
        QCOMPARE(n.Title, title);
        const QStringList bodyLines = n.Body.split(QLatin1Char('\n'));
        QCOMPARE(bodyLines.size(), lines);
        QCOMPARE(bodyLines.last(), last);
    }

    // Two kinds of one machine are two alarms but one machine.
    void noticeCountsMachines() {
        const TAlarmNotice n = NewAlarmsNotice({{"A", "车间B", TAlarmKind::SensorFailure, 1},
                                                {"A", "车间B", TAlarmKind::CommFailure, 1}});
        QCOMPARE(n.Title, QStringLiteral("新报警：1 台机台"));
        QCOMPARE(n.Body, QStringLiteral("车间B A：传感器故障\n车间B A：通信故障"));
    }
};

QTEST_GUILESS_MAIN(tst_alarm_watch)
#include "tst_alarm_watch.moc"
