#pragma once

#include <QByteArray>
#include <QString>

// Ed25519 signatures of release executables. A signed file is the program
// file followed by a trailer that names what the release is for and is
// covered by the signature:
//   identity    "<module>\0<target OS>\0<version stamp>" (UTF-8)
//   4 bytes     the identity's length, little-endian
//   8 bytes     the program's length n, little-endian
//   8 bytes     the mark "MRLNSIG2"
//   64 bytes    signature of all bytes before it (program and the fields above)
// Behind it comes the older trailer that clients built before the identity
// existed check (signature of everything before it, its length, "MRLNSIG1"),
// so they can still install a release signed this way. Programs ignore
// trailing bytes, so a signed file still runs.
namespace ReleaseSignature {

constexpr int PublicKeySize = 32;
constexpr int SecretKeySize = 64;
constexpr int LegacyTrailerSize = 64 + 8 + 8;

// What a release is signed for.
struct TIdentity {
    QString Module;   // ModulePath
    QString TargetOS; // the platform tag
    QString Version;  // version stamp "yyyy-mm-dd hh:nn:ss"
    bool operator==(const TIdentity&) const = default;
};

// This build's own module, platform and stamp.
TIdentity OwnIdentity();
// The identity a program file carries (see ProgramIdentity); raises Exception
// when it carries none or several different ones.
TIdentity ReadProgramIdentity(const QByteArray& program);
// Bytes the trailer adds for this identity.
qsizetype TrailerSize(const TIdentity& identity);

struct TKeyPair {
    QByteArray Public;
    QByteArray Secret;
};

TKeyPair GenerateKeyPair();

// The data with a signature trailer by the key for the identity; earlier
// trailers are replaced, not kept. Raises for an identity that is not of the
// stored form (empty or NUL fields, a stamp of another form).
QByteArray Sign(const QByteArray& data, const QByteArray& secretKey, const TIdentity& identity);

struct TVerdict {
    bool Valid = false;
    QString Reason;     // why it was refused; empty when valid
    TIdentity Identity; // what the release is signed for; set when valid
};

// What the trailer says the release is for, without checking the signature:
// enough to tell whose release a stored one is, never to run it. Empty
// fields when the data carries no well-formed trailer.
TIdentity TrailerIdentity(const QByteArray& data);

// TrailerIdentity of a file, read from its end alone (a few hundred bytes,
// not the whole program); empty fields also when the file cannot be read.
TIdentity TrailerIdentityOfFile(const QString& path);

// Checks the signature only; what the identity must be is the caller's matter.
TVerdict Verify(const QByteArray& data, const QByteArray& publicKey);
TVerdict VerifyFile(const QString& path, const QByteArray& publicKey);

// Key files: hexadecimal text. release.key is readable by its owner only.
// Raise EInOutError with a readable text on failure.
void WriteKeyPair(const QString& dir, const TKeyPair& keys);
QByteArray ReadKeyFile(const QString& path, int size);
// Reads a secret key; refuses a file that others than its owner may read.
QByteArray ReadSecretKeyFile(const QString& path);
// Signs a program file in place for the identity the program carries; with a
// stamp given, that stamp must be the program's. Returns the identity signed.
TIdentity SignFile(const QString& path, const QByteArray& secretKey, const QString& expectedStamp = QString());

// Hexadecimal text (either case) of exactly size bytes; empty when not.
QByteArray KeyFromHex(const QByteArray& hex, int size);

// Overwrites the bytes (a secret that is no longer needed).
void Wipe(QByteArray& secret);

} // namespace ReleaseSignature

// The key whose signature this build accepts on releases: a build setting.
// Empty when the build has none; then no release is accepted.
QByteArray TrustedPublicKey();
// For tools and tests that check against another key.
void SetTrustedPublicKey(const QByteArray& key);
