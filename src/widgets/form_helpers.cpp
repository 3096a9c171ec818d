/*
 * Small helpers that build and style widgets for fixed-layout dialogs: placing, the two standard
 * buttons, colours and pixel-sized fonts.
 */
#include "widgets/form_helpers.h"

#include <QDialog>
#include <QFont>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

void CentreOnDesktop(QWidget* form) {
    // Uses the form's current size, so size it before the call; without a screen it stays where it
    // is.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        form->move(screen->availableGeometry().center() - form->rect().center());
}

QPushButton* MakeOKButton(QDialog* dialog, const QRect& geometry) {
    auto* b = new QPushButton(QIcon::fromTheme(QStringLiteral("dialog-ok")), QStringLiteral("确定"), dialog);
    b->setObjectName(QStringLiteral("bbtOK"));
    b->setGeometry(geometry);
    // Enter presses this button, but clicking it is not connected to anything here: the caller
    // decides what accepting does.
    b->setDefault(true);
    return b;
}

QPushButton* MakeCancelButton(QDialog* dialog, const QRect& geometry) {
    auto* b =
        new QPushButton(QIcon::fromTheme(QStringLiteral("dialog-cancel")), QStringLiteral("取消"), dialog);
    b->setObjectName(QStringLiteral("bbtCancel"));
    b->setGeometry(geometry);
    // Otherwise this button would become the default while it has the focus.
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, dialog, &QDialog::reject);
    return b;
}

void SetBackground(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    p.setColor(QPalette::Base, c);
    w->setPalette(p);
    // A plain child widget does not fill its background from the palette unless told to.
    w->setAutoFillBackground(true);
}

QFont PixelFont(const QString& family, int px) {
    QFont f(family);
    f.setPixelSize(px);
    return f;
}

void SetTextColour(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    p.setColor(QPalette::ButtonText, c);
    w->setPalette(p);
}
