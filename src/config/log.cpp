#include "config/log.h"

#include "config/app_cfg.h"
#include "platform/log_file.h"
#include "platform/program_paths.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <mutex>

namespace {

Platform::TLogFile g_file;
QString g_fileName;
// The card reader and the launcher channel log from their own threads.
std::mutex g_lock;

// Beside the program when that folder takes it; installed where users
// cannot write, the module's per-user folder gets the same file name.
bool openLog() {
    const QString name = LogFileNameFor(Platform::ProgramFilePath());
    if (g_file.Open(name)) {
        g_fileName = name;
        return true;
    }
    const QString moduleDir = GetModuleConfigDir();
    if (!moduleDir.isEmpty()) {
        QDir().mkpath(moduleDir);
        const QString fallback = QDir(moduleDir).filePath(QFileInfo(name).fileName());
        if (fallback != name && g_file.Open(fallback)) {
            g_fileName = fallback;
            return true;
        }
    }
    // No log anywhere: the program runs on without one; the next line tries again.
    return false;
}

void writeLine(const char* level, const QString& msg) {
    std::lock_guard<std::mutex> g(g_lock);
    if (!g_file.IsOpen() && !openLog())
        return;
    const QString line =
        QStringLiteral(" [%1 %2] %3\r\n")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                 QLatin1String(level), msg);
    // Write errors lose the line but never stop the caller.
    g_file.Write(line.toUtf8());
}

} // namespace

QString LogFileNameFor(const QString& programFile) {
    const QFileInfo fi(programFile);
    const QString name = fi.fileName();
    const int dot = int(name.lastIndexOf('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString dir = fi.path();
    return (dir.isEmpty() || dir == QLatin1String(".") ? QString() : dir + '/') + base +
           QStringLiteral(".log");
}

void LogInfo(const QString& msg) {
    writeLine("Info", msg);
}
void LogError(const QString& msg) {
    writeLine("Error", msg);
}

void LogClose() {
    std::lock_guard<std::mutex> g(g_lock);
    g_file.Close();
    g_fileName.clear();
}

QString LogFileName() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_fileName;
}
