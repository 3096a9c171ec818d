#include "deploy/desktop_shortcut.h"

#include "base/exception.h"
#include "config/app_cfg.h"
#include "config/log.h"
#include "config/module_consts.h"
#include "platform/desktop_links.h"
#include "platform/process.h"
#include "platform/program_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Copies the running program over the per-user copy. The copy is written
// beside it and renamed over it in one step, so the links name the old or
// the new program at every moment, and a copy that is running (started by
// the autostart entry) is replaced, not overwritten in place. A copy that
// fails (on Windows whenever that copy is running) keeps the existing one
// and is only logged: the link is made all the same and starts what is there.
bool refreshLocalCopy(const QString& self, const QString& local) {
    const QString staged = local + QStringLiteral(".new");
    QFile::remove(staged);
    const bool ok =
        QFile::copy(self, staged) && Platform::MakeExecutable(staged) && Platform::RenameOver(staged, local);
    if (!ok) {
        QFile::remove(staged);
        LogErrorFmt(QStringLiteral("无法把程序复制到 %s，快捷方式启动原有的副本"),
                    QDir::toNativeSeparators(local));
    }
    return ok;
}

QString iconFile(const QString& dir) {
    // Desktop entries name their icon by file; the built-in icon is written once.
    const QString path = dir + ModuleTitle + QStringLiteral(".png");
    if (!QFileInfo::exists(path))
        QFile::copy(QStringLiteral(":/images/app_icon.png"), path);
    return QFileInfo::exists(path) ? path : QString();
}

QString createLink(Platform::LinkFolder folder) {
    const QString self = Platform::ProgramFilePath();
    const QString dir = EnsureModuleConfigDir();
    const QString local = dir + QFileInfo(self).fileName();
    if (local != self)
        refreshLocalCopy(self, local);
    const QString link = Platform::SpecialFolder(folder) + Platform::LinkFileName(ModuleTitle);
    Platform::TShellLink l;
    l.Target = local;
    l.WorkingDir = QFileInfo(local).absolutePath() + '/';
    l.Description = ModuleTitle;
    l.Name = ModuleTitle;
    if (Platform::LinksNameIconFile())
        l.IconPath = iconFile(dir);
    Platform::CreateShellLink(l, link);
    return link;
}

} // namespace

QString LocalProgramCopy() {
    return EnsureModuleConfigDir() + QFileInfo(Platform::ProgramFilePath()).fileName();
}

bool RefreshLocalProgramCopy() {
    const QString self = Platform::ProgramFilePath();
    const QString local = LocalProgramCopy();
    return local == self || refreshLocalCopy(self, local);
}

QString CreateDesktopShortcut() {
    return createLink(Platform::LinkFolder::Desktop);
}

QString CreateAutostartLink() {
    return createLink(Platform::LinkFolder::Autostart);
}

void RemoveAutostartLink() {
    Platform::RemoveShellLink(Platform::SpecialFolder(Platform::LinkFolder::Autostart) +
                              Platform::LinkFileName(ModuleTitle));
}
