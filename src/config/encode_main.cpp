// merolan-encode: prints the stored form of a text for APPDB.PASSWORD.
#include "config/app_cfg.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <sodium.h>

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: merolan-encode TEXT\n");
        return 2;
    }
    const QString text = QString::fromLocal8Bit(argv[1]);
    // Checked before encoding because EncodeConfigText throws beyond this length and nothing here
    // catches it.
    if (text.toUtf8().size() > 255) {
        std::fprintf(stderr, "merolan-encode: text longer than 255 bytes\n");
        return 2;
    }
    if (sodium_init() < 0)
        return 1;
    // A fresh key makes each run print another form of the same text; all decode alike, since the
    // key leads the output.
    const quint8 key = quint8(randombytes_uniform(256));
    std::printf("%s\n", EncodeConfigText(text, key).toUtf8().constData());
    return 0;
}
