/*
 * Routes each message box through show, which picks one receiver, and turns exceptions into error
 * boxes on the same path. The receivers, the title and the hourglass hook are globals without a
 * lock, replaced through their setters.
 */
#include "base/user_messages.h"

#include "base/exception.h"

#include <QCoreApplication>
#include <QVariant>

namespace MessageBox {
namespace {
Handler g_handler;
Presenter g_presenter;
std::function<void(const QString&)> g_unattended;

QString g_title;

QString applicationTitle() {
    return g_title.isEmpty() ? QCoreApplication::applicationName() : g_title;
}

// The first receiver installed wins: handler, then presenter, then the unattended sink, with
// qWarning last. The handler is not given the parent.
bool show(Kind kind, const QString& title, const QString& text, QObject* parent) {
    if (g_handler)
        return g_handler(kind, title, text);
    if (g_presenter)
        return g_presenter(kind, title, text, parent);
    const QString line = title + QStringLiteral(": ") + text;
    if (g_unattended)
        g_unattended(line);
    else
        qWarning("%s", qUtf8Printable(line));
    return true;
}
} // namespace

void ShowInfo(const QString& text, QObject* parent, const QString& title) {
    show(Kind::Information, title.isEmpty() ? applicationTitle() : title, text, parent);
}

void ShowError(const QString& text, QObject* parent) {
    show(Kind::Error, QStringLiteral("错误"), text, parent);
}

bool Confirm(const QString& text, QObject* parent) {
    return show(Kind::Confirmation, applicationTitle(), text, parent);
}

void SetHandler(Handler handler) {
    g_handler = std::move(handler);
}

void SetUnattendedSink(std::function<void(const QString& line)> sink) {
    g_unattended = std::move(sink);
}

void SetApplicationTitle(const QString& title) {
    g_title = title;
}

void SetPresenter(Presenter presenter) {
    g_presenter = std::move(presenter);
}

} // namespace MessageBox

QString ExceptionText(const std::exception& e) {
    // The pointer form of the cast yields null for foreign exceptions, whose what() is then read
    // as UTF-8.
    const auto* ex = dynamic_cast<const Exception*>(&e);
    return ex ? ex->Message() : QString::fromUtf8(e.what());
}

void ShowException(const std::exception& e, QObject* parent) {
    MessageBox::ShowError(ExceptionText(e), parent);
}

namespace {
// Called with true and false in pairs, once per THourglass, so a hook must count them for nesting
// to work. Changing it while an object lives splits a pair between two hooks.
THourglass::Hook g_hourglassHook;
} // namespace

THourglass::THourglass() {
    if (g_hourglassHook)
        g_hourglassHook(true);
}

THourglass::~THourglass() {
    if (g_hourglassHook)
        g_hourglassHook(false);
}

void THourglass::SetHook(Hook hook) {
    g_hourglassHook = std::move(hook);
}
