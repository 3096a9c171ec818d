#pragma once

#include <QRect>

class QDialog;
class QPushButton;
class QWidget;

// Places a form at the centre of the desktop, as the forms are designed to open.
void CentreOnDesktop(QWidget* form);

// The dialogs' "确定" (default) and "取消" (closes with Rejected) buttons.
QPushButton* MakeOKButton(QDialog* dialog, const QRect& geometry);
QPushButton* MakeCancelButton(QDialog* dialog, const QRect& geometry);
