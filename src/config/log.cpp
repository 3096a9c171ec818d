#include "config/log.h"

#include "platform/log_file.h"
#include "platform/program_paths.h"

#include <QDateTime>
#include <QFileInfo>

#include <mutex>
#include <stdexcept>

namespace {

Platform::TLogFile g_file;
QString g_fileName;
// The card reader and the launcher channel log from their own threads.
std::mutex g_lock;

void openLog() {
    const QString name = LogFileNameFor(Platform::ProgramFilePath());
    if (!g_file.Open(name))
        throw std::runtime_error(
            QStringLiteral("无法创建文件 \"%1\": %2").arg(name, g_file.ErrorText()).toStdString());
    g_fileName = name;
}

void writeLine(const char* level, const QString& msg) {
    std::lock_guard<std::mutex> g(g_lock);
    if (!g_file.IsOpen())
        openLog();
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
