/*
 * Builds every box in one function, show, which the public calls reach with their own kind and
 * title. An installed handler gets the box first and its answer is returned; otherwise a modal
 * QMessageBox runs and show returns true only for OK. ShowException reduces an exception to text
 * and ends in the same error box.
 */
#include "shell/message_box.h"

#include "config/exception.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace MessageBox {
namespace {
Handler g_handler;

bool show(Kind kind, const QString& title, const QString& text, QWidget* parent) {
    if (g_handler)
        return g_handler(kind, title, text);
    const QMessageBox::Icon icon = kind == Kind::Error          ? QMessageBox::Critical
                                   : kind == Kind::Confirmation ? QMessageBox::Question
                                                                : QMessageBox::Information;
    // Each kind starts with OK alone, so closing an information or error box also counts as OK.
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    // The interface is Chinese throughout, whatever the platform's language.
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    // With a Cancel button present, Escape or closing the window means Cancel, so Confirm answers
    // false.
    if (kind == Kind::Confirmation) {
        box.addButton(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
        box.setDefaultButton(QMessageBox::Ok);
    }
    return box.exec() == QMessageBox::Ok;
}
} // namespace

void ShowInfo(const QString& text, QWidget* parent, const QString& title) {
    show(Kind::Information, title.isEmpty() ? QApplication::applicationDisplayName() : title, text, parent);
}

void ShowError(const QString& text, QWidget* parent) {
    show(Kind::Error, QStringLiteral("错误"), text, parent);
}

bool Confirm(const QString& text, QWidget* parent) {
    return show(Kind::Confirmation, QApplication::applicationDisplayName(), text, parent);
}

void SetHandler(Handler handler) {
    g_handler = std::move(handler);
}

} // namespace MessageBox

void ShowException(const std::exception& e, QWidget* parent) {
    // An Exception carries its own QString message; the text of other exceptions is read as UTF-8.
    const auto* ex = dynamic_cast<const Exception*>(&e);
    MessageBox::ShowError(ex ? ex->Message() : QString::fromUtf8(e.what()), parent);
}
