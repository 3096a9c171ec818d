#include "shell/message_box.h"

#include "config/exception.h"

#include <QApplication>
#include <QMessageBox>

namespace MessageBox {
namespace {
Handler g_handler;

bool show(Kind kind, const QString& title, const QString& text, QWidget* parent) {
    if (g_handler)
        return g_handler(kind, title, text);
    switch (kind) {
    case Kind::Information:
        QMessageBox::information(parent, title, text, QMessageBox::Ok);
        return true;
    case Kind::Error:
        QMessageBox::critical(parent, title, text, QMessageBox::Ok);
        return true;
    case Kind::Confirmation:
        return QMessageBox::question(parent, title, text, QMessageBox::Ok | QMessageBox::Cancel,
                                     QMessageBox::Ok) == QMessageBox::Ok;
    }
    return false;
}
} // namespace

void ShowInfo(const QString& text, QWidget* parent, const QString& title) {
    show(Kind::Information, title.isEmpty() ? QApplication::applicationDisplayName() : title, text, parent);
}

void ShowError(const QString& text, QWidget* parent) { show(Kind::Error, QStringLiteral("错误"), text, parent); }

bool Confirm(const QString& text, QWidget* parent) {
    return show(Kind::Confirmation, QApplication::applicationDisplayName(), text, parent);
}

void SetHandler(Handler handler) { g_handler = std::move(handler); }

} // namespace MessageBox

void ShowException(const std::exception& e, QWidget* parent) {
    const auto* ex = dynamic_cast<const Exception*>(&e);
    MessageBox::ShowError(ex ? ex->Message() : QString::fromUtf8(e.what()), parent);
}
