#pragma once

#include <QDialog>
#include <QScreen>
#include <QString>

// What keeps a dialog from a dialog's frame (a single border, the caption
// with the system menu's close only, not resized by dragging, on the
// screen whole), or "" when nothing does.
inline QString DialogFrameFault(const QDialog& d) {
    const Qt::WindowFlags f = d.windowFlags();
    if ((f & Qt::WindowType_Mask) != Qt::Dialog)
        return QStringLiteral("not a dialog window");
    if (!(f & Qt::WindowTitleHint) || !(f & Qt::WindowSystemMenuHint) || !(f & Qt::WindowCloseButtonHint))
        return QStringLiteral("no caption with the system menu and its close");
    if (f & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint))
        return QStringLiteral("minimise, maximise or help button");
    if (!(f & Qt::MSWindowsFixedSizeDialogHint) || d.minimumSize() != d.maximumSize())
        return QStringLiteral("a resizing border");
    const QRect screen = d.screen()->availableGeometry();
    if (d.width() > screen.width() || d.height() > screen.height())
        return QStringLiteral("larger than the screen");
    return {};
}
