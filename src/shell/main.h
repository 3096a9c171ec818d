#pragma once

#include "store/module_context.h"
#include "views/fra_function_base.h"

#include <QEvent>
#include <QSize>
#include <QWidget>

class QLabel;
class QToolButton;

// Window messages of the main window (WM_USER + 1 and WM_USER + 3).
constexpr QEvent::Type StartMessage = QEvent::Type(1025);
constexpr QEvent::Type LogoutMessage = QEvent::Type(1027);

// The smallest client area at which every view shows all its texts whole,
// wider and taller than the design size 1125 × 596.
constexpr QSize MainWindowMinimumSize(1230, 640);

// The main window: start view with title and version, the connection and
// login at start-up, and the module frame over the start view once a person
// with the module privilege is logged in.
class TfmMain : public QWidget {
    Q_OBJECT
public:
    explicit TfmMain(const TModuleContext& context, QWidget* parent = nullptr);
    ~TfmMain() override;

    void SetStartViewVisible(bool show);
    void HandlePipeMessage(const QString& text);
    // Ended from outside (SIGTERM, SIGHUP): close as the user would and leave
    // the main loop, modal dialogs included.
    void QuitRequested();
    // The desktop session ends (a Windows logoff or shutdown) and the process
    // ends right after: the user's session row and the log's last line are
    // written now, as closing the window writes them; once only.
    void EndSession();

    QWidget* ModuleFrame = nullptr;

public slots:
    void sbtLoginClick();

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void HandleStartMessage();
    void HandleLogoutMessage();
    void OpenModuleFrame();

    QLabel* imgBackground;
    QLabel* imgCorp;
    QLabel* lbModuleName;
    QLabel* lbModuleVersion;
    QToolButton* sbtLogin;
    bool FShownOnce = false;
    bool FSessionEnded = false;
    TModuleContext FContext;
    // The function views live as long as this window; each module frame
    // binds its buttons to them.
    TViewRegistry FViews;
};
