/*
 * Every 5 ms a timer compares the active modal dialog's name with the front step of a queue and
 * runs that step on a match. A modal exec() spins an event loop of its own, so the timer keeps
 * firing while the test is blocked inside the call. The free functions find widgets by objectName
 * and are what the steps are made of.
 */
#include "support/dialog_script.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

DialogScript::DialogScript() {
    connect(&FTimer, &QTimer::timeout, this, &DialogScript::poll);
    FTimer.start(5);
}

DialogScript::~DialogScript() = default;

DialogScript& DialogScript::On(const QString& dialogName, std::function<void(QWidget*)> action) {
    FSteps.push_back({dialogName, std::move(action)});
    return *this;
}

void DialogScript::poll() {
    if (FSteps.empty())
        return;
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || modal->objectName() != FSteps.front().Name)
        return;
    // The step leaves the queue before it runs: its action may open another modal dialog, whose
    // event loop calls poll again, and that call must find the following step in front.
    Step step = std::move(FSteps.front());
    FSteps.pop_front();
    step.Action(modal);
}

void SetText(QWidget* dialog, const char* editName, const QString& text) {
    auto* e = dialog->findChild<QLineEdit*>(QLatin1String(editName));
    QVERIFY2(e, editName);
    e->setText(text);
}

void Click(QWidget* dialog, const char* buttonName) {
    auto* b = dialog->findChild<QAbstractButton*>(QLatin1String(buttonName));
    QVERIFY2(b, buttonName);
    b->click();
}

QString TextOf(QWidget* dialog, const char* widgetName) {
    if (auto* e = dialog->findChild<QLineEdit*>(QLatin1String(widgetName)))
        return e->text();
    if (auto* l = dialog->findChild<QLabel*>(QLatin1String(widgetName)))
        return l->text();
    return QStringLiteral("<no widget %1>").arg(QLatin1String(widgetName));
}

const QString LoginDialogName = QStringLiteral("dlgUserLogin");

std::function<void(QWidget*)> LogIn(const QString& loginID, const QString& password) {
    return [loginID, password](QWidget* d) {
        SetText(d, "leLoginID", loginID);
        SetText(d, "lePasswd", password);
        Click(d, "bbtOK");
    };
}

void Cancel(QWidget* dialog) {
    Click(dialog, "bbtCancel");
}
