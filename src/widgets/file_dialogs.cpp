#include "widgets/file_dialogs.h"

#include "platform/program_paths.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

namespace FileDialogs {
namespace {
SaveHandler g_saveHandler;
} // namespace

QString SuffixOfFilter(const QString& filter) {
    static const QRegularExpression pattern(QStringLiteral("\\(\\*\\.(\\w+)"));
    const QRegularExpressionMatch m = pattern.match(filter);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString AskSaveFileName(QWidget* parent, const QString& title, const QString& proposed, const QString& filter,
                        QString* selectedFilter) {
    const QString chosenFilter = selectedFilter && !selectedFilter->isEmpty()
                                     ? *selectedFilter
                                     : filter.section(QStringLiteral(";;"), 0, 0);
    if (g_saveHandler) {
        // The handler answers for the dialog, which adds the suffix itself.
        const QString path = g_saveHandler(proposed, filter);
        const QString suffix = SuffixOfFilter(chosenFilter);
        if (path.isEmpty() || suffix.isEmpty() || !QFileInfo(path).suffix().isEmpty())
            return path;
        return path + QLatin1Char('.') + suffix;
    }
    // A bare name is proposed in the person's documents, not wherever the
    // program was started from.
    const QString start = QDir::isRelativePath(proposed) ? Platform::DocumentsDir() + proposed : proposed;
    QFileDialog dialog(parent, title, start, filter);
    dialog.setObjectName(QStringLiteral("dlgSaveFile"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectNameFilter(chosenFilter);
    // A name typed without a suffix gets the chosen kind's before the dialog
    // asks whether to replace an existing file: the file it asks about is
    // the one that will be written.
    dialog.setDefaultSuffix(SuffixOfFilter(dialog.selectedNameFilter()));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString& f) { dialog.setDefaultSuffix(SuffixOfFilter(f)); });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    if (selectedFilter)
        *selectedFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().constFirst();
}

void SetSaveHandler(SaveHandler handler) {
    g_saveHandler = std::move(handler);
}

} // namespace FileDialogs
