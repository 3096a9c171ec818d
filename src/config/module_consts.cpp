#include "config/module_consts.h"

#ifndef MEROLAN_MODULE_VERSION
#define MEROLAN_MODULE_VERSION "2019-08-24 20:11:22"
#endif

#if defined(_WIN64)
const QString TargetOS = QStringLiteral("WIN64");
#elif defined(_WIN32)
const QString TargetOS = QStringLiteral("WIN32");
#elif defined(__linux__) && defined(__LP64__)
const QString TargetOS = QStringLiteral("LINUX64");
#else
#error "no release tag for this platform"
#endif
const QString ModuleVersion = QStringLiteral(MEROLAN_MODULE_VERSION);

namespace {
QString g_vendorName;
QString g_applicationName;
} // namespace

QString ModulePrivilegeName(qint16 id) {
    return id == 2000 ? ModuleTitle : QString();
}

QList<QPair<QString, int>> ListModulePrivileges() {
    QList<QPair<QString, int>> list;
    for (int id = TModulePrivileges::First; id <= TModulePrivileges::Last; ++id)
        list.append({ModulePrivilegeName(qint16(id)), id});
    return list;
}

QString VendorName() {
    return g_vendorName;
}
QString ApplicationName() {
    return g_applicationName;
}
void SetVendorName(const QString& name) {
    g_vendorName = name;
}
void SetApplicationName(const QString& name) {
    g_applicationName = name;
}
