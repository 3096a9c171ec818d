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
// when the user cancels; selectedFilter (when given) the kind chosen, and
// the kind first selected when it names one. A name chosen without a suffix
// has the kind's suffix added before the dialog asks whether to replace an
// existing file, so the path answered is the file to write.
QString AskSaveFileName(QWidget* parent, const QString& title, const QString& proposed, const QString& filter,
                        QString* selectedFilter = nullptr);

// "csv" of "CSV 文件 (*.csv)": the suffix of a kind, empty when it names none.
QString SuffixOfFilter(const QString& filter);

// Tests: answers (proposed name, filter) -> path for the dialog's, nullptr
// for the dialog; a bare name answered gets the suffix as the dialog adds it.
using SaveHandler = std::function<QString(const QString& proposed, const QString& filter)>;
void SetSaveHandler(SaveHandler handler);

} // namespace FileDialogs
