#include "shell/fra_main.h"
#include "support/gui_fixture.h"
#include "views/fra_abs_rh.h"
#include "views/fra_env_rec.h"
#include "views/fra_function_base.h"
#include "views/fra_status.h"
#include "widgets/speed_button.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <memory>

namespace {
// A view that counts its activations.
class CountingView : public TfraFunctionBase {
public:
    using TfraFunctionBase::TfraFunctionBase;
    void Activated() override { ++Activations; }
    int Activations = 0;
};
} // namespace

class tst_module_frame : public QObject {
    Q_OBJECT
    GuiAppFixture F;
    std::unique_ptr<QWidget> FWindow;

    TSpeedButton* button(QWidget* frame, const char* name) {
        return frame->findChild<TSpeedButton*>(QLatin1String(name));
    }

private slots:
    void initTestCase() { QVERIFY2(F.SetUp(QStringLiteral("merolan_t_frame")), qPrintable(F.Error)); }
    void cleanupTestCase() {
        FWindow.reset();
        F.TearDown();
    }
    void init() {
        FWindow = std::make_unique<QWidget>();
        FWindow->resize(1200, 800);
        FWindow->show();
    }
    void cleanup() { FWindow.reset(); }

    void toolButtonsPackRight() {
        auto* frame = new TfrmMain(FWindow.get());
        frame->resize(1009, 657);
        frame->show();
        QApplication::processEvents();
        const char* order[] = {"sbtUpload",    "sbtUpgradeSelf",           "sbtCheckNewVersion",
                               "sbtAutoStart", "sbtCreateDesktopShortcut", "sbtChangePasswd",
                               "sbtLogout"};
        const char* visible[] = {"sbtCheckNewVersion", "sbtAutoStart", "sbtCreateDesktopShortcut"};
        int lastX = -1;
        for (const char* name : order) {
            TSpeedButton* b = button(frame, name);
            QVERIFY2(b, name);
            const bool shouldShow = std::find_if(std::begin(visible), std::end(visible), [&](const char* v) {
                                        return qstrcmp(v, name) == 0;
                                    }) != std::end(visible);
            QCOMPARE(b->isVisible(), shouldShow);
            if (!shouldShow)
                continue;
            QCOMPARE(b->size(), QSize(120, 48));
            QVERIFY(b->x() > lastX);
            lastX = b->x();
        }
        // No gaps: the last visible button ends at the panel's right edge.
        QWidget* panel = frame->findChild<QWidget*>(QStringLiteral("Panel1"));
        QVERIFY(panel->width() - (lastX + 120) <= 4);
        QCOMPARE(panel->height(), 50);
        QCOMPARE(frame->findChild<QWidget*>(QStringLiteral("pnFuncBtns"))->width(), 124);
        QCOMPARE(button(frame, "sbtAutoStart")->ImageIndex(), 0);
    }

    // Screen readers and accessibility tools find every control by its name:
    // the buttons by caption or hint, inputs and lists by what they hold.
    void accessibleNames() {
        auto* frame = new TfrmMain(FWindow.get());
        frame->resize(1200, 800);
        frame->show();
        QStringList buttons;
        for (const char* name :
             {"sbtUpload", "sbtUpgradeSelf", "sbtCheckNewVersion", "sbtAutoStart", "sbtCreateDesktopShortcut",
              "sbtChangePasswd", "sbtLogout", "sbtViewStatus", "sbtViewEnvRec", "sbtAbsH"})
            buttons
                << QLatin1String(name) + '=' +
                       QAccessible::queryAccessibleInterface(button(frame, name))->text(QAccessible::Name);
        buttons << QStringLiteral("sbtRefresh=") +
                       QAccessible::queryAccessibleInterface(
                           frame->findChild<QWidget*>(QStringLiteral("sbtRefresh")))
                           ->text(QAccessible::Name);
        QCOMPARE(
            buttons,
            QStringList({QStringLiteral("sbtUpload=上传"), QStringLiteral("sbtUpgradeSelf=升级"),
                         QStringLiteral("sbtCheckNewVersion=检查新版本"),
                         QStringLiteral("sbtAutoStart=开机自动启动"),
                         QStringLiteral("sbtCreateDesktopShortcut=创建桌面快捷方式"),
                         QStringLiteral("sbtChangePasswd=修改密码"), QStringLiteral("sbtLogout=注销"),
                         QStringLiteral("sbtViewStatus=系统状态"), QStringLiteral("sbtViewEnvRec=温湿度记录"),
                         QStringLiteral("sbtAbsH=绝对湿度表"), QStringLiteral("sbtRefresh=刷新")}));
        // Every control of every view, once each view has been opened.
        for (const char* name : {"sbtViewEnvRec", "sbtAbsH", "sbtViewStatus"})
            button(frame, name)->click();
        QStringList unnamed;
        for (QWidget* w : frame->findChildren<QWidget*>()) {
            const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                                 qobject_cast<QAbstractItemView*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
                                 qobject_cast<QComboBox*>(w);
            // Parts of a composite control (a table's headers, a spin box's
            // edit) are named through the control itself.
            bool part = false;
            for (QWidget* p = w->parentWidget(); p && p != frame; p = p->parentWidget())
                part = part || qobject_cast<QAbstractItemView*>(p) || qobject_cast<QAbstractSpinBox*>(p) ||
                       qobject_cast<QComboBox*>(p);
            if (!control || part)
                continue;
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            if (!a || a->text(QAccessible::Name).trimmed().isEmpty())
                unnamed << w->metaObject()->className() + QStringLiteral(" ") + w->objectName();
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
    }

    // The frame opens the status view; a view keeps its instance while hidden.
    void viewSwitching() {
        auto* frame = new TfrmMain(FWindow.get());
        frame->show();
        TfraFunctionBase* status = frame->CurrentView();
        QVERIFY(qobject_cast<TfraStatus*>(status));
        QVERIFY(status->isVisible());
        QCOMPARE(status->State, 1);
        TSpeedButton* bStatus = button(frame, "sbtViewStatus");
        TSpeedButton* bEnv = button(frame, "sbtViewEnvRec");
        TSpeedButton* bAbs = button(frame, "sbtAbsH");
        QCOMPARE(bStatus->text(), QStringLiteral("系统状态"));
        QCOMPARE(bEnv->text(), QStringLiteral("温湿度记录"));
        QCOMPARE(bAbs->text(), QStringLiteral("绝对湿度表"));
        QCOMPARE(bStatus->size(), QSize(118, 100));
        QCOMPARE(bStatus->ImageIndex(), 1); // active image
        QCOMPARE(bEnv->ImageIndex(), 3);
        QVERIFY(bStatus->isChecked());

        bEnv->click();
        TfraFunctionBase* env = frame->CurrentView();
        QVERIFY(qobject_cast<TfraEnvRec*>(env));
        QVERIFY(env->isVisible() && !status->isVisible());
        QCOMPARE(status->State, 0);
        QCOMPARE(bStatus->ImageIndex(), 0);
        QCOMPARE(bEnv->ImageIndex(), 4);
        QVERIFY(bEnv->isChecked() && !bStatus->isChecked());

        bEnv->click(); // the view already shown: nothing changes
        QCOMPARE(frame->CurrentView(), env);
        QVERIFY(env->isVisible());
        QVERIFY(bEnv->isChecked());

        bAbs->click();
        QVERIFY(qobject_cast<TfraAbsRH*>(frame->CurrentView()));
        QCOMPARE(bAbs->ImageIndex(), 7);
        bEnv->click();
        QCOMPARE(frame->CurrentView(), env); // the same instance, found again
        bStatus->click();
        QCOMPARE(frame->CurrentView(), status);
        QCOMPARE(FWindow->findChildren<TfraEnvRec*>().size(), 1);
    }

    void activeStateAndActivated() {
        auto* frame = new TfrmMain(FWindow.get());
        TSpeedButton* b = button(frame, "sbtAbsH");
        auto* v = new CountingView(frame, b);
        QCOMPARE(v->BaseImageIndex, 6);
        QVERIFY(v->isHidden());
        QVERIFY(v->SetActiveState(1));
        QCOMPARE(v->Activations, 1);
        QVERIFY(v->SetActiveState(1)); // same state: nothing happens
        QCOMPARE(v->Activations, 1);
        QCOMPARE(b->ImageIndex(), 7);
        QVERIFY(b->isChecked());
        QVERIFY(v->SetActiveState(0));
        QVERIFY(v->isHidden());
        QCOMPARE(b->ImageIndex(), 6);
        QVERIFY(!b->isChecked());
        QVERIFY(v->SetActiveState(1));
        QCOMPARE(v->Activations, 2);
        delete v;
    }

    // Views outlive the frame: a new frame re-attaches them to its own buttons.
    void viewsSurviveFrame() {
        auto* frame = new TfrmMain(FWindow.get());
        TfraFunctionBase* status = frame->CurrentView();
        delete frame;
        QCOMPARE(status->parentWidget(), FWindow.get());
        QVERIFY(!status->Button);
        QVERIFY(status->isHidden());
        auto* frame2 = new TfrmMain(FWindow.get());
        frame2->show();
        QCOMPARE(frame2->CurrentView(), status);
        QCOMPARE(status->Button.data(), button(frame2, "sbtViewStatus"));
        QVERIFY(status->isVisible());
        QVERIFY(button(frame2, "sbtViewStatus")->isChecked());
        QCOMPARE(button(frame2, "sbtViewStatus")->ImageIndex(), 1);
    }
};

QTEST_MAIN(tst_module_frame)
#include "tst_module_frame.moc"
