#include "deploy/upgrade.h"

#include "config/app_cfg.h"
#include "config/command_line.h"
#include "config/log.h"
#include "config/module_consts.h"
#include "db/trans_query.h"
#include "deploy/desktop_shortcut.h"
#include "deploy/release_signature.h"
#include "platform/process.h"
#include "platform/program_paths.h"
#include "store/release_store.h"
#include "users/pipes_manager.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QThread>
#include <QtEndian>

#include <zlib.h>

#include <optional>

namespace {

// A release larger than this is taken for a damaged stream.
constexpr qint64 MaxReleaseSize = qint64(1) << 30;
// Staging folders lie beside the program they replace: the same file
// system for the final rename, and no temporary folder that may forbid
// running programs.
const QString StagingPrefix = QStringLiteral(".merolan-upgrade-");
// The folders the checked bytes of a newer per-user copy are started from;
// the file the copy acknowledges its start with lies beside it.
const QString RunPrefix = QStringLiteral(".merolan-run-");
const QString AckFileName = QStringLiteral("started");
// A per-user copy that did not acknowledge its start, as size, time and hash.
const QString RefusedCopyFile = QStringLiteral(".merolan-refused-copy");
// A run folder with no acknowledgement older than this was left by a program
// that ended during its wait.
constexpr qint64 AbandonedRunAgeMs = 5 * 60 * 1000;
bool g_upgraded = false;
int g_handOverWaitMs = 15000;

QString quoted(const QString& path) {
    return QStringLiteral("\"%1\"").arg(path);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("无法读取 %1：%2").arg(path, f.errorString()));
    return f.readAll();
}

QString cleanAbsolute(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The path with its folder's links resolved, as the system names the running
// program; the file itself need not exist.
QString canonicalPlace(const QString& path) {
    const QFileInfo info(cleanAbsolute(path));
    const QString dir = QDir(info.absolutePath()).canonicalPath();
    return dir.isEmpty() ? info.absoluteFilePath() : QDir(dir).absoluteFilePath(info.fileName());
}

bool samePath(const QString& a, const QString& b) {
    return !a.isEmpty() && !b.isEmpty() && canonicalPlace(a) == canonicalPlace(b);
}

// The file of the same name beside the folder that holds path, when that
// folder (no link) is named with prefix; else empty.
QString besideFolderOf(const QString& path, const QString& prefix) {
    const QFileInfo file(cleanAbsolute(path));
    const QFileInfo dir(file.absolutePath());
    if (!dir.fileName().startsWith(prefix) || dir.isSymLink())
        return QString();
    return QDir(dir.absolutePath()).absoluteFilePath(file.fileName());
}

// The installed program a staged copy stands for: the file of the same name
// beside its staging folder. Empty when path lies in no staging folder.
QString stagedTargetOf(const QString& staged) {
    return besideFolderOf(staged, StagingPrefix);
}

// Deletes a staging folder with what is left in it (a file moved aside may
// still be in use for a moment).
void removeStagingDir(const QString& dir) {
    const QFileInfo info(QDir::cleanPath(dir));
    if (!info.fileName().startsWith(StagingPrefix) || info.isSymLink() || !info.isDir())
        return;
    const QDir d(info.absoluteFilePath());
    for (const QString& name : d.entryList(QDir::Files | QDir::System | QDir::Hidden))
        DeleteFileRetry(d.absoluteFilePath(name));
    QDir().rmdir(info.absoluteFilePath());
}

// The hand-off's own options stay behind: a later upgrade gets its own, and
// an option naming an old staged copy must not travel on.
bool isHandOffArgument(const QString& a) {
    const QStringList one{QString(), a};
    return a.contains(QLatin1String("--upgrading")) || HasOption(QStringLiteral("upgrading"), one) ||
           HasOption(QStringLiteral("upgraded"), one) || HasOption(QStringLiteral("release_file"), one) ||
           HasOption(QStringLiteral("handover_ack"), one);
}

QStringList ownArguments() {
    QStringList own;
    for (const QString& a : CommandLine().mid(1))
        if (!isHandOffArgument(a))
            own.append(a);
    return own;
}

// The installed program this process replaces when it is a staged copy
// started with a matching --upgrading; else empty.
QString acceptedUpgradingTarget(const QStringList& args) {
    if (!HasOption(QStringLiteral("upgrading"), args))
        return QString();
    const QString target = stagedTargetOf(Platform::ProgramFilePath());
    return samePath(OptionValue(QStringLiteral("upgrading"), args), target) ? target : QString();
}

// Deletes a run folder with what is in it, one attempt each: a copy that
// still runs from it keeps its file (Windows), and the next start tries
// again. The decision file goes last: it tells that start the folder is
// no longer waited for, and a late copy that its hand-over was refused.
void removeRunDir(const QString& dir) {
    const QFileInfo info(QDir::cleanPath(dir));
    if (!info.fileName().startsWith(RunPrefix) || info.isSymLink() || !info.isDir())
        return;
    const QDir d(info.absoluteFilePath());
    bool emptied = true;
    for (const QString& name : d.entryList(QDir::Files | QDir::System | QDir::Hidden))
        if (name != AckFileName)
            emptied = QFile::remove(d.absoluteFilePath(name)) && emptied;
    if (emptied) {
        QFile::remove(d.absoluteFilePath(AckFileName));
        QDir().rmdir(info.absoluteFilePath());
    }
}

// Run folders of earlier starts: those whose hand-over was decided, and
// those a program left while it waited; never one whose copy is still
// starting.
void removeLeftoverRunDirs(const QString& parent) {
    const QDir d(parent);
    for (const QFileInfo& dir :
         d.entryInfoList({RunPrefix + '*'}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks)) {
        const bool decided = QFileInfo::exists(QDir(dir.absoluteFilePath()).filePath(AckFileName));
        if (decided || dir.lastModified().msecsTo(QDateTime::currentDateTime()) > AbandonedRunAgeMs)
            removeRunDir(dir.absoluteFilePath());
    }
}

// The installed place a copy started from a run folder stands for: the file
// of the same name beside that folder. Empty for any other file.
QString runPlaceOf(const QString& exe) {
    return besideFolderOf(exe, RunPrefix);
}

// The place --release_file names when this process runs from a run folder
// beside it; else empty.
QString acceptedReleasePlace(const QStringList& args) {
    if (!HasOption(QStringLiteral("release_file"), args))
        return QString();
    const QString place = runPlaceOf(Platform::ExecutableFilePath());
    return samePath(OptionValue(QStringLiteral("release_file"), args), place) ? place : QString();
}

struct TNewerCopy {
    QString Path;
    QByteArray Program;  // the bytes that were checked
    QString Fingerprint; // size, time and hash: what a refusal remembers
};

QString fingerprintOf(const QString& path, const QByteArray& program) {
    const QFileInfo info(path);
    return QStringLiteral("%1 %2 %3")
        .arg(program.size())
        .arg(info.lastModified().toMSecsSinceEpoch())
        .arg(QString::fromLatin1(QCryptographicHash::hash(program, QCryptographicHash::Sha256).toHex()));
}

QString refusedCopyRecord() {
    return GetModuleConfigDir() + RefusedCopyFile;
}

// The per-user copy when it is a newer release of this module for this
// system than the running build, signed by the trusted key, and not the copy
// that failed to start before; else none. The trailer, read from the end of
// the file, decides first, so an ordinary copy (the same build, unsigned)
// is not read whole at every start.
std::optional<TNewerCopy> newerPerUserCopy() {
    const QString self = Platform::ProgramFilePath();
    const QString copy = GetModuleConfigDir() + QFileInfo(self).fileName();
    if (samePath(copy, self) || !QFileInfo(copy).isFile())
        return std::nullopt;
    const ReleaseSignature::TIdentity named = ReleaseSignature::TrailerIdentityOfFile(copy);
    if (named.Module != ModulePath || named.TargetOS != TargetOS ||
        named.Version.toUtf8().compare(ModuleVersion.toUtf8()) <= 0)
        return std::nullopt;
    try {
        TNewerCopy newer{copy, readFile(copy), QString()};
        newer.Fingerprint = fingerprintOf(copy, newer.Program);
        QFile record(refusedCopyRecord());
        if (record.open(QIODevice::ReadOnly) &&
            QString::fromUtf8(record.readAll()).trimmed() == newer.Fingerprint) {
            LogInfoFmt(QStringLiteral("用户目录中的程序 %s 上次没有确认启动，在它被更换之前不再启动它"),
                       QDir::toNativeSeparators(copy));
            return std::nullopt;
        }
        CheckRelease(newer.Program);
        return newer;
    } catch (const std::exception& e) {
        LogErrorFmt(QStringLiteral("不启动用户目录中的程序 %s：%s"), QDir::toNativeSeparators(copy),
                    QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

// True when the acknowledgement file holds the token; waits (bounded) for
// one that is being written.
bool acknowledged(const QString& ackFile, const QByteArray& token, int waitMs) {
    QDeadlineTimer deadline(waitMs);
    for (;;) {
        QFile f(ackFile);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray got = f.readAll();
            if (got == token)
                return true;
            if (!token.startsWith(got))
                return false;
        }
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
}

// Starts the checked bytes of the newer copy from a fresh owner-only folder
// beside it and waits for the copy to acknowledge that it runs. True when it
// did: this program then ends. Otherwise the copy is remembered as refused
// until it changes, and this program runs on.
bool handOverTo(const TNewerCopy& copy) {
    const QString native = QDir::toNativeSeparators(copy.Path);
    // Whatever replaces the copy from here on is never started: the bytes
    // are kept in memory and written where only this user can write.
    if (!Platform::StepAllowed(QStringLiteral("checked")))
        return false;
    const QString dir = Platform::MakePrivateDirIn(QFileInfo(copy.Path).absolutePath(), RunPrefix);
    if (dir.isEmpty()) {
        LogErrorFmt(QStringLiteral("无法为用户目录中的新版本 %s 建立启动用的目录，本程序继续运行"), native);
        return false;
    }
    const QString staged = dir + QFileInfo(copy.Path).fileName();
    if (!Platform::WriteNewFile(staged, copy.Program) || readFile(staged) != copy.Program) {
        removeRunDir(dir);
        LogErrorFmt(QStringLiteral("无法写入用户目录中的新版本 %s，本程序继续运行"),
                    QDir::toNativeSeparators(staged));
        return false;
    }
    // Only the started copy knows the token; the folder is this user's alone.
    const QByteArray token = QByteArray::number(QRandomGenerator::system()->generate64(), 16) +
                             QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    QStringList args{QStringLiteral("--release_file=%1").arg(quoted(copy.Path)),
                     QStringLiteral("--handover_ack=%1").arg(QString::fromLatin1(token))};
    args += ownArguments();
    qint64 pid = 0;
    if (!Platform::StartDetached(staged, args, QString(), &pid)) {
        removeRunDir(dir);
        LogErrorFmt(QStringLiteral("无法启动用户目录中的新版本 %s，本程序继续运行"), native);
        return false;
    }
    const QString ackFile = dir + AckFileName;
    QDeadlineTimer deadline(g_handOverWaitMs);
    bool accepted = false;
    bool ended = false;
    while (!accepted && !ended && !deadline.hasExpired()) {
        accepted = QFileInfo::exists(ackFile) && acknowledged(ackFile, token, 1000);
        ended = !accepted && !Platform::ProcessRunning(pid);
        if (!accepted && !ended)
            QThread::msleep(50);
    }
    // The decision is one exclusive file: the copy's acknowledgement, or,
    // made first, this program's refusal, after which the copy ends itself.
    if (!accepted && !Platform::WriteNewFile(ackFile, QByteArrayLiteral("refused")))
        accepted = acknowledged(ackFile, token, 2000);
    if (accepted) {
        LogInfoFmt(QStringLiteral("用户目录中有更新的版本，已启动 %s"), native);
        removeRunDir(dir);
        return true;
    }
    if (ended) {
        LogErrorFmt(QStringLiteral("用户目录中的新版本 %s 启动后没有运行起来（进程已结束），本程序继续运行；"
                                   "在它被更换之前不再启动它"),
                    native);
    } else {
        LogErrorFmt(QStringLiteral("用户目录中的新版本 %s 没有在 %d 秒内确认启动，本程序继续运行；"
                                   "在它被更换之前不再启动它"),
                    native, (g_handOverWaitMs + 999) / 1000);
        // Never two instances: a copy stuck before its main window is ended.
        // Should it live on all the same, it ends itself when it finds the
        // refusal at its acknowledgement.
        if (Platform::EndProcess(pid))
            LogInfoFmt(QStringLiteral("已结束没有确认启动的新版本的进程（%s）"), QString::number(pid));
        else
            LogErrorFmt(QStringLiteral("无法结束没有确认启动的新版本的进程（%s）"), QString::number(pid));
    }
    QSaveFile record(refusedCopyRecord());
    if (!record.open(QIODevice::WriteOnly) || record.write(copy.Fingerprint.toUtf8()) < 0 || !record.commit())
        LogErrorFmt(QStringLiteral("无法记下没有启动的版本：%s"), record.errorString());
    removeRunDir(dir);
    return false;
}

QString refusedText(const QString& reason) {
    return QStringLiteral("下载的新版本未通过签名校验，已被拒绝，没有运行：%1\r\n程序继续运行当前版本。").arg(reason);
}

} // namespace

int CompareWithDBVersion(TSQLConnection* db) {
    return CheckDBVersion(db).Compare;
}

TVersionCheck CheckDBVersion(TSQLConnection* db, bool nameSlotSystem) {
    const QString stored = TReleaseStore(db).StoredVersion(ModulePath);
    // Byte order of the stamps is their time order.
    const int c = ModuleVersion.toUtf8().compare(stored.toUtf8());
    TVersionCheck check;
    if (c < 0 || nameSlotSystem)
        check.ForeignSystem = ForeignSlotSystem(db);
    // Another system's release is none for this one.
    check.Compare = c > 0 || !check.ForeignSystem.isEmpty() ? 1 : (c == 0 ? 0 : -1);
    return check;
}

QString SlotSystem(TSQLConnection* db, TSQLTransaction* transaction) {
    const TReleaseStore store(db, transaction);
    const std::optional<TReleaseStore::TSlot> slot = store.Slot64(ModulePath);
    if (!slot || slot->Version.isEmpty())
        return QString();
    // The release stored under the slot's stamp names its system in its
    // signed trailer; this build's own among several wins.
    QString other;
    for (const QString& target : store.TargetsOfVersion(ModulePath, slot->Version)) {
        const QByteArray stream = store.LoadStream(ModulePath, target);
        QString named;
        try {
            named = ReleaseSignature::TrailerIdentity(UnpackRelease(stream)).TargetOS;
        } catch (const Exception&) {
            continue; // a damaged release names nothing
        }
        if (named.isEmpty())
            continue;
        if (named == TargetOS)
            return named;
        if (other.isEmpty())
            other = named;
    }
    if (!other.isEmpty())
        return other;
    // No trailer stored (a release of a build before signatures, or none):
    // the file name tells.
    if (slot->FileName.isEmpty())
        return QString();
    return slot->FileName.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) ? QStringLiteral("WIN64")
                                                                               : QStringLiteral("LINUX64");
}

QString ForeignSlotSystem(TSQLConnection* db) {
    const QString system = SlotSystem(db, nullptr);
    return system == TargetOS ? QString() : system;
}

QString NoUpgradeText(const QString& foreignSystem) {
    // Linux builds are installed and upgraded by their package; the release
    // store serves them only where an administrator uploads one.
    if (!foreignSystem.isEmpty() && TargetOS.startsWith(QLatin1String("LINUX")))
        return QStringLiteral(
                   "数据库中的发布版本是 %1 系统的，不适用于本系统；本系统（%2）的升级随其软件包提供。")
            .arg(foreignSystem, TargetOS);
    return QStringLiteral("已经是最新版本，不需要升级");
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
    const auto fail = [&] {
        inflateEnd(&zs);
        return damaged();
    };
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.constData()));
    zs.avail_in = uInt(stream.size());
    char head[8];
    zs.next_out = reinterpret_cast<Bytef*>(head);
    zs.avail_out = 8;
    int rc = Z_OK;
    while (zs.avail_out > 0 && rc == Z_OK)
        rc = inflate(&zs, Z_NO_FLUSH);
    if (zs.avail_out > 0)
        throw fail();
    const qint64 n = qFromLittleEndian<qint64>(head);
    if (n < 0 || n > MaxReleaseSize)
        throw fail();
    // The size is only what the stream claims: the buffer grows with what
    // is really inflated, so a false size costs no large allocation.
    QByteArray file;
    char chunk[65536];
    while (file.size() < n && rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(chunk);
        zs.avail_out = uInt(qMin<qint64>(sizeof chunk, n - file.size()));
        const uInt room = zs.avail_out;
        rc = inflate(&zs, Z_NO_FLUSH);
        file.append(chunk, qsizetype(room - zs.avail_out));
    }
    if (file.size() != n)
        throw fail();
    // The stream must end right here; its end carries the checksum.
    if (rc == Z_OK) {
        char extra;
        zs.next_out = reinterpret_cast<Bytef*>(&extra);
        zs.avail_out = 1;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (zs.avail_out == 0)
            rc = Z_DATA_ERROR;
    }
    // Nor may anything follow the stream in the stored parts.
    if (rc == Z_STREAM_END && zs.avail_in > 0)
        rc = Z_DATA_ERROR;
    inflateEnd(&zs);
    if (rc != Z_STREAM_END)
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
    TReleaseStore(db, transaction).StoreStream(ModulePath, TargetOS, ModuleVersion, stream, PartSize);
}

QByteArray LoadReleaseStream(TSQLConnection* db, TSQLTransaction* transaction, const QString& moduleName,
                             const QString& targetOS) {
    return TReleaseStore(db, transaction).LoadStream(moduleName, targetOS);
}

void CheckRelease(const QByteArray& program) {
    const auto verdict = ReleaseSignature::Verify(program, TrustedPublicKey());
    QString reason = verdict.Reason;
    if (verdict.Valid) {
        const ReleaseSignature::TIdentity& id = verdict.Identity;
        if (id.Module != ModulePath)
            reason = QStringLiteral("它是为模块 %1 签名的，不是 %2").arg(id.Module, ModulePath);
        else if (id.TargetOS != TargetOS)
            reason = QStringLiteral("它是为平台 %1 签名的，不是 %2").arg(id.TargetOS, TargetOS);
        // Byte order of the stamps is their time order; an older or the same
        // build is never installed again, whatever the database says.
        else if (id.Version.toUtf8().compare(ModuleVersion.toUtf8()) <= 0)
            reason = QStringLiteral("签名的版本 %1 不比当前版本 %2 新，不会退回旧版本").arg(id.Version, ModuleVersion);
    }
    if (!reason.isEmpty()) {
        LogErrorFmt(QStringLiteral("拒绝运行下载的新版本：%s"), reason);
        throw EUpgradeRefused(refusedText(reason));
    }
}

QByteArray ReadProgramFile(const QString& exePath) {
    return readFile(exePath.isEmpty() ? Platform::ProgramFilePath() : exePath);
}

QString UploadRefusal(TSQLConnection* db, TSQLTransaction* transaction, const QByteArray& program,
                      const QString& fileName) {
    // Every client checks the signature before it runs a release; one that
    // they would refuse must not replace the release they have now. The
    // signed stamp is the one stored with it.
    const auto verdict = ReleaseSignature::Verify(program, TrustedPublicKey());
    QString reason = verdict.Reason;
    if (verdict.Valid) {
        const ReleaseSignature::TIdentity& id = verdict.Identity;
        if (id.Module != ModulePath || id.TargetOS != TargetOS)
            reason = QStringLiteral("它是为 %1（%2）签名的，不是 %3（%4）")
                         .arg(id.Module, id.TargetOS, ModulePath, TargetOS);
        else if (id.Version != ModuleVersion)
            reason = QStringLiteral("签名的版本 %1 不是本程序的版本 %2").arg(id.Version, ModuleVersion);
    }
    if (!reason.isEmpty())
        return QStringLiteral("上传被拒绝：%1 不是受信任的发布版本（%2）。各客户端会拒绝运行它，"
                              "数据库中的版本保持不变。")
            .arg(fileName, reason);
    // One slot (fn64, v64) serves the fleet: a build never takes it from the
    // system whose PCs and launchers download it.
    const QString holder = SlotSystem(db, transaction);
    if (!holder.isEmpty() && holder != TargetOS)
        return QStringLiteral("上传被拒绝：数据库中的发布版本是 %1 系统的，本程序是 %2 系统的版本，"
                              "不会替换别的系统的版本。数据库中的版本保持不变。")
            .arg(holder, TargetOS);
    return QString();
}

void UploadExecutable(TSQLConnection* db, TSQLTransaction* transaction, const QString& exePath) {
    const QString path = exePath.isEmpty() ? Platform::ProgramFilePath() : exePath;
    const QByteArray file = ReadProgramFile(path);
    const QString refusal = UploadRefusal(db, transaction, file, QFileInfo(path).fileName());
    if (!refusal.isEmpty())
        throw EUploadRefused(refusal);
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
    // A copy left running in its staging folder by a failed hand-off still
    // replaces the installed program, never itself.
    const QString installed = acceptedUpgradingTarget(CommandLine());
    if (!installed.isEmpty())
        return installed;
    const QString self = Platform::ProgramFilePath();
    const QFileInfo info(self);
    if (Platform::IsWritableDir(info.absolutePath()))
        return self;
    // Installed for all users where this user cannot write: the upgrade goes
    // to the per-user copy, which the desktop shortcut and autostart start.
    return EnsureModuleConfigDir() + info.fileName();
}

void StartUpgrade(TSQLConnection* db, TPipesManager* launcher) {
    if (launcher && launcher->IsActive()) {
        launcher->WriteMessage(QStringLiteral("Upgrade"));
        return;
    }
    RunUpgrade(db);
}

void RunUpgrade(TSQLConnection* db) {
    const QString target = UpgradeTargetPath();
    // Checked in memory; exactly these bytes are written and started.
    const QByteArray program = UnpackRelease(LoadReleaseStream(db, nullptr, ModulePath, TargetOS));
    CheckRelease(program);
    // A fresh folder only this user can enter: nobody can plant a file or a
    // link under the name the release is written to.
    const QString dir = Platform::MakePrivateDirIn(QFileInfo(target).absolutePath(), StagingPrefix);
    if (dir.isEmpty())
        throw EInOutError(QStringLiteral("无法在 %1 中建立升级用的目录，升级没有进行")
                              .arg(QDir::toNativeSeparators(QFileInfo(target).absolutePath())));
    const QString staged = dir + QFileInfo(target).fileName();
    if (!Platform::WriteNewFile(staged, program) || readFile(staged) != program) {
        removeStagingDir(dir);
        throw EInOutError(QStringLiteral("无法写入新版本 %1，升级没有进行").arg(QDir::toNativeSeparators(staged)));
    }
    QStringList args{QStringLiteral("--upgrading=%1").arg(quoted(target))};
    args += ownArguments();
    if (!Platform::StartDetached(staged, args)) {
        removeStagingDir(dir);
        throw Exception(QStringLiteral("无法启动下载的新版本，升级没有进行"));
    }
    LogInfoFmt(QStringLiteral("升级：已启动 %s"), staged);
    QCoreApplication::quit();
}

bool InstallStagedProgram(const QString& staged, const QString& target, QString* error) {
    // The new program keeps the old one's group and rights (a program shared
    // with a group stays runnable for it), and its owner can always run it.
    if (!Platform::TakeRightsOf(target, staged)) {
        *error = QStringLiteral("新版本无法保留旧版本的用户组和权限，升级不成功");
        return false;
    }
    if (!Platform::ReplaceFile(staged, target, QFileInfo(staged).absolutePath())) {
        *error = QStringLiteral("替换旧版本失败，升级不成功");
        return false;
    }
    return true;
}

bool HandleUpgradeOptions(const std::function<void(const QString&)>& showError) {
    const QStringList args = CommandLine();
    const QString self = Platform::ProgramFilePath();
    g_upgraded = false;
    if (HasOption(QStringLiteral("upgrading"), args)) {
        // Only a copy this module staged beside the installed program may
        // replace it, and only that program.
        const QString target = acceptedUpgradingTarget(args);
        if (target.isEmpty()) {
            LogErrorFmt(QStringLiteral("升级参数无效：%s 不是 %s 的升级副本"),
                        OptionValue(QStringLiteral("upgrading"), args), self);
            showError(QStringLiteral("升级参数无效，升级不成功"));
            return false;
        }
        QString error;
        if (!InstallStagedProgram(self, target, &error)) {
            showError(error);
            return false;
        }
        QStringList next{QStringLiteral("--upgraded=%1").arg(quoted(self))};
        next += ownArguments();
        if (!Platform::StartDetached(target, next)) {
            // The new program is in place; only its staging folder is left.
            removeStagingDir(QFileInfo(self).absolutePath());
            showError(QStringLiteral("启动新版本失败，升级不成功"));
            return false;
        }
        QCoreApplication::quit();
        return true;
    }
    if (HasOption(QStringLiteral("upgraded"), args)) {
        // Only the staged copy of this very program is deleted, never a file
        // the option merely names.
        const QString staged = OptionValue(QStringLiteral("upgraded"), args);
        if (samePath(stagedTargetOf(staged), self)) {
            DeleteFileRetry(staged);
            removeStagingDir(QFileInfo(staged).absolutePath());
            g_upgraded = true;
            // The desktop shortcut and autostart start the per-user copy: it
            // becomes this release too, or they would start the old one and
            // offer the same upgrade again.
            if (QFileInfo::exists(LocalProgramCopy()))
                RefreshLocalProgramCopy();
        } else {
            LogErrorFmt(QStringLiteral("忽略 --upgraded：%s 不是 %s 的升级副本"), staged, self);
        }
        return false;
    }
    // Where the user may not write the program's folder, the upgrade went to
    // the per-user copy: the installed program hands over to it, so the
    // Start menu starts the new release too, with no second download.
    removeLeftoverRunDirs(GetModuleConfigDir());
    const std::optional<TNewerCopy> newer = newerPerUserCopy();
    if (newer && handOverTo(*newer)) {
        QCoreApplication::quit();
        return true;
    }
    return false;
}

void AdoptReleasePlace() {
    const QString place = acceptedReleasePlace(CommandLine());
    if (!place.isEmpty())
        Platform::SetProgramPlace(place);
}

bool AcknowledgeHandOver() {
    static std::optional<bool> answer;
    if (answer)
        return *answer;
    const QStringList args = CommandLine();
    if (!HasOption(QStringLiteral("handover_ack"), args)) {
        answer = true;
        return true;
    }
    const QString exe = Platform::ExecutableFilePath();
    const QString ackFile = QFileInfo(exe).absolutePath() + '/' + AckFileName;
    // Created first, the file is the acknowledgement; one that is there
    // already is the installed program's refusal after its wait.
    answer = !acceptedReleasePlace(args).isEmpty() &&
             Platform::WriteNewFile(ackFile, OptionValue(QStringLiteral("handover_ack"), args).toLatin1());
    if (!*answer)
        LogErrorFmt(QStringLiteral("安装的程序已不再等待本程序确认启动，它自己继续运行；本程序（%s）结束"),
                    QDir::toNativeSeparators(exe));
    return *answer;
}

void SetHandOverWait(int ms) {
    g_handOverWaitMs = ms;
}

bool UpgradeSucceeded() {
    return g_upgraded;
}
