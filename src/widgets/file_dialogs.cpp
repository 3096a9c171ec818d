#include "widgets/file_dialogs.h"

#include <QFileDialog>

namespace FileDialogs {
namespace {
SaveHandler g_saveHandler;
} // namespace

QString AskSaveFileName(QWidget* parent, const QString& title, const QString& proposed, const QString& filter,
                        QString* selectedFilter) {
    if (g_saveHandler)
        return g_saveHandler(proposed, filter);
    return QFileDialog::getSaveFileName(parent, title, proposed, filter, selectedFilter);
}

void SetSaveHandler(SaveHandler handler) {
    g_saveHandler = std::move(handler);
}

} // namespace FileDialogs
