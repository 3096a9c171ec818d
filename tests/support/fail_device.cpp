/*
 * Each write draws on a byte budget, which shrinks only after the target, if any, took the whole
 * piece.
 */
#include "support/fail_device.h"

#include <algorithm>

const QString FailDevice::Reason = QStringLiteral("设备已满（测试）");

FailDevice::FailDevice(qint64 acceptBytes, QIODevice* target) : FLeft(acceptBytes), FTarget(target) {
    // Unbuffered: every write reaches writeData at once, as on a file.
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 FailDevice::readData(char*, qint64) {
    return -1;
}

qint64 FailDevice::writeData(const char* data, qint64 size) {
    if (FLeft <= 0) {
        setErrorString(Reason);
        return -1;
    }
    const qint64 n = std::min(size, FLeft);
    if (FTarget && FTarget->write(data, n) != n) {
        setErrorString(FTarget->errorString());
        return -1;
    }
    FLeft -= n;
    // With 10 bytes left, a write of 16 returns 10 with Reason already set; the next one returns
    // -1.
    if (n < size)
        setErrorString(Reason);
    return n;
}
