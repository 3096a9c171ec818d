#include "shell/main.h"

#include "config/command_line.h"
#include "base/format.h"
#include "config/log.h"
#include "config/module_consts.h"
#include "db/DM.h"
#include "deploy/upgrade.h"
#include "platform/signals.h"
#include "shell/fra_main.h"
#include "store/session_holder.h"
#include "users/pipes_manager.h"
#include "views/login_sequence.h"
#include "widgets/form_helpers.h"
#include "widgets/message_box.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QResizeEvent>
#include <QScreen>
#include <QToolButton>

namespace {
// The size for which the start view was laid out; resizeEvent derives its margins from the width.
constexpr int DesignWidth = 1125;
constexpr int DesignHeight = 596;

QFont kaiFont(int pixelSize) {
    QFont f(QStringLiteral("楷体"));
    f.setPixelSize(pixelSize);
    return f;
}

} // namespace

TfmMain::TfmMain(const TModuleContext& context, QWidget* parent)
    : QWidget(parent), FContext(context), FViews(context) {
    setObjectName(QStringLiteral("fmMain"));
    setWindowIcon(QIcon(QStringLiteral(":/images/app_icon.png")));
    resize(DesignWidth, DesignHeight);
    // Below this every view would cut its texts; the window still opens at
    // its design size where the screen allows and is then maximised.
    setMinimumSize(MainWindowMinimumSize);
    QFont f = font();
    f.setPixelSize(16);
    setFont(f);

    imgBackground = new QLabel(this);
    imgBackground->setObjectName(QStringLiteral("imgBackground"));
    imgBackground->setPixmap(QPixmap(QStringLiteral(":/images/background.png")));
    imgBackground->setScaledContents(true);

    imgCorp = new QLabel(this);
    imgCorp->setObjectName(QStringLiteral("imgCorp"));
    imgCorp->setPixmap(QPixmap(QStringLiteral(":/images/logo.png")));
    imgCorp->setGeometry(16, 16, 704, 63);

    lbModuleName = new QLabel(this);
    lbModuleName->setObjectName(QStringLiteral("lbModuleName"));
    lbModuleName->setAlignment(Qt::AlignCenter);
    lbModuleName->setFont(kaiFont(96));
    SetTextColour(lbModuleName, Qt::yellow);

    lbModuleVersion = new QLabel(this);
    lbModuleVersion->setObjectName(QStringLiteral("lbModuleVersion"));
    lbModuleVersion->setAlignment(Qt::AlignCenter);
    lbModuleVersion->setFont(kaiFont(32));
    SetTextColour(lbModuleVersion, Qt::yellow);

    sbtLogin = new QToolButton(this);
    sbtLogin->setObjectName(QStringLiteral("sbtLogin"));
    sbtLogin->setAutoRaise(true);
    sbtLogin->setIcon(QIcon(QStringLiteral(":/images/login.png")));
    sbtLogin->setIconSize(QSize(120, 48));
    sbtLogin->setToolTip(QStringLiteral("登录"));
    sbtLogin->setAccessibleName(QStringLiteral("登录"));
    SetTextColour(sbtLogin, QColor(0, 255, 0));
    connect(sbtLogin, &QToolButton::clicked, this, &TfmMain::sbtLoginClick);

    // A logout, a shutdown or `kill` ends the program the way closing the
    // window does, so the session and the log are closed properly. Installed
    // before "程序启动" is logged, so a run that logged it can be ended so.
    Platform::InstallQuitRequestHandler(
        this, [this](int) { QuitRequested(); }, [this] { EndSession(); });
    FormCreate();
    CentreOnDesktop(this); // then maximised when shown
}

void TfmMain::QuitRequested() {
    close();
    // Also ends the loops of open modal dialogs; the program then leaves its
    // main loop and shuts down in the usual order.
    QCoreApplication::exit(0);
}

TfmMain::~TfmMain() {
    // Comes first, so that no quit request reaches a window that is being torn down.
    Platform::RemoveQuitRequestHandler();
    FormDestroy();
}

void TfmMain::FormCreate() {
    LogInfo(QStringLiteral("程序启动"));
    setWindowTitle(Fmt(QStringLiteral("%s[版本：%s@%s]"), ModuleTitle, TargetOS, ModuleVersion));
    lbModuleName->setText(ModuleTitle);
    lbModuleVersion->setText(Fmt(QStringLiteral("版本：%s@%s"), TargetOS, ModuleVersion));
    if (FContext.Pipes)
        FContext.Pipes->SetOnMessage([this](const QString& text) { HandlePipeMessage(text); });
}

void TfmMain::FormDestroy() {
    if (FContext.Pipes)
        FContext.Pipes->SetOnMessage(nullptr);
    // Deleted here and not left to Qt: the frame's destructor calls FViews.DetachAll(), and Qt
    // would delete child widgets only after the member FViews is gone.
    delete ModuleFrame;
    ModuleFrame = nullptr;
    EndSession();
}

void TfmMain::EndSession() {
    if (FSessionEnded)
        return;
    // Set before the work, so that a second call does nothing even if the first one failed. On
    // Windows the session's end can come first and the destructor after it.
    FSessionEnded = true;
    // Nothing may escape from here, because the destructor calls this too and an exception leaving
    // it would end the program at once.
    try {
        if (FContext.Session)
            FContext.Session->End(QStringLiteral("用户退出模块"));
    } catch (const std::exception& e) {
        LogError(QStringLiteral("结束用户会话失败：%1").arg(QString::fromUtf8(e.what())));
    }
    LogInfo(QStringLiteral("程序退出"));
}

void TfmMain::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Show events can come again, for example after the window was minimised; only the first one
    // starts the program's work.
    if (!FShownOnce) {
        FShownOnce = true;
        FormShow();
    }
}

void TfmMain::FormShow() {
    setWindowState(windowState() | Qt::WindowMaximized);
    // Posted, so that showing the window is finished before the handler blocks on the connection.
    QCoreApplication::postEvent(this, new QEvent(StartMessage));
}

bool TfmMain::event(QEvent* e) {
    if (e->type() == StartMessage) {
        HandleStartMessage();
        return true;
    }
    if (e->type() == LogoutMessage) {
        HandleLogoutMessage();
        return true;
    }
    return QWidget::event(e);
}

void TfmMain::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The labels' right margin is 1125 - 112 - 934 = 79 and the login button starts 1125 - 992 =
    // 133 from the right edge. In a window 1925 wide the labels are therefore 1925 - 112 - 79 =
    // 1734 wide and the button stands at 1792.
    const int w = width();
    imgBackground->setGeometry(rect());
    // Labels keep their left and right margins, the login button its distance to the right edge.
    lbModuleName->setGeometry(112, 88, w - 112 - (DesignWidth - 112 - 934), 106);
    lbModuleVersion->setGeometry(112, 200, w - 112 - (DesignWidth - 112 - 934), 32);
    sbtLogin->setGeometry(w - (DesignWidth - 992), 16, 120, 48);
    if (ModuleFrame)
        ModuleFrame->setGeometry(rect());
}

void TfmMain::HandleStartMessage() {
    // The start view is on screen before the connection blocks the loop.
    repaint();
    if (UpgradeSucceeded())
        MessageBox::ShowInfo(QStringLiteral("升级成功，正在运行新版本软件"), this);
    // Connects only when there is no connection yet; if that fails, the window closes without
    // offering a login.
    if (!FContext.DM->AppDB->Connected() && !FContext.DM->ConnectAppDB(false)) {
        close();
        return;
    }
    sbtLoginClick();
}

void TfmMain::sbtLoginClick() {
    RunGuarded(this, [this] {
        // When this returns false the start view stays as it is, and its login button can be used
        // again.
        if (!SessionStart(FContext, this))
            return;
        OpenModuleFrame();
    });
}

void TfmMain::OpenModuleFrame() {
    SetStartViewVisible(false);
    auto* frame = new TfrmMain(this, FViews); // may raise: the start view then stays hidden
    frame->setGeometry(rect());
    frame->show();
    // Stored only when the frame is complete, so a constructor that raises leaves no dangling
    // pointer for resizeEvent or FormDestroy.
    ModuleFrame = frame;
}

void TfmMain::HandleLogoutMessage() {
    // The frame goes before the session ends, so its views are detached while the user is still
    // logged in.
    delete ModuleFrame;
    ModuleFrame = nullptr;
    SetStartViewVisible(true);
    RunGuarded(this, [this] { FContext.CurrentSession().End(QStringLiteral("用户注销登录")); });
    // Opens the login again through the button's own connection, as a user's click would.
    sbtLogin->click();
}

void TfmMain::SetStartViewVisible(bool show) {
    imgCorp->setVisible(show);
    lbModuleName->setVisible(show);
    lbModuleVersion->setVisible(show);
    sbtLogin->setVisible(show);
}

void TfmMain::HandlePipeMessage(const QString& text) {
    // The text has to match exactly; other messages are ignored.
    if (text != QLatin1String("Bring Module To Front"))
        return;
    showMaximized();
    raise();
    activateWindow();
}
