// merolan-sign: key pairs and signatures of release executables.
//   merolan-sign --keygen DIR                    writes DIR/release.key (owner only) and DIR/release.pub
//   merolan-sign --key FILE EXE                  appends a signature trailer to EXE in place
//   merolan-sign --verify --pubkey FILE EXE      exits 0 only for a valid signature by that key
#include "config/exception.h"
#include "deploy/release_signature.h"

#include <QString>

#include <cstdio>
#include <cstring>

namespace {

int usage() {
    std::fprintf(stderr, "usage: merolan-sign --keygen DIR | --key FILE EXE | --verify --pubkey FILE EXE\n");
    return 2;
}

QString arg(const char* a) {
    return QString::fromLocal8Bit(a);
}

} // namespace

int main(int argc, char* argv[]) {
    using namespace ReleaseSignature;
    try {
        if (argc == 3 && std::strcmp(argv[1], "--keygen") == 0) {
            WriteKeyPair(arg(argv[2]), GenerateKeyPair());
            std::printf("merolan-sign: key pair written to %s\n", argv[2]);
            return 0;
        }
        if (argc == 4 && std::strcmp(argv[1], "--key") == 0) {
            SignFile(arg(argv[3]), ReadKeyFile(arg(argv[2]), SecretKeySize));
            return 0;
        }
        if (argc == 5 && std::strcmp(argv[1], "--verify") == 0 && std::strcmp(argv[2], "--pubkey") == 0) {
            const TVerdict v = VerifyFile(arg(argv[4]), ReadKeyFile(arg(argv[3]), PublicKeySize));
            if (!v.Valid) {
                std::fprintf(stderr, "merolan-sign: %s: %s\n", argv[4], v.Reason.toUtf8().constData());
                return 1;
            }
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "merolan-sign: %s\n", e.what());
        return 1;
    }
    return usage();
}
