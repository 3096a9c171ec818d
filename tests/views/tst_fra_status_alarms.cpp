#include "views/fra_status.h"

#include "config/app_cfg.h"
#include "config/module_consts.h"
#include "plant/alarm_log.h"
#include "plant/factory_layout.h"
#include "plant/op_desc.h"
#include "platform/desktop_notification.h"
#include "store/session_holder.h"
#include "support/dialog_script.h"
#include "support/frame_host.h"
#include "support/memory_fixture.h"
#include "support/view_window.h"
#include "views/alarm_list.h"
#include "widgets/area_map.h"
#include "widgets/sys_tree_view.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {

constexpr double Minute = 1.0 / 1440;

class RecordingSink : public Platform::TNotificationSink {
public:
    void Notify(const QString& title, const QString& body) override { Bodies.append(title + '|' + body); }
    QStringList Bodies;
};

} // namespace

// The answers a shift gives in the status view over the test plant held in
// memory, its op_log rows and readings in the memory alarm store, by a clock
// the test sets for both the PC and the server.
class tst_fra_status_alarms : public QObject {
    Q_OBJECT
    MemoryGuiFixture F;
    QTemporaryDir FHome;
    TSessionHolder FSessions{F.Employees};
    ViewWindow<TfraStatus> FWindow;
    TfraStatus* FView = nullptr;
    TDateTime FNow = 0;
    RecordingSink FSink;

    TModuleContext context() {
        TModuleContext c = F.Context();
        c.Session = &FSessions;
        return c;
    }
    template <typename W> W* child(const char* name) { return NamedChild<W>(FView, name); }
    QTreeWidget* alarms() { return child<QTreeWidget>("lvAlarms"); }
    QWidget* pb() { return child<QWidget>("pb"); }
    void select(int nodeID) {
        auto* tree = child<QTreeWidget>("tvLayouts");
        tree->setCurrentItem(FindNodeByID(tree, nodeID));
        QCoreApplication::processEvents();
        pb()->grab();
    }
    void refreshAt(double minutes) {
        FNow += minutes * Minute;
        child<QToolButton>("sbtRefresh")->click();
    }
    // "machine|kind|state" of each row, in the list's order.
    QStringList rows() {
        QStringList r;
        for (int i = 0; i < alarms()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* it = alarms()->topLevelItem(i);
            r.append(it->text(0) + '|' + it->text(1) + '|' + it->text(2));
        }
        return r;
    }
    QTreeWidgetItem* row(const QString& num, const QString& kind) {
        for (int i = 0; i < alarms()->topLevelItemCount(); ++i)
            if (alarms()->topLevelItem(i)->text(0) == num && alarms()->topLevelItem(i)->text(1) == kind)
                return alarms()->topLevelItem(i);
        return nullptr;
    }
    QString stateOf(const QString& num, const QString& kind) {
        const QTreeWidgetItem* r = row(num, kind);
        return r ? r->text(2) : QString();
    }
    void selectRow(const QString& num, const QString& kind) {
        alarms()->clearSelection();
        QTreeWidgetItem* r = row(num, kind);
        QVERIFY(r);
        r->setSelected(true);
    }
    // Answers the next answer dialog with the comment (and duration index).
    void answer(DialogScript& script, const QString& comment, int duration = -1, bool* cutShown = nullptr) {
        script.On(QStringLiteral("dlgAlarmAnswer"), [=](QWidget* dlg) {
            auto* box = dlg->findChild<QComboBox*>(QStringLiteral("cbComment"));
            box->setEditText(comment);
            if (duration >= 0)
                dlg->findChild<QComboBox*>(QStringLiteral("cbDuration"))->setCurrentIndex(duration);
            if (cutShown)
                *cutShown = dlg->findChild<QLabel*>(QStringLiteral("lbCut"))->isVisibleTo(dlg);
            Click(dlg, "btnOK");
        });
    }
    // Pixels of the colour in the ring just outside the machine's symbol.
    int ringPixels(const QString& num, const QColor& colour) {
        const QImage img = pb()->grab().toImage();
        for (const auto& c : FView->Area()->FChildren) {
            if (c->FTitle != num)
                continue;
            const QRect r = c->FScreenRect.Normalized().ToQRect();
            int n = 0;
            const QRect outer = r.adjusted(-5, -5, 5, 5);
            for (int y = outer.top(); y <= outer.bottom(); ++y)
                for (int x = outer.left(); x <= outer.right(); ++x)
                    if (!r.adjusted(1, 1, -1, -1).contains(x, y) && img.rect().contains(x, y) &&
                        QColor(img.pixel(x, y)) == colour)
                        ++n;
            return n;
        }
        return -1;
    }

private slots:
    void initTestCase() {
        // The settings go to a folder of the test's own.
        QVERIFY(FHome.isValid());
        qputenv("XDG_DATA_HOME", FHome.path().toUtf8());
        SetVendorName(VendorNameConst);
        SetApplicationName(ApplicationNameConst);
        F.SetUp();
        F.Layout.Thresholds = &F.Thresholds;
        F.Employees.LoadTestPlant();
    }
    void cleanupTestCase() { F.TearDown(); }
    void init() {
        F.Layout.LoadTestPlant();
        F.Thresholds.Machines = TMemoryLayoutStore::TestPlantThresholds();
        F.Alarms.Rows.clear();
        F.Alarms.Readings.clear();
        F.Alarms.Calls.clear();
        FNow = ToDateTime(QDateTime(QDate(2026, 12, 17), QTime(8, 0)));
        F.Alarms.Clock = [this] { return FNow; };
        F.LoadStatuses();
        F.Boxes.clear();
        FSink.Bodies.clear();
        QFile::remove(TfraStatus::SettingsFile());
        auto person = std::make_unique<TOrgEmployee>();
        QVERIFY(F.Employees.LoadByLoginID(*person, QStringLiteral("user1")));
        FSessions.Start(std::move(person));
        TModuleContext c = context();
        QVERIFY(FWindow.Open(c));
        FView = FWindow.View;
        FView->SetClock([this] { return FNow; });
        FView->SetNotificationSink(&FSink);
        select(3);
    }
    void cleanup() {
        FWindow.Close();
        FView = nullptr;
        FSessions.End(QString());
    }

    // 确认 of two selected alarms writes one row each with the comment; the
    // list shows them as acknowledged, with who and the comment in the
    // tooltip; the comment is offered again next time.
    void acknowledgeSelected() {
        QCOMPARE(stateOf("A1-02", "温湿度报警"), QStringLiteral("未确认"));
        QCOMPARE(stateOf("A1-03", "传感器故障"), QStringLiteral("未确认"));
        alarms()->clearSelection();
        row("A1-02", "温湿度报警")->setSelected(true);
        row("A1-03", "传感器故障")->setSelected(true);
        DialogScript script;
        answer(script, QStringLiteral("已通知\"设备科\""));
        child<QToolButton>("sbtAcknowledge")->click();
        QVERIFY(script.Done());
        QCOMPARE(F.Alarms.Rows.size(), size_t(2));
        QCOMPARE(F.Alarms.Rows[0].OpType, QStringLiteral("报警确认"));
        QCOMPARE(F.Alarms.Rows[0].Operator, FSessions.Current()->Employee->DisplayName());
        const TOpDescFields f = *ParseOpDesc(F.Alarms.Rows[0].OpDesc);
        QCOMPARE(OpDescValue(f, "machine"), QStringLiteral("A1-02"));
        QCOMPARE(OpDescValue(f, "kind"), QStringLiteral("温湿度报警"));
        QCOMPARE(OpDescValue(f, "comment"), QStringLiteral("已通知\"设备科\""));
        QCOMPARE(stateOf("A1-02", "温湿度报警"), QStringLiteral("已确认"));
        QCOMPARE(stateOf("A1-03", "传感器故障"), QStringLiteral("已确认"));
        QVERIFY(
            row("A1-02", "温湿度报警")->toolTip(0).contains(QStringLiteral("确认备注：已通知\"设备科\"")));
        QVERIFY(
            row("A1-02", "温湿度报警")->toolTip(0).contains(FSessions.Current()->Employee->DisplayName()));

        // Recent comments are offered.
        selectRow("A1-05", "通信故障");
        QStringList offered;
        DialogScript again;
        again.On(QStringLiteral("dlgAlarmAnswer"), [&offered](QWidget* dlg) {
            auto* box = dlg->findChild<QComboBox*>(QStringLiteral("cbComment"));
            for (int i = 0; i < box->count(); ++i)
                offered.append(box->itemText(i));
            Click(dlg, "btnCancel");
        });
        child<QToolButton>("sbtAcknowledge")->click();
        QVERIFY(again.Done());
        QCOMPARE(offered, QStringList{QStringLiteral("已通知\"设备科\"")});
        QCOMPARE(F.Alarms.Rows.size(), size_t(2)); // cancelled: nothing written
    }

    // A comment too long for op_desc is cut, and the dialog says so first.
    void longCommentIsCut() {
        selectRow("A1-02", "温湿度报警");
        DialogScript script;
        bool cutShown = false;
        answer(script, QString(300, QChar(0x957F)), -1, &cutShown);
        child<QToolButton>("sbtAcknowledge")->click();
        QVERIFY(script.Done());
        QVERIFY(cutShown);
        QCOMPARE(F.Alarms.Rows.back().OpDesc.size(), OpDescMaxChars);
    }

    // 屏蔽 8 h: the alarms are listed as 已屏蔽, the machine carries its mark
    // over its symbol, and a new alarm of it raises no notice; 解除屏蔽 ends it.
    void shelveAndUnshelve() {
        const QColor aqua = TAreaMapPainter::ShelvedMarkColour();
        QCOMPARE(ringPixels("A1-02", aqua), 0);
        selectRow("A1-02", "温湿度报警");
        DialogScript script;
        answer(script, QStringLiteral("检修"), 1); // 8 小时
        child<QToolButton>("sbtShelve")->click();
        QVERIFY(script.Done());
        QCOMPARE(F.Alarms.Rows.back().OpType, QStringLiteral("报警屏蔽"));
        QCOMPARE(F.Alarms.Rows.back().OpDesc, QStringLiteral("machine=A1-02 hours=8 reason=检修"));
        QCOMPARE(stateOf("A1-02", "温湿度报警"), QStringLiteral("已屏蔽"));
        QVERIFY(ringPixels("A1-02", aqua) > 0);

        FSink.Bodies.clear();
        F.Layout.Machine("A1-02")->CommFailure = true;
        refreshAt(1);
        QCOMPARE(stateOf("A1-02", "通信故障"), QStringLiteral("已屏蔽"));
        QVERIFY(FSink.Bodies.isEmpty());

        selectRow("A1-02", "通信故障");
        DialogScript end;
        answer(end, QString());
        child<QToolButton>("sbtUnshelve")->click();
        QVERIFY(end.Done());
        QCOMPARE(F.Alarms.Rows.back().OpType, QStringLiteral("报警屏蔽解除"));
        QCOMPARE(stateOf("A1-02", "通信故障"), QStringLiteral("未确认"));
        QCOMPARE(ringPixels("A1-02", aqua), 0);
        refreshAt(1);
        QCOMPARE(FSink.Bodies.size(), 1); // announced once the shelving ended
    }

    // A timed shelving ends by itself at its time, by the server's clock.
    void shelvingEndsAtItsTime() {
        selectRow("A1-05", "通信故障");
        DialogScript script;
        answer(script, QStringLiteral("换控制器"), 0); // 1 小时
        child<QToolButton>("sbtShelve")->click();
        QVERIFY(script.Done());
        refreshAt(59);
        QCOMPARE(stateOf("A1-05", "通信故障"), QStringLiteral("已屏蔽"));
        refreshAt(1);
        QCOMPARE(stateOf("A1-05", "通信故障"), QStringLiteral("未确认"));
        // Announced when the view opened: not again.
        QVERIFY(FSink.Bodies.isEmpty());
    }

    // 数据中断: a sensor whose latest reading is older than the setting gets
    // a line with its last reading, a notice and a mark on the map; 0 is off.
    void dataStopped() {
        const QColor yellow = TAreaMapPainter::DataStoppedMarkColour();
        F.Alarms.Readings["A1-01"] = {{FNow - 2 * Minute, 27.5, 64.0}, {FNow - Minute, 27.6, 64.0}};
        refreshAt(0);
        QVERIFY(!row("A1-01", "数据中断"));
        QCOMPARE(ringPixels("A1-01", yellow), 0);
        auto* setting = child<QSpinBox>("seDataStop");
        QCOMPARE(setting->value(), 30);
        FSink.Bodies.clear();
        refreshAt(31); // the readings stopped at 08:00 - 1 min
        QVERIFY(row("A1-01", "数据中断"));
        QCOMPARE(row("A1-01", "数据中断")->text(3), QStringLiteral("07:59"));
        QCOMPARE(stateOf("A1-01", "数据中断"), QStringLiteral("未确认"));
        QVERIFY(ringPixels("A1-01", yellow) > 0);
        QCOMPARE(FSink.Bodies.size(), 1);
        QVERIFY(FSink.Bodies[0].contains(QStringLiteral("A1-01：数据中断")));
        // The statistics texts stay as they were.
        QVERIFY(!child<QLabel>("lbStatus")->text().contains(QStringLiteral("中断")));

        setting->setValue(0);
        refreshAt(1);
        QVERIFY(!row("A1-01", "数据中断") || stateOf("A1-01", "数据中断") == QStringLiteral("已恢复"));
        QCOMPARE(ringPixels("A1-01", yellow), 0);
        QSettings settings(TfraStatus::SettingsFile(), QSettings::IniFormat);
        QCOMPARE(settings.value(QStringLiteral("login_user1/DataStopMinutes")).toInt(), 0);
    }

    // At start, the alarms nobody acknowledged are announced, once; one
    // another PC acknowledged before is not.
    void announcedOnceAtStart() {
        FWindow.Close();
        const TAlarm a103{"A1-03", "车间A.线1", TAlarmKind::SensorFailure};
        const TAlarmLogWrite ack = AcknowledgeRow(a103, QStringLiteral("夜班已看"));
        F.Alarms.Add(ack.OpType, ack.OpDesc, FNow - 60 * Minute);
        RecordingSink sink;
        TModuleContext c = context();
        c.Notifications = &sink;
        QVERIFY(FWindow.Open(c));
        FView = FWindow.View;
        FView->SetClock([this] { return FNow; });
        QCOMPARE(sink.Bodies.size(), 1);
        QVERIFY(sink.Bodies[0].contains(QStringLiteral("A1-02：温湿度报警")));
        QVERIFY(!sink.Bodies[0].contains(QStringLiteral("A1-03")));
        select(3);
        QCOMPARE(stateOf("A1-03", "传感器故障"), QStringLiteral("已确认"));
        refreshAt(1);
        refreshAt(1);
        QCOMPARE(sink.Bodies.size(), 1);
    }

    // 始见 is the first reading of the running excursion in the records.
    void sinceFromTheRecords() {
        // A1-02 is above 35 °C; the readings show it so since 07:40.
        F.Alarms.Readings["A1-02"] = {{FNow - 30 * Minute, 30.0, 65.0},
                                      {FNow - 20 * Minute, 36.0, 65.0},
                                      {FNow - 10 * Minute, 36.5, 65.0}};
        FWindow.Close();
        F.Alarms.Calls.clear();
        QVERIFY(FWindow.Open(context()));
        FView = FWindow.View;
        FView->SetClock([this] { return FNow; });
        select(3);
        QCOMPARE(row("A1-02", "温湿度报警")->text(3), QStringLiteral("07:40"));
        // Read once for the episode, not at every refresh.
        const int reads = int(F.Alarms.Calls.filter(QStringLiteral("ReadReadings")).size());
        refreshAt(1);
        refreshAt(1);
        QCOMPARE(int(F.Alarms.Calls.filter(QStringLiteral("ReadReadings")).size()), reads);
        QCOMPARE(row("A1-02", "温湿度报警")->text(3), QStringLiteral("07:40"));
    }
};

QTEST_MAIN(tst_fra_status_alarms)
#include "tst_fra_status_alarms.moc"
