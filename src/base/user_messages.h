#pragma once

#include <QString>

#include <exception>
#include <functional>

class QObject;

// Every message box of the program goes through here, so the lower layers
// can show one without knowing widgets, and tests can answer them without a
// modal loop. The GUI installs the presenter that puts boxes on the screen.
namespace MessageBox {

enum class Kind { Information, Error, Confirmation };

// Information box with an OK button; title: the application's title unless given.
void ShowInfo(const QString& text, QObject* parent = nullptr, const QString& title = QString());
// Error box titled "错误" with an OK button.
void ShowError(const QString& text, QObject* parent = nullptr);
// Confirmation with OK and Cancel; true for OK.
bool Confirm(const QString& text, QObject* parent = nullptr);

// Receives each box and answers it (the answer matters only for confirmations).
using Handler = std::function<bool(Kind kind, const QString& title, const QString& text)>;
using Presenter = std::function<bool(Kind kind, const QString& title, const QString& text, QObject* parent)>;

// Tests install a handler that takes the boxes instead of the screen; pass
// nullptr to go back to the presenter.
void SetHandler(Handler handler);
// The GUI's way of showing a box. Without one a box is handed to the
// unattended sink (the log, once start-up installed it) and answered with OK,
// so a program without a screen never waits for nobody.
void SetPresenter(Presenter presenter);
void SetUnattendedSink(std::function<void(const QString& line)> sink);
// The application's title, which information boxes carry. Kept here rather
// than as Qt's display name, which Qt would append to every window caption.
void SetApplicationTitle(const QString& title);

} // namespace MessageBox

// The text of an error as the standard error box shows it.
QString ExceptionText(const std::exception& e);
// Shows an unexpected error the way the application's standard error box does.
void ShowException(const std::exception& e, QObject* parent = nullptr);

// Runs a user-started operation; an error it raises ends it and is shown in
// the standard error box (errors must not cross Qt's event dispatch).
template <typename F> void RunGuarded(QObject* parent, F&& operation) {
    try {
        operation();
    } catch (const std::exception& e) {
        ShowException(e, parent);
    }
}

// The hourglass for the lifetime of the object, restored on every exit path.
// The GUI installs what turns the cursor; nested objects nest.
class THourglass {
public:
    THourglass();
    ~THourglass();
    THourglass(const THourglass&) = delete;
    THourglass& operator=(const THourglass&) = delete;

    using Hook = std::function<void(bool busy)>;
    static void SetHook(Hook hook);
};
