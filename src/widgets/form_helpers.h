#pragma once

#include <QRect>
#include <Qt>

class QColor;
class QFont;
class QString;
class QDialog;
class QPushButton;
class QWidget;

// A dialog's frame: a single border with the caption and the system menu's
// close, no minimise or maximise button, not resized by dragging (with a
// fixed size, which the dialog sets).
constexpr Qt::WindowFlags DialogFrameFlags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                             Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;

// Places a form at the centre of the desktop, as the forms are designed to open.
void CentreOnDesktop(QWidget* form);

// The dialogs' "确定" (default) and "取消" (closes with Rejected) buttons.
QPushButton* MakeOKButton(QDialog* dialog, const QRect& geometry);
QPushButton* MakeCancelButton(QDialog* dialog, const QRect& geometry);

// The colour of a widget's text, whatever kind of widget it is: labels and
// frames, edits, lists and tables, buttons. Children take it over unless they
// have their own.
void SetTextColour(QWidget* w, const QColor& c);
// The background of a widget and of its edit area, filled.
void SetBackground(QWidget* w, const QColor& c);
// A font of the family at a size in pixels, as the forms are designed.
QFont PixelFont(const QString& family, int px);
