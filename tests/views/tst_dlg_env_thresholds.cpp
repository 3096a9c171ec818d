/*
 * Fills in and clicks the dialog that edits a machine's temperature and humidity limits, then
 * checks what reached the in-memory thresholds, the operation log and the recorded message boxes.
 * One fixture lives as long as the test object, and init puts its thresholds, hooks, counters and
 * boxes back before each test. A test builds the dialog from the fixture's context, gives it a
 * machine, sets the edits and clicks a button. Where signing is on, a script registered before the
 * click answers the prompt that the click opens. Saved changes and refused signatures both leave
 * rows in one log, which the login in init leaves empty.
 */
#include "views/dlg_env_thresholds.h"

#include "views/dlg_thresholds_signature.h"

#include "base/exception.h"
#include "plant/factory_layout.h"
#include "plant/humidity.h"
#include "plant/machine_latest_status.h"
#include "plant/threshold_change.h"
#include "support/dialog_frame.h"
#include "support/dialog_script.h"
#include "support/memory_fixture.h"
#include "support/memory_login_fixture.h"
#include "support/status_machine.h"

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <cmath>

namespace {
// The machine for tests that need earlier limits distinguishable from the defaults: its RH maximum
// is 65.5 instead of 70 and its lower absolute humidity 12.3 instead of 13.8.
const QString TestMachine = QStringLiteral("T-NUM");
const TEnvThresholds Defaults{};
// The test plant's thresholds as the store reads them: B-01 keeps its own
// absolute humidity range, T-NUM's unreadable values have taken their
// defaults (tests/store/tst_thresholds_store reads them from the server).
std::map<QString, TEnvThresholds> plantThresholds() {
    // Built anew on each call, so a test can erase entries from its copy or compare against it
    // after a save without touching the store. It holds 15 machines: 13 with the defaults and the
    // two set below.
    std::map<QString, TEnvThresholds> t;
    for (const char* num : {"A1-01", "A1-02", "A1-03", "A1-04", "A1-05", "A10-01", "A10-02", "A-99", "B-02",
                            "B-03", "B-04", "B-05", "B'06"})
        t[QString::fromUtf8(num)] = Defaults;
    // The empty braces leave the four limits at their defaults, so only the absolute humidity pair
    // tells B-01 apart. A label reading 14.0～19.0 must therefore come from the stored pair and not
    // from the limits.
    t[QStringLiteral("B-01")] = {{}, 14.0, 19.0};
    t[TestMachine] = {{25, 35, 60, 65.5}, 12.3, 27.6};
    return t;
}
// Rounds to the nearest tenth the way a saved absolute humidity is rounded, because the tests
// compare whole threshold values: 27.66 becomes 276.6, then 277, then 27.7.
double tenths(double v) {
    return std::nearbyint(v * 10) / 10;
}
// T-NUM's limits as the signature tests type them, and what is saved.
const QStringList Typed{"20", "30", "50", "70"};
// The lower absolute humidity comes from the two minimums (20℃, 50%) and the upper from the two
// maximums (30℃, 70%). The four limits themselves are saved as typed.
const TEnvThresholds TypedSaved{{20, 30, 50, 70}, tenths(RHToAbsH(20, 50)), tenths(RHToAbsH(30, 70))};
} // namespace

// QTest runs the private slots, taking the rows for a test from the slot of the same name ending
// in _data. The helpers above the slots section are not slots, so they are not run as tests.
class tst_dlg_env_thresholds : public QObject {
    Q_OBJECT
    MemoryLoginFixture F;
    // Removed with the test object, not between tests, so a reason saved by one test is still
    // among the recent ones in a later test.
    QTemporaryDir FHome;
    std::unique_ptr<TMachineArea> FMachine;

    // The person at the desk, logged in as the login dialog does.
    void logIn(const char* login) {
        // The session takes ownership of the loaded employee. A failed QVERIFY returns only from
        // this helper, so the rest of init still runs, but QTest then leaves out the test function
        // itself.
        auto e = std::make_unique<TOrgEmployee>();
        QVERIFY(F.Employees.LoadByLoginID(*e, QString::fromUtf8(login)));
        F.Sessions->Start(std::move(e));
        F.Employees.OpLog.clear(); // the login's row
    }
    // "0" saves without a prompt and "1" asks for a signature. It has to be set before the click
    // that saves.
    void setSignature(const char* value) {
        F.Config->SetValue(ThresholdsSignatureKey, QString::fromUtf8(value));
    }
    // Keeps the log's order, so comparing the whole list checks the number of rows as well as
    // their types.
    QStringList rowTypes() const {
        QStringList types;
        for (const TMemoryOpLogRow& r : F.Employees.OpLog)
            types << r.Type;
        return types;
    }
    // Takes the texts in the order T min, T max, RH min, RH max, and needs four of them. setText
    // puts them in unchecked, as the dialog judges them when a button is clicked.
    void type(TdlgEnvThresholds& dlg, const QStringList& texts) {
        const char* edits[] = {"leTRangeMin", "leTRangeMax", "leRHMin", "leRHMax"};
        for (int i = 0; i < 4; ++i)
            child<QLineEdit>(dlg, edits[i])->setText(texts[i]);
    }

    // The object belongs to FMachine, and the next call replaces it, so the pointer is good only
    // until then. A number without a status, such as NOT-THERE, still gives a machine the dialog
    // can show.
    TMachineArea* machine(const QString& num) {
        FMachine = StatusMachine(F.Statuses, num);
        return FMachine.get();
    }
    // Finds a widget by type and object name together. qFatal ends the whole run when there is
    // none, so callers can use the result without a null check, and renaming a widget in the
    // dialog shows up here by name.
    template <typename W> W* child(QWidget& dlg, const char* name) {
        auto* w = dlg.findChild<W*>(QLatin1String(name));
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }
    // A reference into the live map, so it shows the value at the moment it is read. A machine
    // that is not in the map makes at() throw.
    const TEnvThresholds& stored(const QString& num) { return F.Thresholds.Machines.at(num); }

private slots:
    void initTestCase() {
        // The recent reasons are kept in a folder of the test's own.
        qputenv("XDG_DATA_HOME", FHome.path().toUtf8());
        F.SetUp();
        // The test plant's latest statuses (sql/test_fixture.sql) and T-NUM,
        // a machine with a sensor and no readings yet.
        F.Statuses.Assign(MemoryStatuses({
            {"A1-01", "贴片机", "车间A.线1", true, false, 28.0, 65.0},
            {"A1-02", "贴片机", "车间A.线1", true, false, 36.0, 62.0, 1},
            {"A1-03", "贴片机", "车间A.线1", true, false, NoReading, NoReading},
            {"A1-04", "Reflow", "车间A.线1", false, false, NoReading, NoReading},
            {"A1-05", "reflow", "车间A.线1", true, true, 28.0, 64.0},
            {"A10-02", "贴片机", "车间A.线10", true, false, 27.0, NoReading},
            {"B-01", "恒温柜", "车间B", true, false, 30.0, 66.0, 0, 0, 1},
            {"B-02", "恒温柜", "车间B", true, false, 26.0, 61.0},
            {"T-NUM", "c", "x", true, false, NoReading, NoReading},
        }));
    }
    void cleanupTestCase() { F.TearDown(); }
    // The order matters at the start: the fixture is reset first, then the person is logged in,
    // which also empties the log, so a test counts only the rows it causes.
    void init() {
        F.Reset();
        logIn("user1");
        setSignature("0"); // the dialog's own flow; the signature has tests of its own
        // Threshold changes are logged through the employees' store, so their rows land in the
        // same OpLog as the refused signatures.
        F.Thresholds.Log = &F.Employees;
        F.Thresholds.NoRange.clear();
        // Marks the machines that have no range of their own. The record of a change to one of
        // these says that its earlier limits were the defaults; B-01 and T-NUM are left out
        // because theirs are stored.
        for (const auto& entry : plantThresholds())
            if (entry.first != QLatin1String("B-01") && entry.first != TestMachine)
                F.Thresholds.NoRange.insert(entry.first);
        F.Thresholds.Machines = plantThresholds();
        // failedSave leaves its throwing hook in place, and without this line the saves of the
        // tests after it would fail too.
        F.Thresholds.BeforeSave = nullptr;
        F.Thresholds.Saves = 0;
        F.Boxes.clear();
    }

    void loadThresholds_data() {
        QTest::addColumn<QString>("num");
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QString>("absH");
        const QStringList defaults{"25.0", "35.0", "60.0", "70.0"};
        QTest::newRow("no range member") << "A1-01" << defaults << "绝对湿度正常值范围：13.8～27.6 g/m³";
        QTest::newRow("NULL j_attr") << "B-02" << defaults << "绝对湿度正常值范围：13.8～27.6 g/m³";
        // Worked out from the limits 25 to 35 and 60 to 70 the label would read 13.8～27.7, so
        // 14.0～19.0 shows that loading takes the stored pair as it is.
        QTest::newRow("own range shown as stored")
            << "B-01" << defaults << "绝对湿度正常值范围：14.0～19.0 g/m³";
        // A machine without thresholds in the store is shown with the defaults instead of an
        // error.
        QTest::newRow("no machine row") << "NOT-THERE" << defaults << "绝对湿度正常值范围：13.8～27.6 g/m³";
        QTest::newRow("unreadable values") << TestMachine << QStringList{"25.0", "35.0", "60.0", "65.5"}
                                           << "绝对湿度正常值范围：12.3～27.6 g/m³";
    }
    void loadThresholds() {
        QFETCH(QString, num);
        QFETCH(QStringList, edits);
        QFETCH(QString, absH);
        TdlgEnvThresholds dlg(F.Context());
        dlg.SetMachine(machine(num));
        QStringList got;
        for (const char* e : {"leTRangeMin", "leTRangeMax", "leRHMin", "leRHMax"})
            got << child<QLineEdit>(dlg, e)->text();
        QCOMPARE(got, edits);
        QCOMPARE(child<QLabel>(dlg, "lbAbsRHRange")->text(), absH);
        QCOMPARE(child<QLabel>(dlg, "lbMachineNum")->text(), QStringLiteral("机台号：") + num);
        QCOMPARE(DialogFrameFault(dlg), QString());
    }

    void valueLabels_data() {
        QTest::addColumn<QString>("num");
        QTest::addColumn<QStringList>("texts");
        // One character for each label in that order, the letter when it is red and a dash when it
        // is not: "T--" means that only the temperature is red.
        QTest::addColumn<QString>("red"); // which of T, RH, AbsH have the red background
        QTest::newRow("comm failure") << "A1-05" << QStringList{"温度：<通信故障>", "", ""} << "---";
        QTest::newRow("sensor failure") << "A1-03" << QStringList{"温度：<传感器故障>", "", ""} << "---";
        QTest::newRow("no sensor") << "A1-04" << QStringList{"温度：<未安装传感器>", "", ""} << "T--";
        QTest::newRow("T high")
            << "A1-02"
            << QStringList{"温度：36.0℃", "相对湿度：62.0%",
                           QStringLiteral("绝对湿度：%1g/m³").arg(RHToAbsH(36, 62), 4, 'f', 1)}
            << "T--";
        // Without a relative humidity there is no absolute humidity either, so both labels say so
        // and both turn red, while the temperature of 27.0℃ stays plain.
        QTest::newRow("RH missing") << "A10-02"
                                    << QStringList{"温度：27.0℃", "相对湿度：(无)", "绝对湿度：(无)"}
                                    << "-RA";
        // With no status the labels keep their captions without a value and none is red, unlike a
        // missing sensor, which has a text of its own and a red temperature label.
        QTest::newRow("no status record")
            << "NOT-THERE" << QStringList{"温度：", "相对湿度：", "绝对湿度："} << "---";
    }
    void valueLabels() {
        QFETCH(QString, num);
        QFETCH(QStringList, texts);
        QFETCH(QString, red);
        TdlgEnvThresholds dlg(F.Context());
        dlg.SetMachine(machine(num));
        QString reds;
        QStringList got;
        const char* names[] = {"lbTemp", "lbRelativeRH", "lbAbsRH"};
        for (int i = 0; i < 3; ++i) {
            auto* l = child<QLabel>(dlg, names[i]);
            got << l->text();
            // Both conditions are needed: a label paints the window colour of its palette only
            // when autoFillBackground is on, so the colour alone would not prove that red is seen.
            const bool isRed =
                l->autoFillBackground() && l->palette().color(QPalette::Window) == QColor(255, 0, 0);
            reds += isRed ? QStringLiteral("TRA")[i] : QLatin1Char('-');
        }
        QCOMPARE(got, texts);
        QCOMPARE(reds, red);
    }

    // keyClicks sends real key presses, so the label has to follow the typing itself, before a
    // button is clicked. The edit is cleared first, as the keys would otherwise be added to the
    // "35.0" already there.
    void typingUpdatesAbsHRange() {
        TdlgEnvThresholds dlg(F.Context());
        dlg.SetMachine(machine("A1-01"));
        auto* max = child<QLineEdit>(dlg, "leTRangeMax");
        max->clear();
        QTest::keyClicks(max, QStringLiteral("30"));
        // Only the upper end moves, to the value for 30℃ and 70%. The lower end depends on the two
        // minimums, which were not touched, and stays at 13.8.
        QCOMPARE(child<QLabel>(dlg, "lbAbsRHRange")->text(),
                 QStringLiteral("绝对湿度正常值范围：13.8～%1 g/m³")
                     .arg(std::nearbyint(RHToAbsH(30, 70) * 10) / 10, 0, 'f', 1));
        QCOMPARE(dlg.FTMax, 30.0);
    }

    // Each of the four edits is tried once and the two save buttons alternate, so both buttons are
    // shown to check the edits before saving.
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
        TdlgEnvThresholds dlg(F.Context());
        dlg.SetMachine(machine("A1-01"));
        dlg.show();
        // The focus check below needs an active window, because QApplication::focusWidget() is
        // null while no window of the application has the focus.
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        auto* e = child<QLineEdit>(dlg, edit.toLatin1().constData());
        e->setText(QStringLiteral(" abc "));
        child<QPushButton>(dlg, button.toLatin1().constData())->click();
        QCOMPARE(F.Boxes.size(), 1);
        QCOMPARE(F.Boxes[0].Kind, MessageBox::Kind::Error);
        QCOMPARE(F.Boxes[0].Title, QStringLiteral("错误"));
        QCOMPARE(F.Boxes[0].Text, QStringLiteral("阈值填写错误"));
        // The selected text includes the blanks on both sides, so the dialog has left the text as
        // typed and selected the whole of it, ready to be typed over.
        QCOMPARE(e->selectedText(), QStringLiteral(" abc "));
        QTRY_COMPARE(QApplication::focusWidget(), e);
        QVERIFY(dlg.isVisible());
        // 0 is also the value of QDialog::Rejected, so the result alone cannot tell an open dialog
        // from a cancelled one; the visibility check before it does.
        QCOMPARE(dlg.result(), 0);
        QCOMPARE(F.Thresholds.Saves, 0);
        QCOMPARE(F.Thresholds.Machines, plantThresholds());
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
        // Equal limits are refused as well, since the minimum has to be strictly less than the
        // maximum. When a pair is out of order, the focus goes to its minimum.
        QTest::newRow("RH min equal to max, all machines")
            << QStringList{"20", "30", "60", "60"} << "btnSetAllMachines"
            << "leRHMin"
            << "阈值填写错误：相对湿度的最小值必须小于最大值";
        // 1e20 reads as a valid number and is greater than the minimum of 20, so only the check
        // against -50～150℃ can refuse it. The focus goes to the limit outside the bounds, here the
        // maximum.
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
        TdlgEnvThresholds dlg(F.Context());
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
        QCOMPARE(F.Thresholds.Saves, 0);
        QCOMPARE(F.Thresholds.Machines, plantThresholds());
    }

    // The range with the absolute humidity it implies, in tenths, replaces
    // the machine's; the other machines keep theirs.
    void saveThisMachine() {
        TdlgEnvThresholds dlg(F.Context());
        dlg.SetMachine(machine(TestMachine));
        child<QLineEdit>(dlg, "leTRangeMin")->setText(QStringLiteral("20"));
        child<QLineEdit>(dlg, "leTRangeMax")->setText(QStringLiteral("30.25"));
        // Blanks around a number are accepted: this is saved as 55.5, whereas " abc " in
        // notANumber is refused.
        child<QLineEdit>(dlg, "leRHMin")->setText(QStringLiteral(" 55.5 "));
        child<QLineEdit>(dlg, "leRHMax")->setText(QStringLiteral("75"));
        child<QPushButton>(dlg, "btnSetCurMachine")->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(F.Boxes.isEmpty());
        QCOMPARE(F.Thresholds.Saves, 1);
        // The typed 30.25 is kept in full, as only the two derived absolute humidities are rounded
        // to tenths.
        QCOMPARE(
            stored(TestMachine),
            (TEnvThresholds{{20, 30.25, 55.5, 75}, tenths(RHToAbsH(20, 55.5)), tenths(RHToAbsH(30.25, 75))}));
        auto others = F.Thresholds.Machines;
        others.erase(TestMachine);
        auto plant = plantThresholds();
        plant.erase(TestMachine);
        QCOMPARE(others, plant);
        // Its record, without the prompt: the reason not given.
        QCOMPARE(rowTypes(), QStringList{ThresholdChangeOpType});
        const auto change = ParseThresholdChange(F.Employees.OpLog[0].Desc);
        QVERIFY(change);
        QCOMPARE(change->Machine, TestMachine);
        QCOMPARE(change->Before, plantThresholds().at(TestMachine));
        // T-NUM is not in NoRange, so its record gives the earlier limits as its own and not as
        // the defaults.
        QVERIFY(!change->BeforeDefaults);
        QCOMPARE(change->After, stored(TestMachine));
        QCOMPARE(change->Reason, NoReasonGiven);
        QCOMPARE(F.Employees.OpLog[0].Operator, QStringLiteral("user1(用户一)"));
    }

    // What the dialog saved is what it shows the next time.
    void savedIsShownAgain() {
        TdlgEnvThresholds dlg(F.Context());
        dlg.SetMachine(machine("B-02"));
        // Only one edit is changed; the other three limits are saved from what the dialog loaded,
        // which is why the RH maximum is 70 below. The second dialog reads the store again and
        // shows "18" with one decimal, as "18.0".
        child<QLineEdit>(dlg, "leTRangeMin")->setText(QStringLiteral("18"));
        child<QPushButton>(dlg, "btnSetCurMachine")->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(stored("B-02").Limits.TempMin, 18.0);
        QCOMPARE(stored("B-02").Limits.RHMax, 70.0);
        TdlgEnvThresholds again(F.Context());
        again.SetMachine(machine("B-02"));
        QCOMPARE(child<QLineEdit>(again, "leTRangeMin")->text(), QStringLiteral("18.0"));
    }

    // A save that fails (tests/store/tst_thresholds_store breaks the link
    // during the commit): the box says why and the dialog stays open.
    void failedSave() {
        const QString why = QStringLiteral("提交更改时与应用数据库的连接中断，无法确定更改是否已保存");
        // Thrown from inside the save, after the limits have passed the checks. The exception's
        // text must appear in the box word for word.
        F.Thresholds.BeforeSave = [why] { throw Exception(why); };
        TdlgEnvThresholds dlg(F.Context());
        dlg.SetMachine(machine(TestMachine));
        child<QLineEdit>(dlg, "leTRangeMin")->setText(QStringLiteral("21"));
        child<QLineEdit>(dlg, "leTRangeMax")->setText(QStringLiteral("29"));
        child<QLineEdit>(dlg, "leRHMin")->setText(QStringLiteral("40"));
        child<QLineEdit>(dlg, "leRHMax")->setText(QStringLiteral("60"));
        child<QPushButton>(dlg, "btnSetCurMachine")->click();
        QCOMPARE(F.Boxes.size(), 1);
        QCOMPARE(F.Boxes[0].Kind, MessageBox::Kind::Error);
        QCOMPARE(F.Boxes[0].Text, why);
        QVERIFY(dlg.result() != QDialog::Accepted);
    }

    // One edit is changed on one machine, yet all four limits go to every machine, so B-01 and
    // T-NUM lose their own ranges. It counts as a single save, not one for each machine.
    void saveAllMachines() {
        TdlgEnvThresholds dlg(F.Context());
        dlg.SetMachine(machine("A1-01"));
        child<QLineEdit>(dlg, "leTRangeMin")->setText(QStringLiteral("20"));
        child<QPushButton>(dlg, "btnSetAllMachines")->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(F.Boxes.isEmpty());
        QCOMPARE(F.Thresholds.Saves, 1);
        const TEnvThresholds expected{{20, 35, 60, 70}, tenths(RHToAbsH(20, 60)), tenths(RHToAbsH(35, 70))};
        QCOMPARE(F.Thresholds.Machines.size(), plantThresholds().size());
        // On a failure the message names the machine whose limits differ from the expected ones.
        for (const auto& [num, t] : F.Thresholds.Machines)
            QVERIFY2(t == expected, qPrintable(num));
        // A row for every machine whose limits differed, with its own limits
        // before; those without a range of their own as the defaults.
        QCOMPARE(F.Employees.OpLog.size(), int(plantThresholds().size()));
        for (const TMemoryOpLogRow& row : F.Employees.OpLog) {
            const auto change = ParseThresholdChange(row.Desc);
            QVERIFY2(change, qPrintable(row.Desc));
            QCOMPARE(change->Before, plantThresholds().at(change->Machine));
            // The same condition as the one that fills NoRange in init; the two have to be changed
            // together.
            QCOMPARE(change->BeforeDefaults, change->Machine != QLatin1String("B-01") && change->Machine != TestMachine);
            QCOMPARE(change->After, expected);
        }
    }

    // Every machine, one row fails halfway: no limit and no row is written,
    // the box says why and the dialog stays open.
    void saveAllMachinesRowFails() {
        // Only calls that add a log row are counted, because && skips the increment for other
        // calls. Four rows go through and the fifth throws, so the empty log at the end shows that
        // the earlier four were taken back too.
        int rows = 0;
        F.Employees.BeforeCall = [&rows](TEmployeeCall call) {
            if (call == TEmployeeCall::AddOpLog && ++rows == 5)
                throw Exception(QStringLiteral("写入操作记录失败"));
        };
        TdlgEnvThresholds dlg(F.Context());
        dlg.SetMachine(machine("A1-01"));
        child<QLineEdit>(dlg, "leTRangeMin")->setText(QStringLiteral("20"));
        child<QPushButton>(dlg, "btnSetAllMachines")->click();
        // The hook refers to the local counter, so it must be gone before this function returns.
        // Clearing it ahead of the checks ensures that, as a failed check returns at once.
        F.Employees.BeforeCall = nullptr;
        QCOMPARE(rows, 5);
        QVERIFY(dlg.result() != QDialog::Accepted);
        QCOMPARE(F.Boxes.size(), 1);
        QCOMPARE(F.Boxes[0].Text, QStringLiteral("写入操作记录失败"));
        QCOMPARE(F.Thresholds.Machines, plantThresholds());
        QVERIFY(F.Employees.OpLog.isEmpty());
    }

    // The signature: the person's password or own card saves with the
    // reason; anything else refuses with a "签名失败" row and changes nothing.
    void signature_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("refusal"); // empty: saved
        QTest::newRow("right password") << "pw1" << "" << "";
        QTest::newRow("wrong password") << "pw2" << "" << "密码错误";
        QTest::newRow("own card") << "" << "1111" << "";
        // A card that belongs to someone else and a card nobody has get the same refusal, so the
        // text does not tell which of the two it was.
        QTest::newRow("another's card") << "" << "2222" << "不是本人的卡";
        QTest::newRow("unknown card") << "" << "9999" << "不是本人的卡";
    }
    void signature() {
        QFETCH(QString, password);
        QFETCH(QString, card);
        QFETCH(QString, refusal);
        setSignature(""); // the default: on
        TdlgEnvThresholds dlg(F.Context());
        dlg.SetMachine(machine(TestMachine));
        type(dlg, Typed);
        DialogScript script;
        QString signer;
        // Registered before the click because the prompt opens and closes within it: the results
        // are read as soon as click() returns. Done() then confirms that the prompt did appear.
        script.On(QStringLiteral("dlgThresholdsSignature"), [&](QWidget* w) {
            signer = TextOf(w, "lbSigner");
            // The blanks are there on purpose: the record must hold the reason without them.
            w->findChild<QComboBox*>(QStringLiteral("cbReason"))->setEditText(QStringLiteral(" 换季 "));
            if (card.isEmpty()) {
                SetText(w, "lePasswd", password);
                Click(w, "bbtOK");
            } else {
                // Reading a card completes the signature by itself, without a click on OK, so the
                // reason has to be filled in first. The number is handed to the dialog directly,
                // and no card reader is needed.
                qobject_cast<TdlgThresholdsSignature*>(w)->CardNumberRead(card);
            }
        });
        child<QPushButton>(dlg, "btnSetCurMachine")->click();
        QVERIFY(script.Done());
        QCOMPARE(signer, QStringLiteral("签名人：user1(用户一)"));
        // Signing leaves exactly one row whichever way it ends: the change when accepted, the
        // refusal when not.
        QCOMPARE(F.Employees.OpLog.size(), 1);
        const TMemoryOpLogRow& row = F.Employees.OpLog[0];
        QCOMPARE(row.Operator, QStringLiteral("user1(用户一)"));
        if (refusal.isEmpty()) {
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QVERIFY(F.Boxes.isEmpty());
            QCOMPARE(stored(TestMachine), TypedSaved);
            QCOMPARE(row.Type, ThresholdChangeOpType);
            const auto change = ParseThresholdChange(row.Desc);
            QVERIFY(change);
            QCOMPARE(change->Reason, QStringLiteral("换季"));
            QCOMPARE(change->After, TypedSaved);
        } else {
            QVERIFY(dlg.result() != QDialog::Accepted);
            QCOMPARE(F.Boxes.size(), 1);
            QCOMPARE(F.Boxes[0].Text, QStringLiteral("签名失败：") + refusal);
            QCOMPARE(F.Thresholds.Machines, plantThresholds());
            QCOMPARE(row.Type, SignatureFailedOpType);
            // Here reason= holds why the signature was refused, not the reason for the change
            // typed into the prompt. The box shows the same text after its prefix.
            QCOMPARE(row.Desc, QStringLiteral("machine=T-NUM reason=") + refusal);
        }
    }

    // The row is loaded afresh: a person who has left or been forbidden since
    // the login, or whose password changed, cannot sign.
    void signerReadAfresh_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("left") << "left" << "签名失败：用户已离职";
        QTest::newRow("forbidden") << "forbidden" << "签名失败：用户已被禁止登录";
        QTest::newRow("password changed") << "password" << "签名失败：密码错误";
    }
    void signerReadAfresh() {
        QFETCH(QString, change);
        QFETCH(QString, refusal);
        setSignature("1");
        // A reference to the row in the store, changed after init has logged the person in, so the
        // employee held by the session is out of date. The comparison below guards the index, in
        // case the fixture's employees are reordered.
        TMemoryEmployee& me = F.Employees.Employees[2];
        QCOMPARE(me.login_id, QStringLiteral("user1"));
        me.left_flag = change == QLatin1String("left");
        me.login_forbidden = change == QLatin1String("forbidden");
        if (change == QLatin1String("password"))
            me.login_passwd = QStringLiteral("new");
        TdlgEnvThresholds dlg(F.Context());
        dlg.SetMachine(machine(TestMachine));
        type(dlg, Typed);
        DialogScript script;
        script.On(QStringLiteral("dlgThresholdsSignature"), [](QWidget* w) {
            w->findChild<QComboBox*>(QStringLiteral("cbReason"))->setEditText(QStringLiteral("换季"));
            SetText(w, "lePasswd", QStringLiteral("pw1"));
            Click(w, "bbtOK");
        });
        child<QPushButton>(dlg, "btnSetAllMachines")->click();
        QVERIFY(script.Done());
        QCOMPARE(F.Boxes.size(), 1);
        QCOMPARE(F.Boxes[0].Text, refusal);
        QCOMPARE(F.Thresholds.Machines, plantThresholds());
        QCOMPARE(rowTypes(), QStringList{SignatureFailedOpType});
        // Saving for all machines adds scope=all to the row, which still names the machine the
        // dialog was opened for.
        QVERIFY(F.Employees.OpLog[0].Desc.startsWith(QStringLiteral("machine=T-NUM scope=all reason=")));
    }

    // The reason is required; the prompt stays until it is given, and a
    // cancelled prompt writes nothing. A reason given is offered next time.
    void reasonRequiredAndOffered() {
        setSignature("1");
        TdlgEnvThresholds dlg(F.Context());
        dlg.SetMachine(machine(TestMachine));
        type(dlg, Typed);
        DialogScript cancelled;
        QString prompt;
        // OK is clicked with the password but no reason. The prompt's text is read before Cancel,
        // while the window still shows it.
        cancelled.On(QStringLiteral("dlgThresholdsSignature"), [&](QWidget* w) {
            SetText(w, "lePasswd", QStringLiteral("pw1"));
            Click(w, "bbtOK");
            prompt = TextOf(w, "lbPrompt");
            QVERIFY(w->isVisible());
            Cancel(w);
        });
        child<QPushButton>(dlg, "btnSetCurMachine")->click();
        QVERIFY(cancelled.Done());
        QCOMPARE(prompt, QStringLiteral("请填写修改原因"));
        QVERIFY(dlg.isVisible() || dlg.result() != QDialog::Accepted);
        QCOMPARE(F.Thresholds.Saves, 0);
        QVERIFY(F.Employees.OpLog.isEmpty());

        // The time makes the reason differ from those saved by earlier tests, which share the same
        // data folder, so finding it first in the list proves that this very save put it there.
        const QString reason = QStringLiteral("客户要求 %1").arg(QDateTime::currentMSecsSinceEpoch());
        DialogScript signedOnce;
        signedOnce.On(QStringLiteral("dlgThresholdsSignature"), [&](QWidget* w) {
            w->findChild<QComboBox*>(QStringLiteral("cbReason"))->setEditText(reason);
            SetText(w, "lePasswd", QStringLiteral("pw1"));
            Click(w, "bbtOK");
        });
        // The same dialog is used again without retyping: cancelling the prompt has left it with
        // its edits.
        child<QPushButton>(dlg, "btnSetCurMachine")->click();
        QVERIFY(signedOnce.Done());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));

        TdlgEnvThresholds again(F.Context());
        // A different machine from the one just saved, so the recent reasons are shown to be
        // shared between machines, with the latest one first.
        again.SetMachine(machine("B-01"));
        DialogScript offered;
        QStringList items;
        offered.On(QStringLiteral("dlgThresholdsSignature"), [&](QWidget* w) {
            auto* cb = w->findChild<QComboBox*>(QStringLiteral("cbReason"));
            for (int i = 0; i < cb->count(); ++i)
                items << cb->itemText(i);
            Cancel(w);
        });
        child<QPushButton>(again, "btnSetCurMachine")->click();
        QVERIFY(offered.Done());
        QVERIFY(!items.isEmpty());
        QCOMPARE(items.first(), reason);
    }

    // The label shows the stored defaults, the values saved follow the edits.
    void restoreThenSave() {
        TdlgEnvThresholds dlg(F.Context());
        dlg.SetMachine(machine("B-01"));
        child<QLineEdit>(dlg, "leTRangeMax")->setText(QStringLiteral("31"));
        child<QToolButton>(dlg, "sbtRestoreDefault")->click();
        QCOMPARE(child<QLineEdit>(dlg, "leTRangeMax")->text(), QStringLiteral("35.0"));
        // These are the default values themselves, not a calculation: the limits just restored
        // would give 27.7 at the upper end, which is what the save below stores.
        QCOMPARE(child<QLabel>(dlg, "lbAbsRHRange")->text(),
                 QStringLiteral("绝对湿度正常值范围：13.8～27.6 g/m³"));
        QCOMPARE(stored("B-01").AbsHMax, 19.0); // nothing saved yet
        child<QPushButton>(dlg, "btnSetCurMachine")->click();
        // Saving works the pair out from the edits, so 35℃ and 70% give 27.7 although the label
        // showed 27.6. B-01's own 14.0 and 19.0 are replaced.
        QCOMPARE(stored("B-01"), (TEnvThresholds{{25, 35, 60, 70}, 13.8, 27.7}));
    }

    // An edit that was typed but not saved is dropped without a question, and the dialog ends as
    // rejected.
    void closeWritesNothing() {
        TdlgEnvThresholds dlg(F.Context());
        dlg.SetMachine(machine("A1-01"));
        child<QLineEdit>(dlg, "leTRangeMin")->setText(QStringLiteral("10"));
        child<QPushButton>(dlg, "btnClose")->click();
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(F.Thresholds.Saves, 0);
        QCOMPARE(F.Thresholds.Machines, plantThresholds());
    }
};

// Creates the QApplication that the widgets need before the tests run. The moc file is included
// after it because a class with Q_OBJECT defined in a .cpp file needs its generated code in the
// same file.
QTEST_MAIN(tst_dlg_env_thresholds)
#include "tst_dlg_env_thresholds.moc"
