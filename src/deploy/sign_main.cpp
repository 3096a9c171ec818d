// merolan-sign: key pairs and signatures of release executables.
//   merolan-sign --keygen DIR                    writes DIR/release.key (owner only) and DIR/release.pub
//   merolan-sign --key FILE [--stamp STAMP] EXE  appends a signature trailer to EXE in place, for the
//                                                module, platform and stamp EXE carries; a stamp given
//                                                must be that one
//   merolan-sign --verify --pubkey FILE EXE      exits 0 only for a valid signature by that key and
//                                                prints what EXE is signed for
#include "base/exception.h"
#include "deploy/release_signature.h"

#include <QString>

#include <cstdio>
#include <cstring>

namespace {

int usage() {
    std::fprintf(stderr, "usage: merolan-sign --keygen DIR | --key FILE [--stamp STAMP] EXE | "
                         "--verify --pubkey FILE EXE\n");
    return 2;
}

QString arg(const char* a) {
    return QString::fromLocal8Bit(a);
}

// Wipes the secret however the command ends.
struct TWipeOnExit {
    QByteArray& Secret;
    ~TWipeOnExit() { ReleaseSignature::Wipe(Secret); }
};

} // namespace

int main(int argc, char* argv[]) {
    using namespace ReleaseSignature;
    try {
        if (argc == 3 && std::strcmp(argv[1], "--keygen") == 0) {
            TKeyPair keys = GenerateKeyPair();
            const TWipeOnExit wipe{keys.Secret};
            WriteKeyPair(arg(argv[2]), keys);
            std::printf("merolan-sign: key pair written to %s\n", argv[2]);
            return 0;
        }
        const bool stamped = argc == 6 && std::strcmp(argv[1], "--key") == 0 && std::strcmp(argv[3], "--stamp") == 0;
        if ((argc == 4 && std::strcmp(argv[1], "--key") == 0) || stamped) {
            QByteArray secret = ReadSecretKeyFile(arg(argv[2]));
            const TWipeOnExit wipe{secret};
            const TIdentity id = SignFile(arg(argv[argc - 1]), secret, stamped ? arg(argv[4]) : QString());
            std::printf("merolan-sign: %s signed for %s %s %s\n", argv[argc - 1], id.Module.toUtf8().constData(),
                        id.TargetOS.toUtf8().constData(), id.Version.toUtf8().constData());
            return 0;
        }
        if (argc == 5 && std::strcmp(argv[1], "--verify") == 0 && std::strcmp(argv[2], "--pubkey") == 0) {
            const TVerdict v = VerifyFile(arg(argv[4]), ReadKeyFile(arg(argv[3]), PublicKeySize));
            if (!v.Valid) {
                std::fprintf(stderr, "merolan-sign: %s: %s\n", argv[4], v.Reason.toUtf8().constData());
                return 1;
            }
            std::printf("merolan-sign: %s: signed for %s %s %s\n", argv[4], v.Identity.Module.toUtf8().constData(),
                        v.Identity.TargetOS.toUtf8().constData(), v.Identity.Version.toUtf8().constData());
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "merolan-sign: %s\n", e.what());
        return 1;
    }
    return usage();
}
