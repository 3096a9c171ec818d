#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Identity of this module inside the product family; every per-user path,
// database row and caption is derived from these.
inline const QString ModuleTitle = QStringLiteral("Merolan");
inline const QString FamilyName = QStringLiteral("Veyra智慧生产系统");
inline const QString ModulePath = QStringLiteral("Veyra智慧生产系统/Merolan");
inline const QString ApplicationNameConst = QStringLiteral("Veyra智慧生产系统\\Merolan");
inline const QString VendorNameConst = QStringLiteral("Tarnvel");
// Platform tag of this build's releases: a client only ever takes a release
// built for its own platform.
extern const QString TargetOS;
// Version stamp "yyyy-mm-dd hh:nn:ss", a build setting (MEROLAN_MODULE_VERSION).
extern const QString ModuleVersion;
// "MRLNID1(<ModulePath>|<TargetOS>|<ModuleVersion>)", as the program file
// carries it.
QByteArray ProgramIdentity();

// Privilege ids owned by this module (a range of one).
struct TModulePrivileges {
    static constexpr qint16 First = 2000;
    static constexpr qint16 Last = 2000;
};

QString ModulePrivilegeName(qint16 id);

// (display name, privilege id) for every privilege of the module, ascending.
QList<QPair<QString, int>> ListModulePrivileges();

// The per-process vendor and application names the per-user directories are built from.
QString VendorName();
QString ApplicationName();
void SetVendorName(const QString& name);
void SetApplicationName(const QString& name);
