/*
 * Loads the MySQL client library at run time and fills the function table that callers reach
 * through Api(). EnsureLoaded picks the file; Load resolves the functions, checks the version and
 * only then publishes table and handle. A failed load leaves both unset, so the next call tries
 * again.
 */
#include "db/mysql_client.h"

#include "base/exception.h"
#include "config/app_cfg.h"
#include "platform/db_client.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QMutex>

namespace MySqlClient {

namespace {
QMutex g_lock;
TApi g_api;
QLibrary* g_library = nullptr; // loaded for the whole process
} // namespace

void Load(const QString& library) {
    // Held for the whole load: a second thread that also found nothing loaded waits here, then
    // returns at the test below.
    QMutexLocker lock(&g_lock);
    if (g_library)
        return;
    auto* lib = new QLibrary(library);
    if (!lib->load()) {
        // Copied out before the delete, since the text comes from lib.
        const QString reason = lib->errorString();
        delete lib;
        throw EInOutError(QStringLiteral("加载数据库连接动态库失败：%1（%2）")
                              .arg(QDir::toNativeSeparators(library), reason));
    }
    // Filled locally so that a library refused further down leaves g_api untouched.
    TApi api;
    QStringList missing;
// Collects every missing name instead of stopping at the first, so one error lists them all.
#define MEROLAN_MYSQL_RESOLVE(name)                                                                        \
    api.name = reinterpret_cast<decltype(api.name)>(lib->resolve(#name));                                  \
    if (!api.name)                                                                                         \
        missing.append(QStringLiteral(#name));
    MEROLAN_MYSQL_REQUIRED(MEROLAN_MYSQL_RESOLVE)
#undef MEROLAN_MYSQL_RESOLVE
    if (!missing.isEmpty()) {
        lib->unload();
        delete lib;
        throw EInOutError(QStringLiteral("加载数据库连接动态库失败：%1 不是可用的 MySQL 客户端库（缺少 %2）")
                              .arg(QDir::toNativeSeparators(library), missing.join(QStringLiteral(", "))));
    }
// A null pointer is accepted here; it later tells the version check that this is not the MariaDB
// connector.
#define MEROLAN_MYSQL_RESOLVE_OPTIONAL(name) api.name = reinterpret_cast<decltype(api.name)>(lib->resolve(#name));
    MEROLAN_MYSQL_OPTIONAL(MEROLAN_MYSQL_RESOLVE_OPTIONAL)
#undef MEROLAN_MYSQL_RESOLVE_OPTIONAL
    // Checked before anything is handed to it: a client of another layout
    // is never used.
    const char* info = api.mysql_get_client_info();
    const QString refusal =
        ClientVersionRefusal(api.mysql_get_client_version(), QString::fromUtf8(info ? info : ""),
                             api.mariadb_get_infov != nullptr);
    if (!refusal.isEmpty()) {
        lib->unload();
        delete lib;
        throw EInOutError(refusal);
    }
    g_api = api;
    g_library = lib;
}

bool Loaded() {
    QMutexLocker lock(&g_lock);
    return g_library != nullptr;
}

void EnsureLoaded() {
    // Loaded() gives the lock back before Load takes it; holding it across both would deadlock, as
    // QMutex is not recursive by default.
    if (Loaded())
        return;
    if (!Platform::UsesFamilyDBClient()) {
        Load(Platform::SystemDBClientLibrary());
        return;
    }
    const QString path = DBClientLibraryPath();
    if (!QFileInfo::exists(path))
        throw EInOutError(
            QStringLiteral("加载数据库连接动态库失败，文件不存在：%1").arg(QDir::toNativeSeparators(path)));
    Load(path);
}

const TApi& Api() {
    // mysql_init is a required function, so a null pointer means no load has succeeded. No lock is
    // taken: the table is written once and must be filled before other threads call this.
    if (!g_api.mysql_init)
        throw EInOutError(QStringLiteral("数据库连接动态库尚未加载"));
    return g_api;
}

QString ClientVersionRefusal(unsigned long version, const QString& info, bool mariadbConnector) {
    // Versions count as major * 10000 + minor * 100 + patch: 50744 (5.7.44) passes, 80019 does
    // not, and 30308 passes only with mariadbConnector set.
    const bool mysql56 = version >= 50600 && version < 50800;
    const bool connectorC3 = mariadbConnector && version >= 30000 && version < 40000;
    if (mysql56 || connectorC3)
        return QString();
    return QStringLiteral("%1 can not work with the installed MySQL client version: Expected (%2), got (%3).")
        .arg(QStringLiteral("TSQLConnection"), QStringLiteral("MySQL 5.6/5.7, MariaDB Connector/C 3.x"),
             info.isEmpty() ? QString::number(version) : info);
}

QString LoadedFile() {
    QMutexLocker lock(&g_lock);
    return g_library ? g_library->fileName() : QString();
}

} // namespace MySqlClient
