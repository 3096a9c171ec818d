#include "base/save_file.h"

#include "base/exception.h"
#include "base/format.h"

#include <QDir>
#include <QSaveFile>

namespace {

[[noreturn]] void cannotWrite(const QString& fileName, const QString& reason) {
    throw EInOutError(
        Fmt(QStringLiteral("无法写入文件“%s”：%s"), QDir::toNativeSeparators(fileName), reason));
}

} // namespace

bool SaveFile(const QString& fileName, const std::function<bool(QIODevice& out)>& write) {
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
        cannotWrite(fileName, e.Message());
    }
    // A write the writer did not check still fails the commit.
    if (!file.commit())
        cannotWrite(fileName, file.errorString());
    return true;
}
