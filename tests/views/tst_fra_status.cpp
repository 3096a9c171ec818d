#include "views/fra_status.h"

#include "config/app_cfg.h"
#include "config/module_consts.h"
#include "db/db_errors.h"
#include "plant/factory_layout.h"
#include "plant/humidity.h"
#include "plant/machine_latest_status.h"
#include "platform/desktop_notification.h"
#include "store/session_holder.h"
#include "support/dialog_script.h"
#include "support/frame_host.h"
#include "support/memory_fixture.h"
#include "support/view_window.h"
#include "views/dlg_thresholds_signature.h"
#include "widgets/sys_tree_view.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace {

const QString PlantAStats =
    QStringLiteral("贴片机：6 台\n  温湿度报警：2 台\n  传感器故障：1 台\n\nReflow：2 台\n  通信故障：1 台");

// Stands in for the desktop's notification service and keeps what it was given.
class RecordingSink : public Platform::TNotificationSink {
public:
    struct Notice {
        QString Title, Body;
    };
    void Notify(const QString& title, const QString& body) override { Notices.append({title, body}); }
    QList<Notice> Notices;
};

} // namespace

// The status view over the test plant held in memory (the plant of
// sql/test_fixture.sql, which tests/store/tst_layout_store reads from the
// server), in a window of its own the size of the module frame.
class tst_fra_status : public QObject {
    Q_OBJECT
    MemoryGuiFixture F;
    QTemporaryDir FHome;
    // Who is at the desk: each login keeps its own auto-refresh setting.
    TSessionHolder FSessions{F.Employees};
    // The thresholds dialog saves here without its signature prompt: these
    // tests are about the map (the prompt has tests of its own).
    std::unique_ptr<TGlobalConfig> FConfig;
    ViewWindow<TfraStatus> FWindow;
    TfraStatus* FView = nullptr;

    TModuleContext context() {
        TModuleContext c = F.Context();
        c.Session = &FSessions;
        c.Config = FConfig.get();
        return c;
    }
    // Made and made active as the module frame does it, then shown.
    void open() {
        QVERIFY(FWindow.Open(context()));
        FView = FWindow.View;
    }
    void close() {
        FWindow.Close();
        FView = nullptr;
    }
    void logIn(const QString& login) {
        auto person = std::make_unique<TOrgEmployee>();
        QVERIFY(F.Employees.LoadByLoginID(*person, login));
        FSessions.Start(std::move(person));
    }

    template <typename W> W* child(const char* name) { return NamedChild<W>(FView, name); }
    QWidget* pb() { return child<QWidget>("pb"); }
    QAbstractScrollArea* scb() { return child<QAbstractScrollArea>("scb"); }
    QTreeWidget* tree() { return child<QTreeWidget>("tvLayouts"); }
    QToolButton* autoButton() { return child<QToolButton>("sbtAutoRefresh"); }
    QSpinBox* interval() { return child<QSpinBox>("seAutoRefreshInterval"); }
    QTimer* autoTimer() { return FView->findChild<QTimer*>(QStringLiteral("tmAutoRefresh")); }
    QString statsText() { return child<QLabel>("lbStatus")->text(); }
    // The rows of the since-when list: machine, alarm, first seen.
    QStringList alarmRows() {
        QStringList rows;
        auto* list = child<QTreeWidget>("lvAlarms");
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* r = list->topLevelItem(i);
            rows.append(r->text(0) + QLatin1Char('|') + r->text(1) + QLatin1Char('|') + r->text(3));
        }
        return rows;
    }
    // The state column of the machine's alarm of that kind; empty when not listed.
    QString stateOf(const QString& num, const QString& kind) {
        auto* list = child<QTreeWidget>("lvAlarms");
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == num && list->topLevelItem(i)->text(1) == kind)
                return list->topLevelItem(i)->text(2);
        return QString();
    }
    // Lets the automatic refresh come due now and waits until it has run
    // (it schedules the next one a whole interval ahead again).
    void fireAutoRefresh() {
        QTimer* t = autoTimer();
        QVERIFY(t);
        const int ms = interval()->value() * 1000;
        t->start(0);
        QTRY_VERIFY(!autoTimer() || autoTimer()->interval() == ms);
    }
    void setCommFailure(const char* num, bool failure) {
        F.Layout.Machine(QString::fromUtf8(num))->CommFailure = failure;
    }

    // The map is fitted to the box once queued events have run, then drawn.
    void paintTwice() {
        QCoreApplication::processEvents();
        pb()->grab();
    }
    void select(int nodeID) {
        tree()->setCurrentItem(FindNodeByID(tree(), nodeID));
        paintTwice();
    }
    void wheel(QWidget* target, Qt::KeyboardModifiers mods, int delta, QPoint pos = QPoint(100, 100)) {
        QWheelEvent ev(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                       Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &ev);
    }
    QPoint centreOf(const QString& title) {
        for (const auto& c : FView->Area()->FChildren)
            if (c->FTitle == title) {
                const TScreenRect r = c->FScreenRect.Normalized();
                return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
            }
        qFatal("no child %s", qPrintable(title));
    }

private slots:
    void initTestCase() {
        // The auto-refresh settings go to a folder of the test's own.
        QVERIFY(FHome.isValid());
        qputenv("XDG_DATA_HOME", FHome.path().toUtf8());
        FConfig = std::make_unique<TGlobalConfig>(FHome.filePath(QStringLiteral("global.cfg")));
        FConfig->SetValue(ThresholdsSignatureKey, QStringLiteral("0"));
        SetVendorName(VendorNameConst);
        SetApplicationName(ApplicationNameConst);
        F.SetUp();
        F.Layout.Thresholds = &F.Thresholds;
        F.Employees.LoadTestPlant();
    }
    void cleanupTestCase() {
        close();
        FSessions.End(QString());
        F.TearDown();
    }
    void init() {
        F.Layout.LoadTestPlant();
        F.Layout.Reconnect();
        F.Layout.BeforeCall = nullptr;
        F.Thresholds.Machines = TMemoryLayoutStore::TestPlantThresholds();
        F.Alarms.Rows.clear();
        F.Alarms.Readings.clear();
        F.Alarms.Calls.clear();
        F.Alarms.Clock = &Now;
        F.LoadStatuses();
        F.Boxes.clear();
        QFile::remove(TfraStatus::SettingsFile());
        open();
    }
    void cleanup() {
        close();
        FSessions.End(QString());
    }

    // The first area under the layout root, fitted to the box and then drawn.
    void opensOnFirstArea() {
        QCOMPARE(NodeIDOf(tree()->currentItem()), 2);
        QCOMPARE(tree()->topLevelItem(0)->text(0), QStringLiteral("Veyra生产布局"));
        QVERIFY(tree()->topLevelItem(0)->isExpanded() && tree()->topLevelItem(0)->child(0)->isExpanded());
        tree()->setCurrentItem(FindNodeByID(tree(), 5));
        FView->Activated();
        QCOMPARE(NodeIDOf(tree()->currentItem()), 2);
        QCOMPARE(FView->Zoom(), 0.0);
        QTRY_COMPARE(FView->Zoom(), 1.0);
        QCOMPARE(pb()->geometry(), QRect(QPoint(0, 0), scb()->viewport()->size()));
        pb()->grab();
        QVERIFY(FView->Area()->FScale > 0);
        QCOMPARE(child<QLabel>("pnStatsTitle")->text(), QStringLiteral("车间A机台统计"));
        QCOMPARE(statsText(), PlantAStats);
        QVERIFY(QRegularExpression(QStringLiteral("^ \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d 刷新$"))
                    .match(child<QLabel>("lbRefreshTime")->text())
                    .hasMatch());
    }

    // Coming back to the status view from another view starts again at the first area.
    void switchingBackSelectsFirstArea() {
        select(5);
        FView->SetActiveState(0);
        QVERIFY(!FView->isVisible());
        QCOMPARE(NodeIDOf(tree()->currentItem()), 5); // hidden, not reset
        FView->SetActiveState(1);
        QVERIFY(FView->isVisible());
        QCOMPARE(NodeIDOf(tree()->currentItem()), 2);
        QCOMPARE(FView->Zoom(), 0.0);
    }

    void rootLeavesMapEmpty() {
        paintTwice();
        select(1);
        QVERIFY(!FView->Area());
        QCOMPARE(child<QLabel>("pnStatsTitle")->text(), QStringLiteral("机台统计"));
        QCOMPARE(statsText(), QString());
    }

    void zoomSteps_data() {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<double>("zoom");
        QTest::newRow("in x3") << "+++" << 1.953125;
        QTest::newRow("in x4") << "++++" << 2.44140625;
        QTest::newRow("in stops at 4") << "++++++++" << 4.0;
        QTest::newRow("out x1") << "-" << 0.75;
        QTest::newRow("out x4") << "----" << 0.31640625;
        QTest::newRow("out stops at 0.25") << "------" << 0.25;
        QTest::newRow("in then out") << "+-" << 0.9375;
    }
    void zoomSteps() {
        QFETCH(QString, steps);
        QFETCH(double, zoom);
        paintTwice();
        for (QChar c : steps)
            wheel(pb(), Qt::ControlModifier, c == QLatin1Char('+') ? 120 : -120);
        QCOMPARE(FView->Zoom(), zoom);
        const QSize client = scb()->viewport()->size();
        QCOMPARE(pb()->size(),
                 QSize(int(std::floor(client.width() * zoom)), int(std::floor(client.height() * zoom))));
        if (zoom < 1.0) {
            // Centred in the black box, nothing to scroll.
            QCOMPARE(pb()->pos(),
                     QPoint((client.width() - pb()->width()) / 2, (client.height() - pb()->height()) / 2));
            QCOMPARE(scb()->horizontalScrollBar()->maximum(), 0);
            QCOMPARE(scb()->verticalScrollBar()->maximum(), 0);
        } else {
            QCOMPARE(scb()->horizontalScrollBar()->maximum(), pb()->width() - pb()->width() / 4);
        }
    }

    void zoomKeepsPointUnderMouse() {
        paintTwice();
        const QPoint s0(300, 200);
        const QPoint p0 = pb()->mapFrom(scb()->viewport(), s0);
        wheel(scb()->viewport(), Qt::ControlModifier, 120, s0);
        const QPoint p1 = pb()->mapFrom(scb()->viewport(), s0);
        QVERIFY2(std::abs(p1.x() - int(p0.x() * 1.25)) <= 1 && std::abs(p1.y() - int(p0.y() * 1.25)) <= 1,
                 qPrintable(QStringLiteral("%1,%2").arg(p1.x()).arg(p1.y())));
    }

    void wheelWithoutCtrlScrolls_data() {
        QTest::addColumn<int>("modifiers");
        QTest::newRow("no key") << int(Qt::NoModifier);
        QTest::newRow("shift") << int(Qt::ShiftModifier);
        QTest::newRow("ctrl+shift") << int(Qt::ControlModifier | Qt::ShiftModifier);
    }
    void wheelWithoutCtrlScrolls() {
        QFETCH(int, modifiers);
        paintTwice();
        wheel(pb(), Qt::ControlModifier, 120);
        wheel(pb(), Qt::ControlModifier, 120);
        const double zoom = FView->Zoom();
        const int h = scb()->horizontalScrollBar()->value(), v = scb()->verticalScrollBar()->value();
        const QPoint pos = pb()->pos();
        wheel(scb()->viewport(), Qt::KeyboardModifiers(modifiers), -120);
        QCOMPARE(FView->Zoom(), zoom);
        QVERIFY(scb()->horizontalScrollBar()->value() != h || scb()->verticalScrollBar()->value() != v);
        QVERIFY(pb()->pos() != pos);
    }

    void tooltips_data() {
        QTest::addColumn<int>("node");
        QTest::addColumn<QString>("machine");
        QTest::addColumn<QString>("hint");
        QTest::newRow("RH missing")
            << 4 << "A10-02"
            << "机台号：A10-02\r\n温度：27.0℃\r\n相对湿度：(无)%\r\n绝对湿度：(无)g/m³";
        QTest::newRow("too hot")
            << 3 << "A1-02"
            << QStringLiteral("机台号：A1-02\r\n温度：36.0℃\r\n相对湿度：62.0%\r\n绝对湿度：%1g/m³\r\n"
                              "报警：温度过高")
                   .arg(RHToAbsH(36, 62), 4, 'f', 1);
        QTest::newRow("two words")
            << 5 << "B-03"
            << QStringLiteral("机台号：B-03\r\n温度：24.0℃\r\n相对湿度：72.0%\r\n绝对湿度：%1g/m³\r\n"
                              "报警：温度过低 相对湿度过高")
                   .arg(RHToAbsH(24, 72), 4, 'f', 1);
        QTest::newRow("comm failure") << 3 << "A1-05"
                                      << "机台号：A1-05\r\n报警：通信故障";
        QTest::newRow("no sensor") << 3 << "A1-04"
                                   << "机台号：A1-04\r\n通信正常\r\n未装温湿度传感器";
        QTest::newRow("sensor failure") << 3 << "A1-03"
                                        << "机台号：A1-03\r\n报警：传感器故障";
        QTest::newRow("sub-area: none") << 2 << "线1"
                                        << "";
    }
    void tooltips() {
        QFETCH(int, node);
        QFETCH(QString, machine);
        QFETCH(QString, hint);
        select(node);
        QCOMPARE(FView->pbShowHint(centreOf(machine)), hint);
        QCOMPARE(FView->pbShowHint(QPoint(1, 1)), QString());
    }

    void clickSubAreaShowsIt() {
        paintTwice();
        QTest::mouseClick(pb(), Qt::LeftButton, {}, centreOf(QStringLiteral("线10")));
        QCOMPARE(NodeIDOf(tree()->currentItem()), 4);
        QCOMPARE(FView->Area()->FTitle, QStringLiteral("线10"));
        QCOMPARE(FView->Zoom(), 0.0);
    }

    void clickMachineThenClose() {
        select(3);
        const TMStatus* before = F.Statuses.FindByNum(QStringLiteral("A1-01")).get();
        DialogScript script;
        QString shown;
        script.On(QStringLiteral("dlgEnvThresholds"), [&](QWidget* dlg) {
            shown = TextOf(dlg, "lbMachineNum");
            Click(dlg, "btnClose");
        });
        QTest::mouseClick(pb(), Qt::LeftButton, {}, centreOf(QStringLiteral("A1-01")));
        QVERIFY(script.Done());
        QCOMPARE(shown, QStringLiteral("机台号：A1-01"));
        QCOMPARE(F.Statuses.FindByNum(QStringLiteral("A1-01")).get(), before); // not reloaded
        QCOMPARE(F.Thresholds.Saves, 0);
    }

    // Saved thresholds take effect on the map at once; the zoom stays.
    void clickMachineThenSave() {
        select(3);
        wheel(pb(), Qt::ControlModifier, 120);
        const QPoint at = centreOf(QStringLiteral("A1-01"));
        DialogScript script;
        script.On(QStringLiteral("dlgEnvThresholds"), [](QWidget* dlg) {
            SetText(dlg, "leTRangeMin", QStringLiteral("15"));
            SetText(dlg, "leTRangeMax", QStringLiteral("20"));
            Click(dlg, "btnSetCurMachine");
        });
        QTest::mouseClick(pb(), Qt::LeftButton, {}, at);
        QVERIFY(script.Done());
        QCOMPARE(F.Thresholds.Machines.at(QStringLiteral("A1-01")).Limits.TempMax, 20.0);
        QCOMPARE(FView->Zoom(), 1.25);
        QVERIFY(F.Statuses.FindByNum(QStringLiteral("A1-01"))->IsAlarm());
        bool found = false;
        for (const auto& c : FView->Area()->FChildren)
            if (c->FTitle == QStringLiteral("A1-01")) {
                found = true;
                QCOMPARE(static_cast<TMachineArea*>(c.get())->FStatus, F.Statuses.FindByNum("A1-01"));
            }
        QVERIFY(found);
        QCOMPARE(alarmRows().filter(QStringLiteral("A1-01|温湿度报警|")).size(), 1);
    }

    void refreshReadsStatuses() {
        select(3);
        wheel(pb(), Qt::ControlModifier, -120);
        setCommFailure("A1-05", false);
        child<QToolButton>("sbtRefresh")->click();
        setCommFailure("A1-05", true);
        QCOMPARE(FView->Zoom(), 0.75);
        pb()->grab();
        QVERIFY(!statsText().contains(QStringLiteral("通信故障")));
        QVERIFY(F.Boxes.isEmpty());
    }

    // An area that cannot be read: one error box, and neither a map nor
    // statistics of it.
    void failedAreaShowsNothing() {
        select(3);
        F.Layout.Disconnect();
        tree()->setCurrentItem(FindNodeByID(tree(), 5));
        QCOMPARE(F.Boxes.size(), 1);
        QCOMPARE(F.Boxes[0].Kind, MessageBox::Kind::Error);
        QVERIFY(F.Boxes[0].Text.startsWith(ConnectionLostText()));
        QVERIFY(!FView->Area());
        QCOMPARE(child<QLabel>("pnStatsTitle")->text(), QStringLiteral("机台统计"));
        QCOMPARE(statsText(), QString());
        QVERIFY(alarmRows().isEmpty());
        paintTwice();
        QCOMPARE(F.Boxes.size(), 1);

        F.Layout.Reconnect();
        tree()->setCurrentItem(FindNodeByID(tree(), 3));
        QCOMPARE(FView->Area()->FTitle, QStringLiteral("线1"));
        QCOMPARE(F.Boxes.size(), 1);
    }

    // A refresh that fails on a lost link: the error is shown, the previous
    // statuses stay (alarms and statistics included, in the next area
    // opened too) and the refresh time stays the old one, so the map reads
    // as stale; the next refresh that works moves the time.
    void failedRefreshKeepsStatuses() {
        select(3);
        const QString lineStats = statsText();
        QVERIFY(!FView->Area()->FChildren.empty());
        const QStringList alarms = alarmRows();
        QVERIFY(!alarms.isEmpty());
        const int machines = F.Statuses.Count();
        QVERIFY(machines > 0);
        auto* time = child<QLabel>("lbRefreshTime");
        const QString oldTime = QStringLiteral(" 2000-01-01 00:00:00 刷新");
        time->setText(oldTime);
        // What the failed refresh would have read.
        setCommFailure("A1-05", false);
        F.Layout.Machines.pop_back();

        F.Layout.Disconnect();
        child<QToolButton>("sbtRefresh")->click();
        QCOMPARE(F.Boxes.size(), 1);
        QCOMPARE(F.Boxes[0].Kind, MessageBox::Kind::Error);
        QCOMPARE(F.Boxes[0].Text, TMemoryLayoutStore::LostConnectionError().Message());
        QCOMPARE(time->text(), oldTime);
        QCOMPARE(F.Statuses.Count(), machines);
        QVERIFY(!FView->Area()->FChildren.empty());
        QCOMPARE(statsText(), lineStats);
        QCOMPARE(alarmRows(), alarms);
        paintTwice();

        // The link is back: the next area opened still has the old statuses.
        F.Layout.Reconnect();
        F.Boxes.clear();
        select(2);
        QVERIFY(F.Boxes.isEmpty());
        QCOMPARE(statsText(), PlantAStats);
        QCOMPARE(time->text(), oldTime);
        child<QToolButton>("sbtRefresh")->click();
        QVERIFY(F.Boxes.isEmpty());
        QVERIFY(time->text() != oldTime);
        QCOMPARE(F.Statuses.Count(), machines - 1);
        QVERIFY(!statsText().contains(QStringLiteral("通信故障")));
    }

    // Off until switched on: no timer at all, the default interval, and the
    // shortest interval 10 s.
    void autoRefreshStartsOff() {
        QVERIFY(autoButton()->isCheckable());
        QVERIFY(!autoButton()->isChecked());
        QCOMPARE(autoButton()->text(), QStringLiteral("自动刷新"));
        QCOMPARE(interval()->value(), 60);
        QCOMPARE(interval()->minimum(), 10);
        QVERIFY(!autoTimer());
        QVERIFY(FView->findChildren<QTimer*>().isEmpty());
        autoButton()->click();
        QVERIFY(autoTimer() && autoTimer()->isActive());
        QCOMPARE(autoTimer()->interval(), 60000);
        autoButton()->click();
        QVERIFY(!autoTimer());
    }

    // Remembered per person on this computer: each login id gets back its
    // own setting; a view that is not shown has no timer running.
    void autoRefreshRememberedPerLogin() {
        const auto openAs = [this](const QString& login) {
            close();
            FSessions.End(QString());
            logIn(login);
            open();
        };
        openAs(QStringLiteral("user1"));
        autoButton()->click();
        interval()->setValue(25);
        QCOMPARE(autoTimer()->interval(), 25000);

        openAs(QStringLiteral("user2"));
        QVERIFY(!autoButton()->isChecked());
        QCOMPARE(interval()->value(), 60);
        QVERIFY(!autoTimer());

        openAs(QStringLiteral("user1"));
        QVERIFY(autoButton()->isChecked());
        QCOMPARE(interval()->value(), 25);
        QVERIFY(autoTimer() && autoTimer()->isActive());
        QCOMPARE(autoTimer()->interval(), 25000);
        // Another view in front: no refresh while this one is hidden.
        FView->SetActiveState(0);
        QVERIFY(!autoTimer());
        FView->SetActiveState(1);
        QVERIFY(autoTimer() && autoTimer()->isActive());

        QSettings stored(TfraStatus::SettingsFile(), QSettings::IniFormat);
        QCOMPARE(stored.value("login_user1/AutoRefresh").toBool(), true);
        QCOMPARE(stored.value("login_user1/AutoRefreshSeconds").toInt(), 25);
    }

    // The automatic refresh is the refresh button: the same reads of the
    // store, in the same order, and the refresh time moves the same way.
    void autoRefreshMakesTheButtonsReads() {
        select(3);
        autoButton()->click();
        F.Layout.Calls.clear();
        child<QToolButton>("sbtRefresh")->click();
        const QStringList byButton = F.Layout.Calls;
        child<QLabel>("lbRefreshTime")->setText(QStringLiteral("old"));
        F.Layout.Calls.clear();
        fireAutoRefresh();
        const QStringList byTimer = F.Layout.Calls;
        QCOMPARE(byButton, (QStringList{"ReloadArea(3)", "ReadLatestStatuses()", "LoadArea(3)"}));
        QCOMPARE(byTimer, byButton);
        QVERIFY(child<QLabel>("lbRefreshTime")->text() != QStringLiteral("old"));
        QVERIFY(F.Boxes.isEmpty());
        QVERIFY(autoButton()->isChecked());
    }

    // A machine that falls into an alarm between two refreshes raises one
    // notice naming it with its area; it is not repeated while the alarm
    // lasts, the list shows since when it is seen, and an alarm that ended
    // and comes back is news again. The alarms there at the start were
    // announced when the view opened, before this sink.
    void newAlarmNotifiedOnce() {
        RecordingSink sink;
        FView->SetNotificationSink(&sink);
        select(3);
        autoButton()->click();
        child<QToolButton>("sbtRefresh")->click();
        QCOMPARE(sink.Notices.size(), 0);
        const QStringList before = alarmRows();
        QVERIFY(!before.isEmpty());

        setCommFailure("A1-01", true);
        fireAutoRefresh();
        QCOMPARE(sink.Notices.size(), 1);
        QCOMPARE(sink.Notices[0].Title, QStringLiteral("新报警：1 台机台"));
        QCOMPARE(sink.Notices[0].Body, QStringLiteral("车间A.线1 A1-01：通信故障"));
        QStringList rows = alarmRows();
        QCOMPARE(rows.size(), before.size() + 1);
        const QString a101 = rows.filter(QStringLiteral("A1-01|通信故障|")).value(0);
        // Nothing records when a controller's link went: the first refresh
        // that saw it, marked as no start.
        QVERIFY(
            QRegularExpression(QStringLiteral("^A1-01\\|通信故障\\|≤\\d\\d:\\d\\d$")).match(a101).hasMatch());

        child<QToolButton>("sbtRefresh")->click();
        fireAutoRefresh();
        QCOMPARE(sink.Notices.size(), 1);
        QCOMPARE(alarmRows(), rows); // the first-seen times stay

        setCommFailure("A1-01", false);
        child<QToolButton>("sbtRefresh")->click();
        // Back to normal, but nobody acknowledged it: listed until someone does.
        QStringList after = alarmRows();
        after.sort();
        rows.sort();
        QCOMPARE(after, rows);
        QCOMPARE(stateOf(QStringLiteral("A1-01"), QStringLiteral("通信故障")), QStringLiteral("已恢复"));
        setCommFailure("A1-01", true);
        child<QToolButton>("sbtRefresh")->click();
        QCOMPARE(sink.Notices.size(), 2);
        QVERIFY(F.Boxes.isEmpty());
    }

    // "超限持续 N 分钟后提醒", timed by a clock the test sets: an alarm that
    // returns to normal within N minutes raises no notice; one that stays
    // raises one, once, when the refreshes have covered N minutes, and the
    // list "提醒记录" keeps it. The delay is kept with the login's settings.
    void delayedNotices() {
        RecordingSink sink;
        FView->SetNotificationSink(&sink);
        TDateTime t = ToDateTime(QDateTime(QDate(2026, 12, 17), QTime(8, 0)));
        FView->SetClock([&t] { return t; });
        F.Alarms.Clock = [&t] { return t; };
        constexpr double Minute = 1.0 / 1440;
        auto* delay = child<QSpinBox>("seNoticeDelay");
        QCOMPARE(delay->value(), 0);
        QCOMPARE(delay->accessibleName(), QStringLiteral("超限持续 N 分钟后提醒"));
        delay->setValue(5);
        select(3);
        auto refreshAt = [&](double minutes) {
            t += minutes * Minute;
            child<QToolButton>("sbtRefresh")->click();
        };
        auto* notices = child<QTreeWidget>("lvNotices");
        QCOMPARE(notices->accessibleName(), QStringLiteral("提醒记录"));
        // The alarms there when the view opened were announced then.
        const int atStart = notices->topLevelItemCount();
        const size_t noticesAtStart = FView->Notices().size();

        // A spike of four minutes: nothing.
        setCommFailure("A1-01", true);
        refreshAt(1);
        refreshAt(3);
        setCommFailure("A1-01", false);
        refreshAt(1);
        QCOMPARE(sink.Notices.size(), 0);
        QCOMPARE(notices->topLevelItemCount(), atStart);

        // Lasting: announced at the refresh five minutes after it was first seen.
        setCommFailure("A1-01", true);
        refreshAt(1); // 08:06, first seen
        refreshAt(4);
        QCOMPARE(sink.Notices.size(), 0);
        refreshAt(1); // 08:11
        QCOMPARE(sink.Notices.size(), 1);
        QCOMPARE(sink.Notices[0].Body, QStringLiteral("车间A.线1 A1-01：通信故障"));
        refreshAt(10);
        QCOMPARE(sink.Notices.size(), 1);
        QCOMPARE(notices->topLevelItemCount(), atStart + 1);
        QVERIFY(notices->isVisible());
        const QTreeWidgetItem* row = notices->topLevelItem(atStart);
        QCOMPARE(
            (QStringList{row->text(0), row->text(1), row->text(2)}),
            (QStringList{QStringLiteral("08:11:00"), QStringLiteral("A1-01"), QStringLiteral("通信故障")}));
        QCOMPARE(FView->Notices().size(), noticesAtStart + 1);

        QSettings settings(TfraStatus::SettingsFile(), QSettings::IniFormat);
        QCOMPARE(settings.value(QStringLiteral("login_/NoticeDelayMinutes")).toInt(), 5);
        QVERIFY(F.Boxes.isEmpty());
    }

    // A failed automatic refresh shows one error box and pauses: the button
    // is up, no timer is left, so no second box follows; the stored setting
    // is still on, and switching on again resumes.
    void failedAutoRefreshPauses() {
        select(3);
        autoButton()->click();
        const QString time = child<QLabel>("lbRefreshTime")->text();
        F.Boxes.clear();

        F.Layout.Disconnect(1); // the refresh's first call; the link is back after it
        fireAutoRefresh();
        QCOMPARE(F.Boxes.size(), 1);
        QCOMPARE(F.Boxes[0].Kind, MessageBox::Kind::Error);
        QVERIFY(!autoButton()->isChecked());
        QVERIFY(!autoTimer());
        QCOMPARE(child<QLabel>("lbRefreshTime")->text(), time);
        QCoreApplication::processEvents();
        QCOMPARE(F.Boxes.size(), 1);
        QSettings stored(TfraStatus::SettingsFile(), QSettings::IniFormat);
        QCOMPARE(stored.value("login_/AutoRefresh").toBool(), true);

        autoButton()->click();
        QVERIFY(autoTimer() && autoTimer()->isActive());
        child<QLabel>("lbRefreshTime")->setText(QStringLiteral("old"));
        fireAutoRefresh();
        QCOMPARE(F.Boxes.size(), 1);
        QVERIFY(child<QLabel>("lbRefreshTime")->text() != QStringLiteral("old"));
        QVERIFY(autoButton()->isChecked() && autoTimer()->isActive());
    }
};

QTEST_MAIN(tst_fra_status)
#include "tst_fra_status.moc"
