#include "config/module_consts.h"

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
