// global.cfg as the module reads it: the file's lines, the typed database
// parameters (port range, password decoding) and the card reader key.
#include "config/app_cfg.h"
#include "base/exception.h"
#include "config/log.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString path = QStringLiteral("/dev/shm/merolan-fuzz-%1.cfg").arg(::getpid());
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(bytes);
    }
    {
        TGlobalConfig cfg(path);
        TDBParams p;
        try {
            cfg.GetAppDBParams(p);
            if (p.Port == 0)
                __builtin_trap(); // an accepted port is never 0
        } catch (const Exception&) {
        }
        cfg.GetCardReaderName();
        for (const QString& line : cfg.Lines())
            (void)DecodeConfigText(line.section(QLatin1Char('='), 1));
        cfg.Modified = false; // never write the file back
    }
    // The stored password form alone, and its round trip.
    const QString text = QString::fromUtf8(bytes);
    (void)DecodeConfigText(text);
    if (text.toUtf8().size() <= 255) { // the longest text the stored form can hold
        const std::optional<QString> back =
            DecodeConfigText(EncodeConfigText(text, data && size ? data[0] : 0));
        if (!back || *back != text)
            __builtin_trap();
    }
    LogClose(); // a refused password is logged; keep the file small
    return 0;
}
