#pragma once

#include "base/exception.h"
#include "base/save_file.h"
#include "support/fail_device.h"
#include "support/test_files.h"

#include <QDir>
#include <QIODevice>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

// Saves a file named `name` in a fresh folder, holding `earlier` there first
// when it is not empty, through a device that fails after `accepted` bytes,
// with write filling it. The failure must be raised naming the file and the
// device's reason, and the folder must hold what it held before: no file,
// or the older one byte for byte. Checks through QTest: call it last.
inline void CheckFailedSaveKeepsFile(const QString& name, qint64 accepted, const QByteArray& earlier,
                                     const std::function<bool(QIODevice*)>& write) {
    QTemporaryDir dir;
    const QString file = dir.filePath(name);
    if (!earlier.isEmpty())
        QVERIFY(WriteWholeFile(file, earlier));
    try {
        SaveFile(file, [&](QIODevice& out) {
            FailDevice failing(accepted, &out);
            return write(&failing);
        });
        QFAIL("the failed write went unreported");
    } catch (const EInOutError& e) {
        QVERIFY2(e.Message().contains(QDir::toNativeSeparators(file)) &&
                     e.Message().contains(FailDevice::Reason),
                 qPrintable(e.Message()));
    }
    QCOMPARE(ReadWholeFile(file), earlier);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             earlier.isEmpty() ? QStringList() : QStringList{name});
}
