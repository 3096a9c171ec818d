#include "deploy/upgrade.h"

#include "config/app_cfg.h"
#include "config/command_line.h"
#include "config/log.h"
#include "config/module_consts.h"
#include "db/trans_query.h"
#include "deploy/release_signature.h"
#include "platform/process.h"
#include "platform/program_paths.h"
#include "users/pipes_manager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>
#include <QtEndian>

#include <zlib.h>

namespace {

// A release larger than this is taken for a damaged stream.
constexpr qint64 MaxReleaseSize = qint64(1) << 30;
const QString PrivateDirPrefix = QStringLiteral("merolan-upgrade-");

QString quoted(const QString& path) {
    return QStringLiteral("\"%1\"").arg(path);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("无法读取 %1：%2").arg(path, f.errorString()));
    return f.readAll();
}

// Copies a program file, replacing the target, and keeps it runnable.
bool copyExecutable(const QString& from, const QString& to) {
    if (QFileInfo::exists(to) && !QFile::remove(to))
        return false;
    return QFile::copy(from, to) && Platform::MakeExecutable(to);
}

// Removes one of our private download folders once it is empty.
void removePrivateDir(const QString& dir) {
    const QFileInfo info(QDir::cleanPath(dir)); // no trailing '/': the name is the last part
    if (info.fileName().startsWith(PrivateDirPrefix))
        QDir().rmdir(info.absoluteFilePath());
}

QStringList ownArguments() {
    return CommandLine().mid(1);
}

} // namespace

int CompareWithDBVersion(TSQLConnection* db) {
    TSQLQueryEx q(db);
    q.SetSQL(QStringLiteral("select v64 from desktop_app_modules where module_name=:module_name"));
    q.ParamByName(QStringLiteral("module_name")).SetAsString(ModulePath);
    q.Open();
    const QString stored = q.IsEmpty() ? QString() : q.Fields(0).AsString();
    q.Free();
    // Byte order of the stamps is their time order.
    const int c = ModuleVersion.toUtf8().compare(stored.toUtf8());
    return c > 0 ? 1 : (c == 0 ? 0 : -1);
}

QByteArray PackBytes(const QByteArray& file) {
    QByteArray raw(8, '\0');
    qToLittleEndian<qint64>(file.size(), raw.data());
    raw.append(file);
    uLongf len = compressBound(uLong(raw.size()));
    QByteArray out(qsizetype(len), '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(raw.constData()),
                  uLong(raw.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw Exception(QStringLiteral("压缩程序文件失败"));
    out.resize(qsizetype(len));
    return out;
}

QByteArray PackExecutable(const QString& exePath) {
    return PackBytes(readFile(exePath.isEmpty() ? Platform::ProgramFilePath() : exePath));
}

QByteArray UnpackRelease(const QByteArray& stream) {
    const auto damaged = [] { return Exception(QStringLiteral("数据库中的新版本数据不完整或已损坏")); };
    if (stream.isEmpty())
        throw Exception(QStringLiteral("数据库中没有存放新版本"));
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        throw Exception(QStringLiteral("解压初始化失败"));
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.constData()));
    zs.avail_in = uInt(stream.size());
    char head[8];
    zs.next_out = reinterpret_cast<Bytef*>(head);
    zs.avail_out = 8;
    int rc = Z_OK;
    while (zs.avail_out > 0 && rc == Z_OK)
        rc = inflate(&zs, Z_NO_FLUSH);
    if (zs.avail_out > 0) {
        inflateEnd(&zs);
        throw damaged();
    }
    const qint64 n = qFromLittleEndian<qint64>(head);
    if (n < 0 || n > MaxReleaseSize) {
        inflateEnd(&zs);
        throw damaged();
    }
    QByteArray file(qsizetype(n), '\0');
    zs.next_out = reinterpret_cast<Bytef*>(file.data());
    zs.avail_out = uInt(n);
    while (zs.avail_out > 0 && rc == Z_OK)
        rc = inflate(&zs, Z_NO_FLUSH);
    inflateEnd(&zs);
    if (zs.avail_out > 0)
        throw damaged();
    return file;
}

void UnpackToFile(const QByteArray& stream, const QString& fileName) {
    const QByteArray file = UnpackRelease(stream);
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(file) != file.size() || !f.commit())
        throw EInOutError(QStringLiteral("无法写入 %1：%2").arg(fileName, f.errorString()));
}

void StoreReleaseStream(TSQLConnection* db, TSQLTransaction* transaction, const QByteArray& stream) {
    TSQLQueryEx q(db, transaction);
    q.SetSQL(
        QStringLiteral("delete from desktop_app_files where app_name=:module_name and target_OS=:target_OS"));
    q.ParamByName(QStringLiteral("module_name")).SetAsString(ModulePath);
    q.ParamByName(QStringLiteral("target_OS")).SetAsString(TargetOS);
    q.Execute();
    q.SetSQL(QStringLiteral("insert into desktop_app_files(app_name, target_OS, app_ver, part_no, file_data)"
                            "values(:module_name, :target_OS, :app_ver, :part_no, x:file_data)"));
    q.ParamByName(QStringLiteral("module_name")).SetAsString(ModulePath);
    q.ParamByName(QStringLiteral("target_OS")).SetAsString(TargetOS);
    q.ParamByName(QStringLiteral("app_ver")).SetAsString(ModuleVersion);
    qint32 part = 0;
    for (qsizetype pos = 0; pos < stream.size(); pos += PartSize, ++part) {
        q.ParamByName(QStringLiteral("part_no")).SetAsInteger(part);
        q.ParamByName(QStringLiteral("file_data"))
            .SetAsBinaryHex(QString::fromLatin1(stream.mid(pos, PartSize).toHex().toUpper()));
        q.Execute();
    }
    q.SetSQL(QStringLiteral("update desktop_app_modules set v64=:ver where module_name=:module_name"));
    q.ParamByName(QStringLiteral("ver")).SetAsString(ModuleVersion);
    q.ParamByName(QStringLiteral("module_name")).SetAsString(ModulePath);
    q.Execute();
    q.Free();
}

QByteArray LoadReleaseStream(TSQLConnection* db, TSQLTransaction* transaction, const QString& moduleName,
                             const QString& targetOS) {
    TSQLQueryEx q(db, transaction);
    q.SetSQL(QStringLiteral("select file_data from desktop_app_files where app_name=:module_name and "
                            "target_OS=:target_OS order by part_no"));
    q.ParamByName(QStringLiteral("module_name")).SetAsString(moduleName);
    q.ParamByName(QStringLiteral("target_OS")).SetAsString(targetOS);
    q.Open();
    QByteArray stream;
    for (; !q.Eof(); q.Next())
        stream.append(q.Fields(0).AsBytes());
    q.Free();
    return stream;
}

void UploadExecutable(TSQLConnection* db, TSQLTransaction* transaction, const QString& exePath) {
    const QString path = exePath.isEmpty() ? Platform::ProgramFilePath() : exePath;
    const QByteArray file = readFile(path);
    // Every client checks the signature before it runs a release; one that
    // they would refuse must not replace the release they have now.
    const auto verdict = ReleaseSignature::Verify(file, TrustedPublicKey());
    if (!verdict.Valid)
        throw Exception(QStringLiteral("上传被拒绝：%1 不是受信任的发布版本（%2）。各客户端会拒绝运行它，"
                                       "数据库中的版本保持不变。")
                            .arg(QFileInfo(path).fileName(), verdict.Reason));
    StoreReleaseStream(db, transaction, PackBytes(file));
}

void DownloadModuleFile(TSQLConnection* db, TSQLTransaction* transaction, const QString& moduleName,
                        const QString& targetOS, const QString& fileName) {
    UnpackToFile(LoadReleaseStream(db, transaction, moduleName, targetOS), fileName);
}

bool DeleteFileRetry(const QString& path) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            return true;
        if (QFile::remove(path))
            return true;
        // A process that still runs from the file may need a moment to end.
        QThread::msleep(500);
    }
    return false;
}

QString UpgradeTargetPath() {
    const QString self = Platform::ProgramFilePath();
    const QFileInfo info(self);
    if (Platform::IsWritableDir(info.absolutePath()))
        return self;
    // Installed for all users where this user cannot write: the upgrade goes
    // to the per-user copy, which the desktop shortcut and autostart start.
    return EnsureModuleConfigDir() + info.fileName();
}

void StartUpgrade(TSQLConnection* db) {
    if (PipesManager && PipesManager->IsActive()) {
        PipesManager->WriteMessage(QStringLiteral("Upgrade"));
        return;
    }
    RunUpgrade(db);
}

void RunUpgrade(TSQLConnection* db) {
    const QString self = Platform::ProgramFilePath();
    // A fresh folder only this user can enter: nobody can plant a file or a
    // link under the name the release is written to.
    const QString dir = Platform::MakePrivateTempDir(PrivateDirPrefix);
    if (dir.isEmpty())
        throw EInOutError(QStringLiteral("无法在临时文件夹中建立下载目录"));
    const QString newPath = dir + QFileInfo(self).fileName();
    const auto discard = [&] {
        QFile::remove(newPath);
        removePrivateDir(dir);
    };
    try {
        DownloadModuleFile(db, nullptr, ModulePath, TargetOS, newPath);
    } catch (...) {
        discard();
        throw;
    }
    const auto verdict = ReleaseSignature::VerifyFile(newPath, TrustedPublicKey());
    if (!verdict.Valid) {
        discard();
        LogErrorFmt(QStringLiteral("拒绝运行下载的新版本：%s"), verdict.Reason);
        throw EUpgradeRefused(
            QStringLiteral("下载的新版本未通过签名校验，已被拒绝，没有运行：%1\r\n程序继续运行当前版本。")
                .arg(verdict.Reason));
    }
    QStringList args{QStringLiteral("--upgrading=%1").arg(quoted(UpgradeTargetPath()))};
    args += ownArguments();
    if (!Platform::MakeExecutable(newPath) || !Platform::StartDetached(newPath, args)) {
        discard();
        throw Exception(QStringLiteral("无法启动下载的新版本，升级没有进行"));
    }
    LogInfoFmt(QStringLiteral("升级：已启动 %s"), newPath);
    QCoreApplication::quit();
}

bool HandleUpgradeOptions(const std::function<void(const QString&)>& showError) {
    const QStringList args = CommandLine();
    if (HasOption(QStringLiteral("upgrading"), args)) {
        const QString oldPath = OptionValue(QStringLiteral("upgrading"), args);
        const QString self = Platform::ProgramFilePath();
        // The new file is put beside the old one before the old one goes, so
        // a failed copy leaves the old program in place.
        const QString staged = oldPath + QStringLiteral(".upgrading");
        // The new program keeps the old one's rights (a program shared with a
        // group stays runnable for it), and its owner can always run it.
        const QFileDevice::Permissions oldRights = QFile::permissions(oldPath);
        if (oldPath.isEmpty() || !copyExecutable(self, staged) ||
            !QFile::setPermissions(staged, QFile::permissions(staged) | oldRights | QFile::ReadOwner |
                                               QFile::WriteOwner | QFile::ExeOwner)) {
            QFile::remove(staged);
            showError(QStringLiteral("复制新版本失败，升级不成功"));
            return false;
        }
        if (!DeleteFileRetry(oldPath)) {
            QFile::remove(staged);
            showError(QStringLiteral("删除旧版本失败，升级不成功"));
            return false;
        }
        if (!QFile::rename(staged, oldPath)) {
            showError(QStringLiteral("复制新版本失败，升级不成功"));
            return false;
        }
        QStringList next{QStringLiteral("--upgraded=%1").arg(quoted(self))};
        for (const QString& a : args.mid(1))
            if (!a.contains(QLatin1String("--upgrading")))
                next.append(a);
        if (!Platform::StartDetached(oldPath, next)) {
            showError(QStringLiteral("启动新版本失败，升级不成功"));
            return false;
        }
        QCoreApplication::quit();
        return true;
    }
    if (HasOption(QStringLiteral("upgraded"), args)) {
        const QString temp = OptionValue(QStringLiteral("upgraded"), args);
        if (!temp.isEmpty()) {
            DeleteFileRetry(temp);
            removePrivateDir(QFileInfo(temp).absolutePath());
        }
        return false;
    }
    return false;
}
