#include "config/module_consts.h"

#ifndef MEROLAN_MODULE_VERSION
#define MEROLAN_MODULE_VERSION "2019-08-24 20:11:22"
#endif

// The platform's release tag comes from the build (src/CMakeLists.txt).
#ifndef MEROLAN_TARGET_OS
#error "no release tag for this platform"
#endif
const QString TargetOS = QStringLiteral(MEROLAN_TARGET_OS);
const QString ModuleVersion = QStringLiteral(MEROLAN_MODULE_VERSION);

// Kept in the program file as one text, so that the signing tool takes the
// module, platform and stamp a release is signed for from the program itself.
extern const char ProgramIdentityText[];
[[gnu::used]] const char ProgramIdentityText[] =
    "MRLNID1(Veyra智慧生产系统/Merolan|" MEROLAN_TARGET_OS "|" MEROLAN_MODULE_VERSION ")";

QByteArray ProgramIdentity() {
    return QByteArray(ProgramIdentityText);
}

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
