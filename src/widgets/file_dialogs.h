#pragma once

#include <QString>

#include <functional>

class QWidget;

// The standard save dialog, reachable from tests the way message boxes are:
// a test installs an answer instead of a modal dialog.
namespace FileDialogs {

// Asks where to save, proposing a file name (a bare name in the person's
// documents folder); filter lists the kinds
// ("CSV 文件 (*.csv);;PNG 图片 (*.png)"). Answers the chosen path, empty
// when the user cancels; selectedFilter (when given) the kind chosen.
QString AskSaveFileName(QWidget* parent, const QString& title, const QString& proposed, const QString& filter,
                        QString* selectedFilter = nullptr);

// Tests: answers (proposed name, filter) -> path; nullptr for the dialog.
using SaveHandler = std::function<QString(const QString& proposed, const QString& filter)>;
void SetSaveHandler(SaveHandler handler);

} // namespace FileDialogs
