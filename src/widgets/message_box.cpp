/*
 * Shows a modal message box and waits for its answer, true for OK.
 */
#include "widgets/message_box.h"

#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

bool ShowMessageBoxOnScreen(MessageBox::Kind kind, const QString& title, const QString& text,
                            QObject* parent) {
    using MessageBox::Kind;
    const QMessageBox::Icon icon = kind == Kind::Error          ? QMessageBox::Critical
                                   : kind == Kind::Confirmation ? QMessageBox::Question
                                                                : QMessageBox::Information;
    QWidget* owner = nullptr;
    // The parent may be a plain object, so the chain is climbed to the nearest widget; if there is
    // none, the box has no owner.
    for (QObject* o = parent; o && !owner; o = o->parent())
        owner = qobject_cast<QWidget*>(o);
    QMessageBox box(icon, title, text, QMessageBox::Ok, owner);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    if (kind == Kind::Confirmation) {
        box.addButton(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
        box.setDefaultButton(QMessageBox::Ok);
    }
    // Escape or closing the window counts as Cancel in a confirmation and gives false. With OK as
    // the only button, Qt takes it as the escape button, so the answer is true.
    return box.exec() == QMessageBox::Ok;
}
