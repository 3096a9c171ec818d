#include "views/fra_status.h"

#include "config/app_cfg.h"
#include "db/DM.h"
#include "plant/factory_layout.h"
#include "plant/humidity.h"
#include "plant/machine_latest_status.h"
#include "support/dialog_script.h"
#include "support/frame_host.h"
#include "support/gui_fixture.h"
#include "support/tcp_proxy.h"
#include "widgets/sys_tree_view.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>

#include <cmath>

class tst_fra_status : public QObject {
    Q_OBJECT
    GuiAppFixture F;
    FrameHost FHost;
    TfraStatus* FView = nullptr;

    template <typename W> W* child(const char* name) { return NamedChild<W>(FView, name); }
    QWidget* pb() { return child<QWidget>("pb"); }
    QAbstractScrollArea* scb() { return child<QAbstractScrollArea>("scb"); }
    QTreeWidget* tree() { return child<QTreeWidget>("tvLayouts"); }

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
    void initTestCase() { QVERIFY2(F.SetUp(QStringLiteral("merolan_t_fra_status")), qPrintable(F.Error)); }
    void cleanupTestCase() {
        FHost.Close();
        F.TearDown();
    }
    void init() {
        F.Boxes.clear();
        QVERIFY(FHost.Open(QSize(1400, 800)));
        FView = FHost.View<TfraStatus>("fraStatus");
        QVERIFY(FView->isVisible());
    }
    void cleanup() { FHost.Close(); }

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
        QCOMPARE(
            child<QLabel>("lbStatus")->text(),
            QStringLiteral(
                "贴片机：6 台\n  温湿度报警：2 台\n  传感器故障：1 台\n\nReflow：2 台\n  通信故障：1 台"));
        QVERIFY(QRegularExpression(QStringLiteral("^ \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d 刷新$"))
                    .match(child<QLabel>("lbRefreshTime")->text())
                    .hasMatch());
    }

    // Coming back to the status view from another view starts again at the first area.
    void switchingBackSelectsFirstArea() {
        select(5);
        NamedChild<QToolButton>(FHost.Window.get(), "sbtViewEnvRec")->click();
        QVERIFY(!FView->isVisible());
        QCOMPARE(NodeIDOf(tree()->currentItem()), 5); // hidden, not reset
        NamedChild<QToolButton>(FHost.Window.get(), "sbtViewStatus")->click();
        QVERIFY(FView->isVisible());
        QCOMPARE(NodeIDOf(tree()->currentItem()), 2);
        QCOMPARE(FView->Zoom(), 0.0);
    }

    void rootLeavesMapEmpty() {
        paintTwice();
        select(1);
        QVERIFY(!FView->Area());
        QCOMPARE(child<QLabel>("pnStatsTitle")->text(), QStringLiteral("机台统计"));
        QCOMPARE(child<QLabel>("lbStatus")->text(), QString());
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
        const TMStatus* before = AllMachinesStatus().FindByNum(QStringLiteral("A1-01")).get();
        DialogScript script;
        QString shown;
        script.On(QStringLiteral("dlgEnvThresholds"), [&](QWidget* dlg) {
            shown = TextOf(dlg, "lbMachineNum");
            Click(dlg, "btnClose");
        });
        QTest::mouseClick(pb(), Qt::LeftButton, {}, centreOf(QStringLiteral("A1-01")));
        QVERIFY(script.Done());
        QCOMPARE(shown, QStringLiteral("机台号：A1-01"));
        QCOMPARE(AllMachinesStatus().FindByNum(QStringLiteral("A1-01")).get(), before); // not reloaded
    }

    // Saved thresholds take effect on the map at once; the zoom stays.
    void clickMachineThenSave() {
        select(3);
        wheel(pb(), Qt::ControlModifier, 120);
        const QPoint at = centreOf(QStringLiteral("A1-01"));
        DialogScript script;
        script.On(QStringLiteral("dlgEnvThresholds"), [](QWidget* dlg) {
            SetText(dlg, "leTRangeMax", QStringLiteral("20"));
            Click(dlg, "btnSetCurMachine");
        });
        QTest::mouseClick(pb(), Qt::LeftButton, {}, at);
        QVERIFY(script.Done());
        QCOMPARE(FView->Zoom(), 1.25);
        QVERIFY(AllMachinesStatus().FindByNum(QStringLiteral("A1-01"))->IsAlarm());
        bool found = false;
        for (const auto& c : FView->Area()->FChildren)
            if (c->FTitle == QStringLiteral("A1-01")) {
                found = true;
                QCOMPARE(static_cast<TMachineArea*>(c.get())->FStatus,
                         AllMachinesStatus().FindByNum("A1-01"));
            }
        QVERIFY(found);
        F.Observer()->ExecuteDirect("update machines set j_attr='{}' where machine_num='A1-01'");
    }

    void refreshReadsDatabase() {
        select(3);
        wheel(pb(), Qt::ControlModifier, -120);
        F.Observer()->ExecuteDirect("update machines set comm_state=0 where machine_num='A1-05'");
        child<QToolButton>("sbtRefresh")->click();
        F.Observer()->ExecuteDirect("update machines set comm_state=2 where machine_num='A1-05'");
        QCOMPARE(FView->Zoom(), 0.75);
        pb()->grab();
        QVERIFY(!child<QLabel>("lbStatus")->text().contains(QStringLiteral("通信故障")));
        QVERIFY(F.Boxes.isEmpty());
    }

    // A refresh cut by a lost link that cannot be restored: the error is
    // shown, the previous statuses stay (alarms and statistics included, in
    // the next area opened too) and the refresh time stays the old one, so
    // the map reads as stale; the next refresh that works moves the time.
    void failedRefreshKeepsStatuses() {
        TcpProxy proxy(F.Server.Port);
        F.Server.WriteGlobalConfig(GetFamilyConfigDir(), F.Database, F.Server.Password, proxy.Port());
        delete GlobalConfig;
        GlobalConfig = new TGlobalConfig();
        QVERIFY(fmDM->ConnectAppDB(true));
        child<QToolButton>("sbtRefresh")->click(); // statuses read through the proxy
        select(3);
        const QString lineStats = child<QLabel>("lbStatus")->text();
        QVERIFY(!FView->Area()->FChildren.empty());
        const int machines = AllMachinesStatus().Count();
        QVERIFY(machines > 0);
        auto* time = child<QLabel>("lbRefreshTime");
        const QString oldTime = QStringLiteral(" 2000-01-01 00:00:00 刷新");
        time->setText(oldTime);
        F.Boxes.clear();

        proxy.SetRefuse(true);
        proxy.CutAll();
        child<QToolButton>("sbtRefresh")->click();
        QCOMPARE(F.Boxes.size(), 1);
        QCOMPARE(F.Boxes[0].Kind, MessageBox::Kind::Error);
        QCOMPARE(time->text(), oldTime);
        QCOMPARE(AllMachinesStatus().Count(), machines);
        QVERIFY(!FView->Area()->FChildren.empty());
        QCOMPARE(child<QLabel>("lbStatus")->text(), lineStats);
        paintTwice();

        // The link is back: the next area opened still has its alarms.
        proxy.SetRefuse(false);
        F.Boxes.clear();
        select(2);
        QVERIFY(F.Boxes.isEmpty());
        QCOMPARE(
            child<QLabel>("lbStatus")->text(),
            QStringLiteral(
                "贴片机：6 台\n  温湿度报警：2 台\n  传感器故障：1 台\n\nReflow：2 台\n  通信故障：1 台"));
        QCOMPARE(time->text(), oldTime);
        child<QToolButton>("sbtRefresh")->click();
        QVERIFY(F.Boxes.isEmpty());
        QVERIFY(time->text() != oldTime);

        // Back to the server itself for the cases that follow.
        F.Server.WriteGlobalConfig(GetFamilyConfigDir(), F.Database, F.Server.Password);
        delete GlobalConfig;
        GlobalConfig = new TGlobalConfig();
        QVERIFY(fmDM->ConnectAppDB(true));
    }
};

QTEST_MAIN(tst_fra_status)
#include "tst_fra_status.moc"
