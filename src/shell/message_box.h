#pragma once

#include <QString>

#include <exception>
#include <functional>

class QWidget;

// Every message box of the program goes through here, so tests can answer
// them without a modal loop.
namespace MessageBox {

enum class Kind { Information, Error, Confirmation };

// Information box with an OK button; title: the application's title unless given.
void ShowInfo(const QString& text, QWidget* parent = nullptr, const QString& title = QString());
// Error box titled "错误" with an OK button.
void ShowError(const QString& text, QWidget* parent = nullptr);
// Confirmation with OK and Cancel; true for OK.
bool Confirm(const QString& text, QWidget* parent = nullptr);

// Tests install a handler that receives each box instead of the screen and
// answers it (the answer matters only for confirmations). Pass nullptr to
// restore real boxes.
using Handler = std::function<bool(Kind kind, const QString& title, const QString& text)>;
void SetHandler(Handler handler);

} // namespace MessageBox

// Shows an unexpected error the way the application's standard error box does.
void ShowException(const std::exception& e, QWidget* parent = nullptr);

// Runs a user-started operation; an error it raises ends it and is shown in
// the standard error box (errors must not cross Qt's event dispatch).
template <typename F> void RunGuarded(QWidget* parent, F&& operation) {
    try {
        operation();
    } catch (const std::exception& e) {
        ShowException(e, parent);
    }
}
