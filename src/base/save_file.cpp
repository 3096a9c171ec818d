#include "base/save_file.h"

#include "base/exception.h"
#include "base/format.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

[[noreturn]] void cannotWrite(const QString& fileName, const QString& reason) {
    throw EInOutError(
        Fmt(QStringLiteral("无法写入文件“%s”：%s"), QDir::toNativeSeparators(fileName), reason));
}

// The reason a write to file failed. A write cut short (a full disk takes
// what fits) leaves the file "Unknown error"; the rest, tried once more,
// fails with the system's reason.
QString writeFailure(QSaveFile& file, const QString& said) {
    if (file.error() == QFileDevice::NoError)
        return said;
    return file.flush() ? said : file.errorString();
}

} // namespace

bool SaveFile(const QString& fileName, const std::function<bool(QIODevice& out)>& write) {
    // The temporary file would be renamed over whatever has the name: a
    // folder, a device or a pipe would become a plain file.
    const QFileInfo target(fileName);
    if (target.isDir())
        cannotWrite(fileName, QStringLiteral("这是一个文件夹"));
    if (target.exists() && !target.isFile())
        cannotWrite(fileName, QStringLiteral("这不是普通文件（是设备、管道或套接字）"));
    // An uncommitted QSaveFile removes its temporary file when it goes, on
    // every way out of here.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        cannotWrite(fileName, file.errorString());
    try {
        if (!write(file)) {
            file.cancelWriting();
            return false;
        }
    } catch (const EInOutError& e) {
        cannotWrite(fileName, writeFailure(file, e.Message()));
    }
    // A write the writer did not check still fails the commit.
    if (!file.commit())
        cannotWrite(fileName, file.errorString());
    return true;
}
