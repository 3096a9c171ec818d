#pragma once

#include "views/fra_function_base.h"

#include <QFrame>
#include <QList>
#include <QPixmap>

class QButtonGroup;
class QHBoxLayout;
class TSpeedButton;

// The module frame: tool bar, function buttons and the one function view
// shown beside them.
class TfrmMain : public QFrame {
    Q_OBJECT
public:
    // Compares versions with the database (may raise) and opens the status
    // view; the function views come from the main window's registry.
    TfrmMain(QWidget* mainWindow, TViewRegistry& views);
    ~TfrmMain() override;

    // Where the function views are placed.
    QWidget* ViewArea() const { return FViewArea; }
    TfraFunctionBase* CurrentView() const { return FCurrentView; }

public slots:
    void FuncBtnClick(TSpeedButton* sender);
    void sbtLogoutClick();
    void sbtChangePasswdClick();
    void sbtCheckNewVersionClick();
    void sbtCreateDesktopShortcutClick();
    void sbtAutoStartClick();
    void sbtUpgradeSelfClick();
    void sbtUploadClick();
    void sbtOpJournalClick();
    void pnFuncBtnsClick() {}

private:
    TSpeedButton* makeToolButton(const char* name, const QString& tip);
    TSpeedButton* makeFuncButton(const char* name, const QString& caption, int imageIndex);
    void layoutToolButtons();
    bool eventFilter(QObject* watched, QEvent* event) override;

    QList<QPixmap> imlFuncBtns;
    QList<QPixmap> imlModuleBtns;
    QList<QPixmap> FToolFaces;
    QFrame* Panel1;
    QFrame* pnFuncBtns;
    QWidget* FViewArea;
    QButtonGroup* FFuncGroup;
    TSpeedButton* sbtAutoStart;
    TSpeedButton* sbtCheckNewVersion;
    TSpeedButton* sbtCreateDesktopShortcut;
    TSpeedButton* sbtLogout;
    TSpeedButton* sbtChangePasswd;
    TSpeedButton* sbtViewStatus;
    TSpeedButton* sbtUpgradeSelf;
    TSpeedButton* sbtUpload;
    TSpeedButton* sbtOpJournal;
    TSpeedButton* sbtAbsH;
    TSpeedButton* sbtViewEnvRec;
    TViewRegistry& FViews;
    TfraFunctionBase* FCurrentView = nullptr;
};
