#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>

class QWidget;

// Scripts modal dialogs from a test: each step waits until a modal dialog
// with the given objectName is active, then acts on it (fill fields, click
// a button). Steps run in order, inside the dialog's own event loop.
class DialogScript : public QObject {
    Q_OBJECT
public:
    DialogScript();
    ~DialogScript() override;

    DialogScript& On(const QString& dialogName, std::function<void(QWidget*)> action);
    bool Done() const { return FSteps.empty(); }
    int Pending() const { return int(FSteps.size()); }

private:
    void poll();
    struct Step {
        QString Name;
        std::function<void(QWidget*)> Action;
    };
    std::deque<Step> FSteps;
    QTimer FTimer;
};

// Helpers for the steps.
void SetText(QWidget* dialog, const char* editName, const QString& text);
void Click(QWidget* dialog, const char* buttonName);
QString TextOf(QWidget* dialog, const char* widgetName);

// The login dialog's objectName, and steps for it.
extern const QString LoginDialogName;
std::function<void(QWidget*)> LogIn(const QString& loginID, const QString& password);
void Cancel(QWidget* dialog);
