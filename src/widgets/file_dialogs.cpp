#include "widgets/file_dialogs.h"

#include "platform/program_paths.h"

#include <QDir>
#include <QFileDialog>

namespace FileDialogs {
namespace {
SaveHandler g_saveHandler;
} // namespace

QString AskSaveFileName(QWidget* parent, const QString& title, const QString& proposed, const QString& filter,
                        QString* selectedFilter) {
    if (g_saveHandler)
        return g_saveHandler(proposed, filter);
    // A bare name is proposed in the person's documents, not wherever the
    // program was started from.
    const QString start = QDir::isRelativePath(proposed) ? Platform::DocumentsDir() + proposed : proposed;
    return QFileDialog::getSaveFileName(parent, title, start, filter, selectedFilter);
}

void SetSaveHandler(SaveHandler handler) {
    g_saveHandler = std::move(handler);
}

} // namespace FileDialogs
