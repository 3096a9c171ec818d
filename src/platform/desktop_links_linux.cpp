#include "platform/desktop_links.h"

#include <stdexcept>

#include "platform/process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace Platform {

namespace {

QString withSlash(const QString& dir) {
    if (dir.isEmpty())
        return dir;
    return dir.endsWith('/') ? dir : dir + '/';
}

// A value of a Desktop Entry key: backslashes, line ends and tabs escaped.
QString entryValue(const QString& v) {
    QString out;
    for (QChar c : v) {
        if (c == '\\')
            out += QStringLiteral("\\\\");
        else if (c == '\n')
            out += QStringLiteral("\\n");
        else if (c == '\r')
            out += QStringLiteral("\\r");
        else if (c == '\t')
            out += QStringLiteral("\\t");
        else
            out += c;
    }
    return out;
}

// One argument of the Exec key: always in double quotes, with the four
// characters that stay special inside them escaped, and '%' doubled so it is
// no field code.
QString execArgument(const QString& arg) {
    QString out = QStringLiteral("\"");
    for (QChar c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        if (c == '%')
            out += '%';
        out += c;
    }
    return out + '"';
}

} // namespace

QString SpecialFolder(LinkFolder folder) {
    if (folder == LinkFolder::Desktop) {
        // Qt reads the XDG user dirs (user-dirs.dirs) for the desktop.
        return withSlash(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    }
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config.isEmpty() ? QString() : withSlash(config) + QStringLiteral("autostart/");
}

bool LinksNameIconFile() {
    return true;
}

QString LinkFileName(const QString& title) {
    return title + QStringLiteral(".desktop");
}

void CreateShellLink(const TShellLink& link, const QString& linkFile) {
    QString exec = execArgument(link.Target);
    if (!link.Arguments.isEmpty())
        exec += ' ' + link.Arguments;
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.4\n");
    text += QStringLiteral("Name=%1\n")
                .arg(entryValue(link.Name.isEmpty() ? QFileInfo(link.Target).baseName() : link.Name));
    if (!link.Description.isEmpty() && link.Description != link.Name)
        text += QStringLiteral("Comment=%1\n").arg(entryValue(link.Description));
    text += QStringLiteral("Exec=%1\n").arg(entryValue(exec));
    if (!link.WorkingDir.isEmpty())
        text += QStringLiteral("Path=%1\n").arg(entryValue(link.WorkingDir));
    if (!link.IconPath.isEmpty())
        text += QStringLiteral("Icon=%1\n").arg(entryValue(link.IconPath));
    text += QStringLiteral("Terminal=false\n");

    const QFileInfo info(linkFile);
    if (!info.absoluteDir().exists())
        QDir().mkpath(info.absolutePath());
    // Written aside and renamed over the old link, so it is replaced, never doubled.
    QSaveFile f(linkFile);
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0 || !f.commit())
        throw std::runtime_error(
            QStringLiteral("无法写入快捷方式 %1：%2").arg(linkFile, f.errorString()).toStdString());
    // Desktops start only entries that carry the executable bit.
    MakeExecutable(linkFile);
}

bool RemoveShellLink(const QString& linkFile) {
    return QFile::remove(linkFile) || !QFileInfo::exists(linkFile);
}

} // namespace Platform
