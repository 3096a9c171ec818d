#pragma once

#include <QByteArray>
#include <QString>

// Ed25519 signatures of release executables. A signed file is the program
// file followed by a trailer: the 64-byte signature of the bytes before the
// trailer, their count as 8 bytes little-endian, and the 8-byte mark
// "MRLNSIG1". Programs ignore trailing bytes, so a signed file still runs.
namespace ReleaseSignature {

constexpr int PublicKeySize = 32;
constexpr int SecretKeySize = 64;
constexpr int TrailerSize = 64 + 8 + 8;

struct TKeyPair {
    QByteArray Public;
    QByteArray Secret;
};

TKeyPair GenerateKeyPair();

// The data with a signature trailer by the key; an earlier trailer is
// replaced, not kept.
QByteArray Sign(const QByteArray& data, const QByteArray& secretKey);

struct TVerdict {
    bool Valid = false;
    QString Reason; // why it was refused; empty when valid
};

TVerdict Verify(const QByteArray& data, const QByteArray& publicKey);
TVerdict VerifyFile(const QString& path, const QByteArray& publicKey);

// Key files: hexadecimal text. release.key is readable by its owner only.
// Raise EInOutError with a readable text on failure.
void WriteKeyPair(const QString& dir, const TKeyPair& keys);
QByteArray ReadKeyFile(const QString& path, int size);
void SignFile(const QString& path, const QByteArray& secretKey);

// Hexadecimal text (either case) of exactly size bytes; empty when not.
QByteArray KeyFromHex(const QByteArray& hex, int size);

} // namespace ReleaseSignature

// The key whose signature this build accepts on releases: a build setting.
// Empty when the build has none; then no release is accepted.
QByteArray TrustedPublicKey();
// For tools and tests that check against another key.
void SetTrustedPublicKey(const QByteArray& key);
