#include "config/app_cfg.h"
#include "config/command_line.h"
#include "config/module_consts.h"
#include "deploy/upgrade.h"
#include "platform/desktop_links.h"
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
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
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
    std::unique_ptr<TViewRegistry> FViews; // the window's views, as the main window keeps them

    QTemporaryDir FHome; // desktop, autostart and temporary folders of the buttons

    TSpeedButton* button(QWidget* frame, const char* name) {
        return frame->findChild<TSpeedButton*>(QLatin1String(name));
    }
    // In the private home here; on Windows in the user's own folders.
    static QString desktopLink() {
        return Platform::SpecialFolder(Platform::LinkFolder::Desktop) + Platform::LinkFileName(QStringLiteral("Merolan"));
    }
    static QString autostartLink() {
        return Platform::SpecialFolder(Platform::LinkFolder::Autostart) +
               Platform::LinkFileName(QStringLiteral("Merolan"));
    }
    // The link file is there. (A Windows shortcut is a link to Qt, whose
    // exists() follows it; Wine resolves the Chinese folder names of its
    // target to '?', so the folder's own list is asked.)
    static bool linkFileExists(const QString& link) {
        const QFileInfo info(link);
        return info.dir().entryList(QDir::Files | QDir::System | QDir::Hidden).contains(info.fileName());
    }
    // How a link file of the platform begins: a desktop entry, or a shell link's header.
    static QByteArray linkFileStart() {
        return autostartLink().endsWith(QLatin1String(".lnk")) ? QByteArray("L\0\0\0", 4)
                                                               : QByteArray("[Desktop Entry]");
    }

    static QString otherSystem() {
        return TargetOS == QLatin1String("WIN64") ? QStringLiteral("LINUX64") : QStringLiteral("WIN64");
    }
    // The stored release's stamp relative to this build: "none" (no row),
    // "null", "older", "equal", "newer"; "foreign", a newer one of another
    // system.
    void storeVersion(const QString& stored) {
        F.Exec(QStringLiteral("delete from desktop_app_modules"));
        F.Exec(QStringLiteral("delete from desktop_app_files"));
        if (stored == QLatin1String("none"))
            return;
        if (stored == QLatin1String("foreign")) {
            // A newer release of the other system of a mixed fleet, told by fn64.
            F.Exec(QStringLiteral("insert into desktop_app_modules(module_name, fn64, v64) "
                                  "values('%1', '%2', '2999-12-31 23:59:59')")
                       .arg(ModulePath, otherSystem().startsWith(QLatin1String("WIN"))
                                            ? QStringLiteral("Merolan.exe")
                                            : QStringLiteral("merolan")));
            return;
        }
        const QString v = stored == QLatin1String("null")    ? QStringLiteral("null")
                          : stored == QLatin1String("older") ? QStringLiteral("'2000-01-01 00:00:00'")
                          : stored == QLatin1String("newer") ? QStringLiteral("'2999-12-31 23:59:59'")
                                                             : "'" + ModuleVersion + "'";
        F.Exec(QStringLiteral("insert into desktop_app_modules(module_name, v64) values('%1', %2)")
                   .arg(ModulePath, v));
    }
    // Information boxes carry the application's title; only kind and text matter here.
    QList<std::pair<MessageBox::Kind, QString>> boxes() const {
        QList<std::pair<MessageBox::Kind, QString>> l;
        for (const auto& b : F.Boxes)
            l.append({b.Kind, b.Text});
        return l;
    }

private slots:
    void initTestCase() {
        QVERIFY2(F.SetUp(QStringLiteral("merolan_t_frame")), qPrintable(F.Error));
        // Never the real desktop, autostart or temporary folder.
        qputenv("HOME", FHome.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", FHome.filePath(QStringLiteral(".config")).toUtf8());
        qputenv("TMPDIR", FHome.filePath(QStringLiteral("tmp")).toUtf8());
        qunsetenv("TEMP");
        qunsetenv("TMP");
        QDir().mkpath(FHome.filePath(QStringLiteral("tmp")));
        QDir().mkpath(FHome.filePath(QStringLiteral("Desktop")));
    }
    void cleanupTestCase() {
        FWindow.reset();
        FViews.reset();
        F.TearDown();
    }
    void init() {
        FWindow = std::make_unique<QWidget>();
        FViews = std::make_unique<TViewRegistry>(F.Context());
        FWindow->resize(1200, 800);
        FWindow->show();
        SetCommandLine({QStringLiteral("merolan")});
        F.Boxes.clear();
    }
    void cleanup() {
        FWindow.reset();
        FViews.reset();
        storeVersion(QStringLiteral("none"));
        SetCommandLine({QStringLiteral("merolan")});
    }

    // Upload only with the admin option and a build newer than the stored
    // release; upgrade only when the stored release is newer.
    void deploymentButtonsShown_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("option");
        QTest::addColumn<bool>("upload");
        QTest::addColumn<bool>("upgrade");
        QTest::newRow("admin, no release") << "none"
                                           << "--admin" << true << false;
        QTest::newRow("admin, v64 NULL") << "null"
                                         << "--admin" << true << false;
        QTest::newRow("admin, older release") << "older"
                                              << "--admin" << true << false;
        QTest::newRow("one dash admin, older release") << "older"
                                                       << "-admin" << true << false;
        QTest::newRow("admin, equal release") << "equal"
                                              << "--admin" << false << false;
        QTest::newRow("admin, newer release") << "newer"
                                              << "--admin" << false << true;
        QTest::newRow("no admin, no release") << "none"
                                              << "" << false << false;
        QTest::newRow("no admin, older release") << "older"
                                                 << "" << false << false;
        QTest::newRow("no admin, newer release") << "newer"
                                                 << "" << false << true;
        QTest::newRow("other option, older release") << "older"
                                                     << "--administrator" << false << false;
        // Another system's release is none for this one.
        QTest::newRow("admin, newer release of another system") << "foreign"
                                                                << "--admin" << true << false;
        QTest::newRow("no admin, newer release of another system") << "foreign"
                                                                   << "" << false << false;
    }
    void deploymentButtonsShown() {
        QFETCH(QString, stored);
        QFETCH(QString, option);
        QFETCH(bool, upload);
        QFETCH(bool, upgrade);
        storeVersion(stored);
        QStringList args{QStringLiteral("merolan")};
        if (!option.isEmpty())
            args << option;
        SetCommandLine(args);
        auto* frame = new TfrmMain(FWindow.get(), *FViews);
        frame->show();
        QCOMPARE(button(frame, "sbtUpload")->isVisible(), upload);
        QCOMPARE(button(frame, "sbtUpgradeSelf")->isVisible(), upgrade);
        QVERIFY(button(frame, "sbtCheckNewVersion")->isVisible());
        QVERIFY(F.Boxes.isEmpty());
    }

    // The version check: up to date unless the stored release is newer; then
    // the upgrade is offered and, on OK, run (a release that fails the
    // signature check is refused with the error box and nothing is started).
    void checkNewVersion_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("texts"); // the boxes in order
        const QString upToDate = QStringLiteral("已经是最新版本，不需要升级");
        const QString offer = QStringLiteral("发现新版本，现在升级吗？");
        QTest::newRow("no release") << "none" << true << QStringList{upToDate};
        QTest::newRow("v64 NULL") << "null" << true << QStringList{upToDate};
        QTest::newRow("older release") << "older" << true << QStringList{upToDate};
        QTest::newRow("equal release") << "equal" << true << QStringList{upToDate};
        QTest::newRow("newer release, cancelled") << "newer" << false << QStringList{offer};
        QTest::newRow("newer release, unsigned, OK") << "newer" << true << QStringList{offer, "refused"};
        // Not offered; on Linux the box says where this system's upgrades come from.
        QTest::newRow("newer release of another system")
            << "foreign" << true
            << QStringList{TargetOS.startsWith(QLatin1String("LINUX"))
                               ? QStringLiteral("数据库中的发布版本是 %1 "
                                                "系统的，不适用于本系统；本系统（%2）的升级随其软件包提供。")
                                     .arg(otherSystem(), TargetOS)
                               : upToDate};
    }
    void checkNewVersion() {
        QFETCH(QString, stored);
        QFETCH(bool, answer);
        QFETCH(QStringList, texts);
        storeVersion(stored);
        if (stored == QLatin1String("newer")) {
            // An unsigned program as the stored release, in the right stream form.
            F.Exec(QStringLiteral(
                       "insert into desktop_app_files(app_name, target_OS, app_ver, part_no, file_data) "
                       "values('%1', '%2', '2999-12-31 23:59:59', 0, x'%3')")
                       .arg(ModulePath, TargetOS,
                            QString::fromLatin1(PackBytes(QByteArrayLiteral("not a program")).toHex())));
        }
        auto* frame = new TfrmMain(FWindow.get(), *FViews);
        frame->show();
        if (stored == QLatin1String("newer"))
            F.AnswerNext(answer); // only the offer asks
        button(frame, "sbtCheckNewVersion")->click();
        QCOMPARE(F.Boxes.size(), texts.size());
        for (int i = 0; i < texts.size(); ++i) {
            if (texts[i] == QLatin1String("refused")) {
                QCOMPARE(F.Boxes[i].Kind, MessageBox::Kind::Error);
                QVERIFY2(F.Boxes[i].Text.contains(QStringLiteral("已被拒绝")), qPrintable(F.Boxes[i].Text));
            } else {
                QCOMPARE(F.Boxes[i].Text, texts[i]);
                QCOMPARE(F.Boxes[i].Kind, texts[i].endsWith(QStringLiteral("吗？"))
                                              ? MessageBox::Kind::Confirmation
                                              : MessageBox::Kind::Information);
            }
        }
        // Nothing was left in the temporary folder and nothing quit.
        QCOMPARE(QDir(FHome.filePath(QStringLiteral("tmp")))
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    }

    // An upload that is refused (this test program carries no signature)
    // stores nothing, registers the privileges, and the box says both.
    void uploadRefusedSaysBoth() {
        storeVersion(QStringLiteral("none"));
        F.Exec(QStringLiteral("delete from sys_trees where tree_name='系统权限' and parent_id is not null"));
        SetCommandLine({QStringLiteral("merolan"), QStringLiteral("--admin")});
        auto* frame = new TfrmMain(FWindow.get(), *FViews);
        frame->show();
        QVERIFY(button(frame, "sbtUpload")->isVisible());
        button(frame, "sbtUpload")->click();
        QCOMPARE(F.Boxes.size(), 1);
        QCOMPARE(F.Boxes[0].Kind, MessageBox::Kind::Error);
        QVERIFY2(F.Boxes[0].Text.startsWith(QStringLiteral("上传被拒绝：")) &&
                     F.Boxes[0].Text.endsWith(
                         QStringLiteral("模块的权限 “Veyra智慧生产系统/Merolan”（2000） 已注册。")),
                 qPrintable(F.Boxes[0].Text));
        QCOMPARE(F.Scalar(QStringLiteral("select count(*) from desktop_app_modules")), QStringLiteral("0"));
        QCOMPARE(F.Scalar(QStringLiteral("select count(*) from desktop_app_files")), QStringLiteral("0"));
        QCOMPARE(F.Scalar(QStringLiteral(
                     "select node_text from sys_trees where tree_name='系统权限' and node_data=2000")),
                 QStringLiteral("Veyra智慧生产系统/Merolan"));
    }

    // The shortcut button writes the link and says so.
    void createDesktopShortcut() {
        QVERIFY(Platform::RemoveShellLink(desktopLink()));
        auto* frame = new TfrmMain(FWindow.get(), *FViews);
        button(frame, "sbtCreateDesktopShortcut")->click();
        QCOMPARE(boxes(),
                 (QList<std::pair<MessageBox::Kind, QString>>{
                     {MessageBox::Kind::Information, QStringLiteral("在桌面上创建快捷方式成功：Merolan")}}));
        QVERIFY(linkFileExists(desktopLink()));
        QVERIFY(QFile::exists(GetModuleConfigDir() +
                              QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
    }

    // The autostart button's image tells the state of this run: 0 at start,
    // whatever exists; each click toggles it, creating or removing the link.
    void autostartToggles() {
        // An entry left by an earlier run: the first click still creates it.
        QDir().mkpath(QFileInfo(autostartLink()).path());
        QFile old(autostartLink());
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("stale");
        old.close();
        auto* frame = new TfrmMain(FWindow.get(), *FViews);
        TSpeedButton* b = button(frame, "sbtAutoStart");
        QCOMPARE(b->ImageIndex(), 0);
        for (int expected : {1, 0, 1, 0}) {
            b->click();
            QCOMPARE(b->ImageIndex(), expected);
            QCOMPARE(linkFileExists(autostartLink()), expected == 1);
            if (expected == 1) {
                QFile f(autostartLink());
                QVERIFY(f.open(QIODevice::ReadOnly));
                QVERIFY(f.readAll().startsWith(linkFileStart()));
            }
        }
        QVERIFY(F.Boxes.isEmpty());
        // A fresh frame starts at 0 again.
        b->click();
        auto* frame2 = new TfrmMain(FWindow.get(), *FViews);
        QCOMPARE(button(frame2, "sbtAutoStart")->ImageIndex(), 0);
    }

    void toolButtonsPackRight() {
        auto* frame = new TfrmMain(FWindow.get(), *FViews);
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
        auto* frame = new TfrmMain(FWindow.get(), *FViews);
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
        auto* frame = new TfrmMain(FWindow.get(), *FViews);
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
        auto* frame = new TfrmMain(FWindow.get(), *FViews);
        TSpeedButton* b = button(frame, "sbtAbsH");
        auto* v = new CountingView(frame, F.Context());
        v->Attach(frame->ViewArea(), b);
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
        auto* frame = new TfrmMain(FWindow.get(), *FViews);
        TfraFunctionBase* status = frame->CurrentView();
        delete frame;
        QCOMPARE(status->parentWidget(), FWindow.get());
        QVERIFY(!status->Button);
        QVERIFY(status->isHidden());
        auto* frame2 = new TfrmMain(FWindow.get(), *FViews);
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
