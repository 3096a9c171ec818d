#include "views/dlg_env_thresholds.h"

#include "db/DM.h"
#include "db/trans_query.h"
#include "plant/factory_layout.h"
#include "plant/humidity.h"
#include "plant/machine_latest_status.h"
#include "config/app_cfg.h"
#include "support/gui_fixture.h"
#include "support/status_machine.h"
#include "support/tcp_proxy.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <cmath>

namespace {
const QString TestMachine = QStringLiteral("T-NUM");
}

class tst_dlg_env_thresholds : public QObject {
    Q_OBJECT
    GuiAppFixture F;
    std::unique_ptr<TMachineArea> FMachine;

    void setAttr(const QString& num, const QString& json) {
        TSQLQueryEx q(&F.Obs());
        q.SetSQL(QStringLiteral("update machines set j_attr=:j where machine_num=:n"));
        if (json.isNull())
            q.ParamByName(QStringLiteral("j")).Clear();
        else
            q.ParamByName(QStringLiteral("j")).SetAsString(json);
        q.ParamByName(QStringLiteral("n")).SetAsString(num);
        q.Execute();
        q.Free();
    }
    TMachineArea* machine(const QString& num) {
        FMachine = StatusMachine(*F.Statuses, num);
        return FMachine.get();
    }
    template <typename W> W* child(QWidget& dlg, const char* name) {
        auto* w = dlg.findChild<W*>(QLatin1String(name));
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }
    double stored(const QString& num, const char* path) {
        return F
            .Scalar(QStringLiteral("select json_value(j_attr, '%1') from machines where machine_num='%2'")
                        .arg(QLatin1String(path), num))
            .toDouble();
    }

private slots:
    void initTestCase() { QVERIFY2(F.SetUp(QStringLiteral("merolan_t_thresholds")), qPrintable(F.Error)); }
    void cleanupTestCase() { F.TearDown(); }
    void init() {
        F.Reset();
        F.Obs().ExecuteDirect(
            "insert into machines(machine_num, machine_class, machine_location, t_sensor, j_attr) values "
            "('T-NUM', 'c', 'x', 1, '{\"owner\": \"工程部\", \"range\": {\"T\": {\"min\": \"abc\", \"max\": "
            "\"\"}, "
            "\"RH\": {\"min\": null, \"max\": \"65.5\"}, \"absH\": {\"min\": 12.3, \"max\": [1]}}}')");
        F.Statuses->Load();
    }

    void loadThresholds_data() {
        QTest::addColumn<QString>("num");
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QString>("absH");
        const QStringList defaults{"25.0", "35.0", "60.0", "70.0"};
        QTest::newRow("no range member") << "A1-01" << defaults << "绝对湿度正常值范围：13.8～27.6 g/m³";
        QTest::newRow("NULL j_attr") << "B-02" << defaults << "绝对湿度正常值范围：13.8～27.6 g/m³";
        QTest::newRow("own range shown as stored")
            << "B-01" << defaults << "绝对湿度正常值范围：14.0～19.0 g/m³";
        QTest::newRow("no machine row") << "NOT-THERE" << defaults << "绝对湿度正常值范围：13.8～27.6 g/m³";
        QTest::newRow("unreadable values") << TestMachine << QStringList{"25.0", "35.0", "60.0", "65.5"}
                                           << "绝对湿度正常值范围：12.3～27.6 g/m³";
    }
    void loadThresholds() {
        QFETCH(QString, num);
        QFETCH(QStringList, edits);
        QFETCH(QString, absH);
        TdlgEnvThresholds dlg(F.DM->AppDB.get());
        dlg.SetMachine(machine(num));
        QStringList got;
        for (const char* e : {"leTRangeMin", "leTRangeMax", "leRHMin", "leRHMax"})
            got << child<QLineEdit>(dlg, e)->text();
        QCOMPARE(got, edits);
        QCOMPARE(child<QLabel>(dlg, "lbAbsRHRange")->text(), absH);
        QCOMPARE(child<QLabel>(dlg, "lbMachineNum")->text(), QStringLiteral("机台号：") + num);
    }

    void valueLabels_data() {
        QTest::addColumn<QString>("num");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("red"); // which of T, RH, AbsH have the red background
        QTest::newRow("comm failure") << "A1-05" << QStringList{"温度：<通信故障>", "", ""} << "---";
        QTest::newRow("sensor failure") << "A1-03" << QStringList{"温度：<传感器故障>", "", ""} << "---";
        QTest::newRow("no sensor") << "A1-04" << QStringList{"温度：<未安装传感器>", "", ""} << "T--";
        QTest::newRow("T high")
            << "A1-02"
            << QStringList{"温度：36.0℃", "相对湿度：62.0%",
                           QStringLiteral("绝对湿度：%1g/m³").arg(RHToAbsH(36, 62), 4, 'f', 1)}
            << "T--";
        QTest::newRow("RH missing") << "A10-02"
                                    << QStringList{"温度：27.0℃", "相对湿度：(无)", "绝对湿度：(无)"}
                                    << "-RA";
        QTest::newRow("no status record")
            << "NOT-THERE" << QStringList{"温度：", "相对湿度：", "绝对湿度："} << "---";
    }
    void valueLabels() {
        QFETCH(QString, num);
        QFETCH(QStringList, texts);
        QFETCH(QString, red);
        TdlgEnvThresholds dlg(F.DM->AppDB.get());
        dlg.SetMachine(machine(num));
        QString reds;
        QStringList got;
        const char* names[] = {"lbTemp", "lbRelativeRH", "lbAbsRH"};
        for (int i = 0; i < 3; ++i) {
            auto* l = child<QLabel>(dlg, names[i]);
            got << l->text();
            const bool isRed =
                l->autoFillBackground() && l->palette().color(QPalette::Window) == QColor(255, 0, 0);
            reds += isRed ? QStringLiteral("TRA")[i] : QLatin1Char('-');
        }
        QCOMPARE(got, texts);
        QCOMPARE(reds, red);
    }

    void typingUpdatesAbsHRange() {
        TdlgEnvThresholds dlg(F.DM->AppDB.get());
        dlg.SetMachine(machine("A1-01"));
        auto* max = child<QLineEdit>(dlg, "leTRangeMax");
        max->clear();
        QTest::keyClicks(max, QStringLiteral("30"));
        QCOMPARE(child<QLabel>(dlg, "lbAbsRHRange")->text(),
                 QStringLiteral("绝对湿度正常值范围：13.8～%1 g/m³")
                     .arg(std::nearbyint(RHToAbsH(30, 70) * 10) / 10, 0, 'f', 1));
        QCOMPARE(dlg.FTMax, 30.0);
    }

    void notANumber_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("button");
        QTest::newRow("T min, this machine") << "leTRangeMin"
                                             << "btnSetCurMachine";
        QTest::newRow("T max, all machines") << "leTRangeMax"
                                             << "btnSetAllMachines";
        QTest::newRow("RH min, this machine") << "leRHMin"
                                              << "btnSetCurMachine";
        QTest::newRow("RH max, all machines") << "leRHMax"
                                              << "btnSetAllMachines";
    }
    void notANumber() {
        QFETCH(QString, edit);
        QFETCH(QString, button);
        const QString before = F.Scalar(
            QStringLiteral("select group_concat(ifnull(j_attr, 'NULL') order by machine_num) from machines"));
        TdlgEnvThresholds dlg(F.DM->AppDB.get());
        dlg.SetMachine(machine("A1-01"));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        auto* e = child<QLineEdit>(dlg, edit.toLatin1().constData());
        e->setText(QStringLiteral(" abc "));
        child<QPushButton>(dlg, button.toLatin1().constData())->click();
        QCOMPARE(F.Boxes.size(), 1);
        QCOMPARE(F.Boxes[0].Kind, MessageBox::Kind::Error);
        QCOMPARE(F.Boxes[0].Title, QStringLiteral("错误"));
        QCOMPARE(F.Boxes[0].Text, QStringLiteral("阈值填写错误"));
        QCOMPARE(e->selectedText(), QStringLiteral(" abc "));
        QTRY_COMPARE(QApplication::focusWidget(), e);
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.result(), 0);
        QCOMPARE(F.Scalar(QStringLiteral(
                     "select group_concat(ifnull(j_attr, 'NULL') order by machine_num) from machines")),
                 before);
    }

    // Limits that cannot be meant: the box says why, the limit to correct
    // has the focus, nothing is written and the dialog stays open.
    void limitsThatCannotBeMeant_data() {
        QTest::addColumn<QStringList>("texts"); // T min, T max, RH min, RH max
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QString>("message");
        QTest::newRow("T min above max") << QStringList{"40", "30.25", "55", "75"} << "btnSetCurMachine"
                                         << "leTRangeMin"
                                         << "阈值填写错误：温度的最小值必须小于最大值";
        QTest::newRow("RH min equal to max, all machines")
            << QStringList{"20", "30", "60", "60"} << "btnSetAllMachines"
            << "leRHMin"
            << "阈值填写错误：相对湿度的最小值必须小于最大值";
        QTest::newRow("1e20") << QStringList{"20", "1e20", "60", "70"} << "btnSetCurMachine"
                              << "leTRangeMax"
                              << "阈值填写错误：温度必须在 -50～150℃ 之间";
        QTest::newRow("RH above 100, all machines")
            << QStringList{"20", "30", "60", "101"} << "btnSetAllMachines"
            << "leRHMax"
            << "阈值填写错误：相对湿度必须在 0～100% 之间";
    }
    void limitsThatCannotBeMeant() {
        QFETCH(QStringList, texts);
        QFETCH(QString, button);
        QFETCH(QString, focused);
        QFETCH(QString, message);
        const QString all =
            QStringLiteral("select group_concat(ifnull(j_attr, 'NULL') order by machine_num) from machines");
        const QString before = F.Scalar(all);
        TdlgEnvThresholds dlg(F.DM->AppDB.get());
        dlg.SetMachine(machine(TestMachine));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        const char* edits[] = {"leTRangeMin", "leTRangeMax", "leRHMin", "leRHMax"};
        for (int i = 0; i < 4; ++i)
            child<QLineEdit>(dlg, edits[i])->setText(texts[i]);
        child<QPushButton>(dlg, button.toLatin1().constData())->click();
        QCOMPARE(F.Boxes.size(), 1);
        QCOMPARE(F.Boxes[0].Kind, MessageBox::Kind::Error);
        QCOMPARE(F.Boxes[0].Text, message);
        auto* e = child<QLineEdit>(dlg, focused.toLatin1().constData());
        QTRY_COMPARE(QApplication::focusWidget(), e);
        QCOMPARE(e->selectedText(), e->text());
        QVERIFY(dlg.isVisible());
        QCOMPARE(F.Scalar(all), before);
    }

    // The range replaces the stored one; the other members of j_attr stay.
    void saveThisMachine() {
        TdlgEnvThresholds dlg(F.DM->AppDB.get());
        dlg.SetMachine(machine(TestMachine));
        child<QLineEdit>(dlg, "leTRangeMin")->setText(QStringLiteral("20"));
        child<QLineEdit>(dlg, "leTRangeMax")->setText(QStringLiteral("30.25"));
        child<QLineEdit>(dlg, "leRHMin")->setText(QStringLiteral(" 55.5 "));
        child<QLineEdit>(dlg, "leRHMax")->setText(QStringLiteral("75"));
        const QString a1 = F.Scalar(QStringLiteral("select j_attr from machines where machine_num='A1-01'"));
        child<QPushButton>(dlg, "btnSetCurMachine")->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(F.Boxes.isEmpty());
        QCOMPARE(stored(TestMachine, "$.range.T.min"), 20.0);
        QCOMPARE(stored(TestMachine, "$.range.T.max"), 30.25);
        QCOMPARE(stored(TestMachine, "$.range.RH.min"), 55.5);
        QCOMPARE(stored(TestMachine, "$.range.RH.max"), 75.0);
        QCOMPARE(stored(TestMachine, "$.range.absH.min"), std::nearbyint(RHToAbsH(20, 55.5) * 10) / 10);
        QCOMPARE(stored(TestMachine, "$.range.absH.max"), std::nearbyint(RHToAbsH(30.25, 75) * 10) / 10);
        QCOMPARE(F.Scalar(QStringLiteral(
                     "select json_value(j_attr, '$.owner') from machines where machine_num='T-NUM'")),
                 QStringLiteral("工程部"));
        // Four decimals, as fixed point.
        QCOMPARE(F.Scalar(QStringLiteral(
                     "select json_extract(j_attr, '$.range.T.max') from machines where machine_num='T-NUM'")),
                 QStringLiteral("30.2500"));
        QCOMPARE(F.Scalar(QStringLiteral("select j_attr from machines where machine_num='A1-01'")), a1);
    }

    // A machine without a document (j_attr NULL) gets one with just the
    // range, so what the dialog saved is what judges the machine.
    void saveMachineWithoutDocument() {
        QCOMPARE(
            F.Scalar(QStringLiteral("select ifnull(j_attr, 'NULL') from machines where machine_num='B-02'")),
            QStringLiteral("NULL"));
        TdlgEnvThresholds dlg(F.DM->AppDB.get());
        dlg.SetMachine(machine("B-02"));
        child<QLineEdit>(dlg, "leTRangeMin")->setText(QStringLiteral("18"));
        child<QPushButton>(dlg, "btnSetCurMachine")->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(F.Scalar(QStringLiteral("select json_keys(j_attr) from machines where machine_num='B-02'")),
                 QStringLiteral("[\"range\"]"));
        QCOMPARE(stored("B-02", "$.range.T.min"), 18.0);
        QCOMPARE(stored("B-02", "$.range.RH.max"), 70.0);
        TdlgEnvThresholds again(F.DM->AppDB.get());
        again.SetMachine(machine("B-02"));
        QCOMPARE(child<QLineEdit>(again, "leTRangeMin")->text(), QStringLiteral("18.0"));
    }

    // The link breaks while the save's COMMIT is on its way (the server got
    // it): the user is told the change may or may not be saved, never that
    // it was saved, and the dialog stays open.
    void saveWithUnknownOutcome() {
        TcpProxy proxy(F.Server.Port);
        F.Server.WriteGlobalConfig(GetFamilyConfigDir(), F.Database, F.Server.Password, proxy.Port());
        delete GlobalConfig;
        GlobalConfig = new TGlobalConfig();
        // Back to the direct connection for the next tests, however this ends.
        struct Direct {
            AppFixture& F;
            ~Direct() {
                delete GlobalConfig;
                F.Server.WriteGlobalConfig(GetFamilyConfigDir(), F.Database, F.Server.Password);
                GlobalConfig = new TGlobalConfig();
                F.DM->ConnectAppDB(true);
            }
        } direct{F};
        GlobalConfig->SetValue(QStringLiteral("APPDB.TIMEOUT"), QStringLiteral("2"));
        QVERIFY(F.DM->ConnectAppDB(true));
        TdlgEnvThresholds dlg(F.DM->AppDB.get());
        dlg.SetMachine(machine(TestMachine));
        child<QLineEdit>(dlg, "leTRangeMin")->setText(QStringLiteral("21"));
        child<QLineEdit>(dlg, "leTRangeMax")->setText(QStringLiteral("29"));
        child<QLineEdit>(dlg, "leRHMin")->setText(QStringLiteral("40"));
        child<QLineEdit>(dlg, "leRHMax")->setText(QStringLiteral("60"));
        proxy.SetHoldFromCommit(true);
        child<QPushButton>(dlg, "btnSetCurMachine")->click();
        QCOMPARE(F.Boxes.size(), 1);
        QCOMPARE(F.Boxes[0].Kind, MessageBox::Kind::Error);
        QVERIFY2(F.Boxes[0].Text.startsWith(QStringLiteral("提交更改时与应用数据库的连接中断，无法确定更改是否已保存")),
                 qPrintable(F.Boxes[0].Text));
        QVERIFY(dlg.result() != QDialog::Accepted);
        QCOMPARE(stored(TestMachine, "$.range.T.min"), 21.0); // here it did reach the server
    }

    void saveAllMachines() {
        TdlgEnvThresholds dlg(F.DM->AppDB.get());
        dlg.SetMachine(machine("A1-01"));
        child<QLineEdit>(dlg, "leTRangeMin")->setText(QStringLiteral("20"));
        child<QPushButton>(dlg, "btnSetAllMachines")->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(F.Boxes.isEmpty());
        // Every machine, one without a document (B-02) included.
        QCOMPARE(F.Scalar(QStringLiteral("select count(*) from machines where "
                                         "json_value(j_attr, '$.range.T.min') = 20 and json_value(j_attr, "
                                         "'$.range.RH.max') = 70")),
                 F.Scalar(QStringLiteral("select count(*) from machines")));
        QCOMPARE(F.Scalar(QStringLiteral("select json_keys(j_attr) from machines where machine_num='B-02'")),
                 QStringLiteral("[\"range\"]"));
        QCOMPARE(F.Scalar(QStringLiteral(
                     "select json_value(j_attr, '$.owner') from machines where machine_num='T-NUM'")),
                 QStringLiteral("工程部"));
    }

    // The label shows the stored defaults, the values saved follow the edits.
    void restoreThenSave() {
        TdlgEnvThresholds dlg(F.DM->AppDB.get());
        dlg.SetMachine(machine("B-01"));
        child<QLineEdit>(dlg, "leTRangeMax")->setText(QStringLiteral("31"));
        child<QToolButton>(dlg, "sbtRestoreDefault")->click();
        QCOMPARE(child<QLineEdit>(dlg, "leTRangeMax")->text(), QStringLiteral("35.0"));
        QCOMPARE(child<QLabel>(dlg, "lbAbsRHRange")->text(),
                 QStringLiteral("绝对湿度正常值范围：13.8～27.6 g/m³"));
        QCOMPARE(stored("B-01", "$.range.absH.max"), 19.0); // nothing saved yet
        child<QPushButton>(dlg, "btnSetCurMachine")->click();
        QCOMPARE(stored("B-01", "$.range.T.min"), 25.0);
        QCOMPARE(stored("B-01", "$.range.T.max"), 35.0);
        QCOMPARE(stored("B-01", "$.range.absH.min"), 13.8);
        QCOMPARE(stored("B-01", "$.range.absH.max"), 27.7);
    }

    void closeWritesNothing() {
        const QString before = F.Scalar(
            QStringLiteral("select group_concat(ifnull(j_attr, 'NULL') order by machine_num) from machines"));
        TdlgEnvThresholds dlg(F.DM->AppDB.get());
        dlg.SetMachine(machine("A1-01"));
        child<QLineEdit>(dlg, "leTRangeMin")->setText(QStringLiteral("10"));
        child<QPushButton>(dlg, "btnClose")->click();
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(F.Scalar(QStringLiteral(
                     "select group_concat(ifnull(j_attr, 'NULL') order by machine_num) from machines")),
                 before);
    }
};

QTEST_MAIN(tst_dlg_env_thresholds)
#include "tst_dlg_env_thresholds.moc"
