#include "shell/fra_main.h"

#include "config/command_line.h"
#include "config/module_consts.h"
#include "db/DM.h"
#include "deploy/desktop_shortcut.h"
#include "deploy/module_registration.h"
#include "deploy/upgrade.h"
#include "shell/main.h"
#include "views/dlg_op_journal.h"
#include "views/fra_abs_rh.h"
#include "views/fra_env_rec.h"
#include "views/fra_status.h"
#include "views/login_sequence.h"
#include "widgets/form_helpers.h"
#include "widgets/message_box.h"
#include "widgets/speed_button.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {
// A name without a picture in the resources gives a null pixmap, not an error, so a misspelt name
// shows up only as a missing image.
QPixmap image(const char* name) {
    return QPixmap(QStringLiteral(":/images/%1.png").arg(QLatin1String(name)));
}

// Starts from a copy of the widget's font, so that the family and weight stay and only the size
// changes.
void setPixelSize(QWidget* w, int pixelSize) {
    QFont f = w->font();
    f.setPixelSize(pixelSize);
    w->setFont(f);
}
} // namespace

TfrmMain::TfrmMain(QWidget* mainWindow, TViewRegistry& views) : QFrame(mainWindow), FViews(views) {
    setObjectName(QStringLiteral("frmMain"));
    resize(1009, 657);
    QFont f = font();
    f.setPixelSize(16);
    setFont(f);

    for (const char* n : {"func_status_0", "func_status_1", "func_status_2", "func_envrec_0", "func_envrec_1",
                          "func_envrec_2", "func_absh_0", "func_absh_1", "func_absh_2"})
        imlFuncBtns.append(image(n));
    imlModuleBtns = {image("tool_autostart_off"), image("tool_autostart_on")};

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setFixedHeight(50);
    outer->addWidget(Panel1);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    outer->addLayout(body, 1);

    pnFuncBtns = new QFrame(this);
    pnFuncBtns->setObjectName(QStringLiteral("pnFuncBtns"));
    pnFuncBtns->setFrameStyle(QFrame::Box | QFrame::Sunken);
    pnFuncBtns->setFixedWidth(124);
    pnFuncBtns->installEventFilter(this);
    body->addWidget(pnFuncBtns);
    // Dark bars, so the lime tool faces and the white captions read well.
    for (QFrame* bar : {Panel1, pnFuncBtns}) {
        QPalette p = bar->palette();
        p.setColor(QPalette::Window, QColor(20, 38, 58));
        bar->setPalette(p);
        bar->setAutoFillBackground(true);
    }

    FViewArea = new QWidget(this);
    FViewArea->setObjectName(QStringLiteral("pnViews"));
    FViewArea->setAutoFillBackground(true); // views draw on the ordinary window colour
    auto* viewLayout = new QVBoxLayout(FViewArea);
    viewLayout->setContentsMargins(0, 0, 0, 0);
    body->addWidget(FViewArea, 1);

    // Fields in their declared order.
    sbtAutoStart = makeToolButton("sbtAutoStart", QStringLiteral("开机自动启动"));
    sbtAutoStart->SetImages(&imlModuleBtns);
    sbtAutoStart->SetImageIndex(0);
    sbtCheckNewVersion = makeToolButton("sbtCheckNewVersion", QStringLiteral("检查新版本"));
    sbtCreateDesktopShortcut = makeToolButton("sbtCreateDesktopShortcut", QStringLiteral("创建桌面快捷方式"));
    sbtLogout = makeToolButton("sbtLogout", QStringLiteral("注销"));
    sbtChangePasswd = makeToolButton("sbtChangePasswd", QStringLiteral("修改密码"));
    sbtViewStatus = makeFuncButton("sbtViewStatus", QStringLiteral("系统状态"), 0);
    sbtUpgradeSelf = makeToolButton("sbtUpgradeSelf", QStringLiteral("升级"));
    sbtUpload = makeToolButton("sbtUpload", QStringLiteral("上传"));
    // No face of its own among the tool bar's pictures: its caption stands in.
    sbtOpJournal = makeToolButton("sbtOpJournal", QStringLiteral("操作记录"));
    sbtOpJournal->setText(QStringLiteral("操作记录"));
    sbtAbsH = makeFuncButton("sbtAbsH", QStringLiteral("绝对湿度表"), 6);
    sbtViewEnvRec = makeFuncButton("sbtViewEnvRec", QStringLiteral("温湿度记录"), 3);

    FToolFaces = {image("tool_check"),  image("tool_shortcut"), image("tool_logout"),
                  image("tool_passwd"), image("tool_upgrade"),  image("tool_upload")};
    const std::pair<TSpeedButton*, int> faces[] = {{sbtCheckNewVersion, 0}, {sbtCreateDesktopShortcut, 1},
                                                   {sbtLogout, 2},          {sbtChangePasswd, 3},
                                                   {sbtUpgradeSelf, 4},     {sbtUpload, 5}};
    for (const auto& [button, index] : faces) {
        button->setIcon(QIcon(FToolFaces[index]));
        button->setIconSize(QSize(120, 48));
    }
    layoutToolButtons();

    auto* funcLayout = new QVBoxLayout(pnFuncBtns);
    funcLayout->setContentsMargins(2, 2, 2, 2);
    funcLayout->setSpacing(5);
    funcLayout->addWidget(sbtViewStatus);
    funcLayout->addWidget(sbtViewEnvRec);
    funcLayout->addStretch(1);
    funcLayout->addWidget(sbtAbsH);

    FFuncGroup = new QButtonGroup(this);
    FFuncGroup->setExclusive(false); // all buttons may be up at once
    for (TSpeedButton* b : {sbtViewStatus, sbtViewEnvRec, sbtAbsH}) {
        FFuncGroup->addButton(b, 1);
        connect(b, &QToolButton::clicked, this, [this, b] { FuncBtnClick(b); });
    }
    connect(sbtLogout, &QToolButton::clicked, this, &TfrmMain::sbtLogoutClick);
    connect(sbtChangePasswd, &QToolButton::clicked, this, &TfrmMain::sbtChangePasswdClick);
    connect(sbtCheckNewVersion, &QToolButton::clicked, this, &TfrmMain::sbtCheckNewVersionClick);
    connect(sbtCreateDesktopShortcut, &QToolButton::clicked, this, &TfrmMain::sbtCreateDesktopShortcutClick);
    connect(sbtAutoStart, &QToolButton::clicked, this, &TfrmMain::sbtAutoStartClick);
    connect(sbtUpgradeSelf, &QToolButton::clicked, this, &TfrmMain::sbtUpgradeSelfClick);
    connect(sbtUpload, &QToolButton::clicked, this, &TfrmMain::sbtUploadClick);
    connect(sbtOpJournal, &QToolButton::clicked, this, &TfrmMain::sbtOpJournalClick);

    const int cmp = CompareWithDBVersion(FViews.Context().AppDB());
    sbtUpload->setVisible(HasOption(QStringLiteral("admin")) && cmp > 0);
    sbtUpgradeSelf->setVisible(cmp < 0);
    sbtChangePasswd->setVisible(false);
    sbtLogout->setVisible(false);

    FViews.Bind<TfraStatus>(sbtViewStatus);
    FViews.Bind<TfraEnvRec>(sbtViewEnvRec);
    FViews.Bind<TfraAbsRH>(sbtAbsH);

    sbtViewStatus->click();
}

TfrmMain::~TfrmMain() {
    // The views outlive this frame; take them out before Qt deletes children.
    FViews.DetachAll();
}

// Makes the button without a face; the constructor adds one, from imlModuleBtns for the autostart
// button and from FToolFaces for the others.
TSpeedButton* TfrmMain::makeToolButton(const char* name, const QString& tip) {
    auto* b = new TSpeedButton(Panel1);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(tip);
    b->setAccessibleName(tip); // the face is a picture: screen readers get the hint
    b->setFixedSize(120, 48);
    SetTextColour(b, QColor(0, 255, 0));
    setPixelSize(b, 16);
    return b;
}

// Makes a checkable button, whose checked background marks the open view. imageIndex is a position
// in imlFuncBtns, which must be filled before this is called.
TSpeedButton* TfrmMain::makeFuncButton(const char* name, const QString& caption, int imageIndex) {
    auto* b = new TSpeedButton(pnFuncBtns);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setAccessibleName(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setFixedSize(118, 100);
    b->setCheckable(true);
    SetTextColour(b, Qt::white);
    setPixelSize(b, 16);
    b->setStyleSheet(
        QStringLiteral("QToolButton { border: none; } QToolButton:checked { background: #2d7bd0; }"));
    b->SetImages(&imlFuncBtns);
    b->SetImageIndex(imageIndex);
    return b;
}

void TfrmMain::layoutToolButtons() {
    auto* l = new QHBoxLayout(Panel1);
    l->setContentsMargins(0, 1, 2, 1);
    l->setSpacing(0);
    l->addStretch(1); // visible buttons pack to the right edge
    for (TSpeedButton* b : {sbtOpJournal, sbtUpload, sbtUpgradeSelf, sbtCheckNewVersion, sbtAutoStart,
                            sbtCreateDesktopShortcut, sbtChangePasswd, sbtLogout})
        l->addWidget(b);
}

// Only watches: the event still goes on to the bar, as the result is that of the base class.
bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pnFuncBtns && event->type() == QEvent::MouseButtonRelease)
        pnFuncBtnsClick();
    return QFrame::eventFilter(watched, event);
}

// Switches to the view bound to the button. The open view is first asked to give way with
// SetActiveState(0) and may refuse, which keeps it in place; otherwise the new view is fetched and
// activated. A click on the open view's own button changes no view, but the loop at the end still
// undoes the toggle that Qt made. A button without a bound class goes straight to that loop.
void TfrmMain::FuncBtnClick(TSpeedButton* sender) {
    if (const QMetaObject* cls = FViews.ClassOf(sender)) {
        // A view that fails to open (a database error) is reported.
        RunGuarded(this, [&] {
            // The returns in here leave only the lambda, so the buttons are still put right below
            // when no switch takes place.
            if (FCurrentView) {
                if (FCurrentView->metaObject()->inherits(cls))
                    return;
                if (!FCurrentView->SetActiveState(0))
                    return;
            }
            // Assigned only once GetInstance has returned: if it throws, FCurrentView still points
            // to the former view, which has already been deactivated.
            FCurrentView = FViews.GetInstance(sender, FViewArea);
            FCurrentView->SetActiveState(1);
        });
    }
    // A click toggles the button by itself; its state follows the views.
    for (TSpeedButton* b : {sbtViewStatus, sbtViewEnvRec, sbtAbsH})
        b->setChecked(FCurrentView && FCurrentView->Button == b && FCurrentView->State == 1);
}

void TfrmMain::sbtLogoutClick() {
    // Posted, not called: the window deletes this frame on logout, and a direct call would destroy
    // the button while its clicked signal is still being delivered.
    QCoreApplication::postEvent(window(), new QEvent(LogoutMessage));
}

void TfrmMain::sbtChangePasswdClick() {
    ChangeCurrentUserPassword(FViews.Context(), this);
}

// Connects first if there is no connection and gives up if that fails. A comparison below zero
// then offers the upgrade, which starts only after a yes; zero or above shows a message that
// depends on the system found for the slot.
void TfrmMain::sbtCheckNewVersionClick() {
    if (!FViews.Context().DM->AppDB->Connected() && !FViews.Context().DM->ConnectAppDB(false))
        return; // the connection error was shown
    RunGuarded(this, [this] {
        // One lookup of the slot's system serves the comparison and the box.
        const TVersionCheck check = CheckDBVersion(FViews.Context().AppDB(), true);
        if (check.Compare < 0) {
            if (MessageBox::Confirm(QStringLiteral("发现新版本，现在升级吗？"), this))
                StartUpgrade(FViews.Context().AppDB(), FViews.Context().Pipes);
        } else {
            MessageBox::ShowInfo(NoUpgradeText(check.ForeignSystem), this);
        }
    });
}

void TfrmMain::sbtCreateDesktopShortcutClick() {
    // The success box is reached only when the shortcut call returns without throwing.
    RunGuarded(this, [this] {
        CreateDesktopShortcut();
        MessageBox::ShowInfo(QStringLiteral("在桌面上创建快捷方式成功：%1").arg(ModuleTitle), this);
    });
}

// The picture index serves as the switch's state: at 0 a click creates the link and moves to 1, at
// 1 it removes the link and moves to 0. The index changes after the link call, so a call that
// throws leaves the picture as it was.
void TfrmMain::sbtAutoStartClick() {
    RunGuarded(this, [this] {
        if (sbtAutoStart->ImageIndex() == 0) {
            CreateAutostartLink();
            sbtAutoStart->SetImageIndex(1);
        } else {
            RemoveAutostartLink();
            sbtAutoStart->SetImageIndex(0);
        }
    });
}

// Starts without a question, unlike the version check; the constructor shows this button only when
// the database holds a newer version.
void TfrmMain::sbtUpgradeSelfClick() {
    RunGuarded(this, [this] { StartUpgrade(FViews.Context().AppDB(), FViews.Context().Pipes); });
}

void TfrmMain::sbtOpJournalClick() {
    ShowOpJournal(FViews.Context(), this);
}

// The registration can end in three ways: an exception goes to RunGuarded, a result with a Refusal
// text gives the error box, and one without it gives the success box.
void TfrmMain::sbtUploadClick() {
    RunGuarded(this, [this] {
        TRegistrationResult result;
        {
            // Restored before any box, the error box included.
            THourglass hourglass;
            result = RegisterModule(FViews.Context().AppDB());
        }
        if (!result.Refusal.isEmpty()) {
            // Both halves: no release was stored, the privileges were.
            MessageBox::ShowError(result.Refusal + QStringLiteral("\r\n") + RegisteredPrivilegesText(), this);
            return;
        }
        MessageBox::ShowInfo(QStringLiteral("上传成功"), this);
    });
}
