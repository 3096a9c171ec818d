/*
 * Appends signed trailers to a program file and checks them against a public key. Signing reads
 * the identity embedded in the program, cuts off trailers already there, appends identity,
 * lengths, mark and signature, and wraps the whole in a second, legacy trailer. Reading goes the
 * other way, from the end of the file inwards: the legacy trailer first, then the inner one. The
 * rest writes, reads and wipes keys in hexadecimal form and holds the process's trusted key, which
 * starts from a build-time macro and can be replaced.
 */
#include "deploy/release_signature.h"

#include "base/exception.h"
#include "config/module_consts.h"
#include "platform/process.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QFileInfo>
#include <QtEndian>

#include <sodium.h>

#ifndef MEROLAN_RELEASE_PUBKEY
#define MEROLAN_RELEASE_PUBKEY ""
#endif

namespace ReleaseSignature {

namespace {

const QByteArray Mark("MRLNSIG2");
const QByteArray LegacyMark("MRLNSIG1");
constexpr int SigSize = crypto_sign_BYTES;
// identity length, program length, mark, signature
constexpr int FixedSize = 4 + 8 + 8 + SigSize;
// Upper bound for an identity length read from a trailer; it also fixes how much of a file's end
// TrailerIdentityOfFile has to read.
constexpr int MaxIdentitySize = 1024;

void initSodium() {
    if (sodium_init() < 0)
        throw Exception(QStringLiteral("libsodium 无法初始化"));
}

bool validStamp(const QString& s) {
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
    return form.match(s).hasMatch();
}

bool validIdentity(const TIdentity& id) {
    // The embedded identity separates its fields with | and ends with ), the trailer separates
    // them with a zero character. A field holding one of these could not be read back as written.
    const auto plain = [](const QString& s) {
        return !s.isEmpty() && !s.contains(QChar(0)) && !s.contains('|') && !s.contains(')');
    };
    return plain(id.Module) && plain(id.TargetOS) && validStamp(id.Version);
}

QByteArray identityBytes(const TIdentity& id) {
    return id.Module.toUtf8() + '\0' + id.TargetOS.toUtf8() + '\0' + id.Version.toUtf8();
}

// The length of what precedes a well-formed legacy trailer at the end, else -1.
qint64 legacySignedLength(const QByteArray& data) {
    if (data.size() < LegacyTrailerSize || !data.endsWith(LegacyMark))
        return -1;
    // The legacy trailer is signature, 8-byte length, 8-byte mark, so the length starts 16 bytes
    // before the end. It must equal what precedes the trailer, or the mark alone counts for
    // nothing.
    const qint64 n = qFromLittleEndian<qint64>(data.constData() + data.size() - 16);
    return n == data.size() - LegacyTrailerSize ? n : -1;
}

// Looks only for the mark in its place before the signature. The lengths are left to parseTrailer,
// which lets Verify tell an unsigned file from a damaged one.
bool hasTrailer(const QByteArray& data) {
    return data.size() >= FixedSize && data.mid(data.size() - SigSize - 8, 8) == Mark;
}

struct TParsed {
    qint64 ProgramSize = -1; // -1: not a well-formed trailer
    QByteArray Identity;
};

TParsed parseTrailer(const QByteArray& data) {
    TParsed p;
    if (!hasTrailer(data))
        return p;
    // end points at the mark, with the program length in the 8 bytes before it and the identity
    // length in the 4 before that. With a 64-byte signature FixedSize is 84: a 1000-byte program
    // with a 30-byte identity makes 1114 bytes, and 1114 - 84 - 30 gives back 1000.
    const char* end = data.constData() + data.size() - SigSize - 8;
    const qint64 n = qFromLittleEndian<qint64>(end - 8);
    const quint32 idLen = qFromLittleEndian<quint32>(end - 12);
    // Compared with what remains, so that a length read from a damaged file
    // never takes part in an addition that could overflow.
    if (idLen > MaxIdentitySize || n < 0 || n != qint64(data.size()) - FixedSize - qint64(idLen))
        return p;
    p.ProgramSize = n;
    p.Identity = data.mid(n, idLen);
    return p;
}

// The program without any of our trailers.
QByteArray withoutTrailers(QByteArray data) {
    // The legacy trailer goes first because it lies outside: the inner one is found only when it
    // ends the data.
    const qint64 legacy = legacySignedLength(data);
    if (legacy >= 0)
        data.truncate(legacy);
    const TParsed p = parseTrailer(data);
    if (p.ProgramSize >= 0)
        data.truncate(p.ProgramSize);
    return data;
}

// libsodium reads a full secret key from the pointer without knowing the array's size, so the
// caller checks the length first, as Sign does.
QByteArray detachedSignature(const QByteArray& data, const QByteArray& secretKey) {
    unsigned char sig[SigSize];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(data.constData()),
                         quint64(data.size()), reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return QByteArray(reinterpret_cast<const char*>(sig), SigSize);
}

// The signature is read from the bytes right after the signed ones. The caller must know that
// SigSize bytes follow there and that the public key has its full length.
bool validSignature(const QByteArray& data, qint64 signedLength, const QByteArray& publicKey) {
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(data.constData() + signedLength),
                                       reinterpret_cast<const unsigned char*>(data.constData()),
                                       quint64(signedLength),
                                       reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
}

QByteArray littleEndian64(qint64 v) {
    char b[8];
    qToLittleEndian<qint64>(v, b);
    return QByteArray(b, 8);
}

} // namespace

TIdentity OwnIdentity() {
    return {ModulePath, TargetOS, ModuleVersion};
}

TIdentity ReadProgramIdentity(const QByteArray& program) {
    // Put together here so that this code does not carry the text it looks for.
    const QByteArray start = QByteArray("MRLNID") + '1' + '(';
    QList<TIdentity> found;
    for (qsizetype at = program.indexOf(start); at >= 0; at = program.indexOf(start, at + 1)) {
        const qsizetype close = program.indexOf(')', at);
        // A start with no closing bracket within 512 bytes is taken for a chance match, and the
        // search goes on one byte further.
        if (close < 0 || close - at > 512)
            continue;
        const QStringList f =
            QString::fromUtf8(program.mid(at + start.size(), close - at - start.size())).split('|');
        if (f.size() != 3)
            continue;
        const TIdentity id{f[0], f[1], f[2]};
        // The same identity may occur several times in a program and counts once; only differing
        // ones make it ambiguous, which raises below.
        if (validIdentity(id) && !found.contains(id))
            found.append(id);
    }
    if (found.isEmpty())
        throw Exception(QStringLiteral("程序文件中没有模块、平台和版本标识"));
    if (found.size() > 1)
        throw Exception(QStringLiteral("程序文件中有多个不同的版本标识"));
    return found.first();
}

// What Sign adds to a program that carries no trailer yet: the identity, the inner trailer's fixed
// part and the legacy trailer.
qsizetype TrailerSize(const TIdentity& identity) {
    return identityBytes(identity).size() + FixedSize + LegacyTrailerSize;
}

TKeyPair GenerateKeyPair() {
    initSodium();
    TKeyPair k;
    k.Public.resize(crypto_sign_PUBLICKEYBYTES);
    k.Secret.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(k.Public.data()),
                        reinterpret_cast<unsigned char*>(k.Secret.data()));
    return k;
}

QByteArray Sign(const QByteArray& data, const QByteArray& secretKey, const TIdentity& identity) {
    initSodium();
    if (secretKey.size() != SecretKeySize)
        throw Exception(QStringLiteral("签名私钥长度不对"));
    if (!validIdentity(identity))
        throw Exception(QStringLiteral("签名的模块、平台或版本标识不合格式：%1 | %2 | %3")
                            .arg(identity.Module, identity.TargetOS, identity.Version));
    // Signing a signed file replaces its trailers instead of stacking new ones, and n below is the
    // bare program's length.
    QByteArray out = withoutTrailers(data);
    const qint64 n = out.size();
    const QByteArray id = identityBytes(identity);
    char idLen[4];
    qToLittleEndian<quint32>(quint32(id.size()), idLen);
    out.append(id);
    out.append(idLen, 4);
    out.append(littleEndian64(n));
    out.append(Mark);
    // Covers all bytes so far: program, identity, both lengths and the mark. Verify checks the
    // same range, all but the last SigSize bytes, so a field added to the trailer must come before
    // this line.
    out.append(detachedSignature(out, secretKey));
    // The form older clients check, over all of the above.
    const qint64 inner = out.size();
    out.append(detachedSignature(out, secretKey));
    out.append(littleEndian64(inner));
    out.append(LegacyMark);
    return out;
}

namespace {
// Anything but three well-formed fields gives an empty identity, which validIdentity refuses;
// callers need no separate error flag.
TIdentity identityOf(const QByteArray& bytes) {
    const QList<QByteArray> f = bytes.split('\0');
    const TIdentity id =
        f.size() == 3 ? TIdentity{QString::fromUtf8(f[0]), QString::fromUtf8(f[1]), QString::fromUtf8(f[2])}
                      : TIdentity{};
    return validIdentity(id) ? id : TIdentity{};
}
} // namespace

// Checks the marks, the lengths and the identity's form but no signature, so it needs no key.
// Whether the identity can be believed is for Verify to say.
TIdentity TrailerIdentity(const QByteArray& data) {
    const qint64 legacy = legacySignedLength(data);
    const TParsed p = parseTrailer(legacy >= 0 ? data.left(legacy) : data);
    return p.ProgramSize < 0 ? TIdentity{} : identityOf(p.Identity);
}

TIdentity TrailerIdentityOfFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return TIdentity{};
    // The trailers' lengths are checked against the file's: a tail of them
    // parses exactly as the whole file, with the program's bytes left out.
    const qint64 size = f.size();
    // Enough for both trailers with the longest identity; a smaller file is read whole and skipped
    // is then 0.
    const qint64 tailSize = qMin<qint64>(size, LegacyTrailerSize + FixedSize + MaxIdentitySize);
    if (!f.seek(size - tailSize))
        return TIdentity{};
    QByteArray tail = f.read(tailSize);
    if (tail.size() != tailSize)
        return TIdentity{};
    const qint64 skipped = size - tailSize;
    // As legacySignedLength and parseTrailer, with offsets into the file.
    if (tail.size() >= LegacyTrailerSize && tail.endsWith(LegacyMark)) {
        const qint64 n = qFromLittleEndian<qint64>(tail.constData() + tail.size() - 16);
        if (n == size - LegacyTrailerSize)
            tail.chop(LegacyTrailerSize);
    }
    if (!hasTrailer(tail))
        return TIdentity{};
    const char* end = tail.constData() + tail.size() - SigSize - 8;
    const qint64 n = qFromLittleEndian<qint64>(end - 8);
    const quint32 idLen = qFromLittleEndian<quint32>(end - 12);
    // Lengths in the trailer count from the start of the file, the tail from skipped. With skipped
    // 5000, 1108 bytes of tail left and a 30-byte identity, innerSize is 6108, n must be 6108 - 84
    // - 30 = 5994, and the identity starts at 994 in the tail.
    const qint64 innerSize = skipped + tail.size();
    if (idLen > MaxIdentitySize || n < skipped || n != innerSize - FixedSize - qint64(idLen))
        return TIdentity{};
    return identityOf(tail.mid(n - skipped, idLen));
}

TVerdict Verify(const QByteArray& data, const QByteArray& publicKey) {
    initSodium();
    if (publicKey.size() != PublicKeySize)
        return {false, QStringLiteral("本程序没有设置受信任的发布公钥"), {}};
    QByteArray inner = data;
    // A legacy trailer must carry a valid signature before it is cut off. Its absence is no error:
    // the inner trailer then decides alone.
    const qint64 legacy = legacySignedLength(data);
    if (legacy >= 0) {
        if (!validSignature(data, legacy, publicKey))
            return {false, QStringLiteral("发布签名无效（文件已被改动，或不是受信任的密钥签名的）"), {}};
        inner.truncate(legacy);
    }
    if (!hasTrailer(inner)) {
        // The three refusals differ for the user: signed in the old form only, a legacy mark whose
        // length does not fit the file, and no signature at all.
        if (legacy >= 0)
            return {false, QStringLiteral("发布签名是旧格式，没有签名的模块、平台和版本标识"), {}};
        if (data.endsWith(LegacyMark))
            return {false, QStringLiteral("发布签名的长度与文件不符（文件不完整或已损坏）"), {}};
        return {false, QStringLiteral("文件没有发布签名"), {}};
    }
    const TParsed p = parseTrailer(inner);
    if (p.ProgramSize < 0)
        return {false, QStringLiteral("发布签名的长度与文件不符（文件不完整或已损坏）"), {}};
    if (!validSignature(inner, inner.size() - SigSize, publicKey))
        return {false, QStringLiteral("发布签名无效（文件已被改动，或不是受信任的密钥签名的）"), {}};
    // The identity is taken from the trailer only now that the signature over it holds, and is
    // handed out only with a positive verdict.
    const TIdentity id = identityOf(p.Identity);
    if (!validIdentity(id))
        return {false, QStringLiteral("签名的模块、平台和版本标识不合格式"), {}};
    return {true, QString(), id};
}

TVerdict VerifyFile(const QString& path, const QByteArray& publicKey) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {false, QStringLiteral("无法读取 %1：%2").arg(path, f.errorString()), {}};
    return Verify(f.readAll(), publicKey);
}

QByteArray KeyFromHex(const QByteArray& hex, int size) {
    QByteArray t = hex.trimmed();
    QByteArray key;
    bool ok = t.size() == size * 2;
    // fromHex skips characters that are not hexadecimal digits instead of failing, so each one is
    // checked first. A 32-byte key needs exactly 64 digits; anything else returns an empty array,
    // the sign of failure callers test for.
    for (char c : std::as_const(t))
        ok = ok && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
    if (ok)
        key = QByteArray::fromHex(t);
    Wipe(t);
    return key;
}

void Wipe(QByteArray& secret) {
    // Zeroed before clear, which only lets go of the memory. sodium_memzero is used because a
    // compiler may drop a plain memset on memory not read again.
    if (!secret.isEmpty())
        sodium_memzero(secret.data(), size_t(secret.size()));
    secret.clear();
}

void WriteKeyPair(const QString& dir, const TKeyPair& keys) {
    QDir().mkpath(dir);
    const QString keyPath = QDir(dir).filePath(QStringLiteral("release.key"));
    const QString pubPath = QDir(dir).filePath(QStringLiteral("release.pub"));
    // A key is never overwritten: a lost key would orphan every client built for it.
    if (QFile::exists(keyPath) || QFileInfo(keyPath).isSymLink())
        throw EInOutError(QStringLiteral("无法新建 %1：文件已存在").arg(keyPath));
    // Both files are written under passing names and take their own names
    // last, the secret key at the very end: a run that fails half-way leaves
    // nothing that blocks the next one.
    QByteArray suffix(8, '\0');
    // The random suffix keeps a leftover from an earlier run out of the way, and NewOnly refuses a
    // name that exists all the same.
    randombytes_buf(suffix.data(), size_t(suffix.size()));
    QFile key(keyPath + QStringLiteral(".new-") + QString::fromLatin1(suffix.toHex()));
    // Unbuffered: no copy of the secret stays in a buffer of ours.
    if (!key.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw EInOutError(QStringLiteral("无法新建 %1：%2").arg(key.fileName(), key.errorString()));
    // Removes the unfinished key file and returns the exception for the caller to throw. The
    // message is built before the call, so it still holds the error of the step that failed.
    const auto fail = [&](const QString& text) {
        key.close();
        key.remove();
        return EInOutError(text);
    };
    QByteArray hex = keys.Secret.toHex();
    const bool written = key.write(hex) == hex.size() && key.write("\n", 1) == 1 && key.flush();
    // Wiped before the result is looked at, so that the throw below does not leave the digits
    // behind.
    Wipe(hex);
    if (!written || !Platform::MakeOwnerOnly(key.fileName()))
        throw fail(QStringLiteral("无法写入 %1：%2").arg(key.fileName(), key.errorString()));
    key.close();
    // Unlike the secret key, an existing public key file is replaced, and only at commit.
    QSaveFile pub(pubPath);
    if (!pub.open(QIODevice::WriteOnly) || pub.write(keys.Public.toHex() + '\n') < 0 || !pub.commit())
        throw fail(QStringLiteral("无法写入 %1：%2").arg(pubPath, pub.errorString()));
    // rename never replaces an existing file.
    if (!key.rename(keyPath))
        throw fail(QStringLiteral("无法新建 %1：%2").arg(keyPath, key.errorString()));
}

QByteArray ReadKeyFile(const QString& path, int size) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("无法读取 %1：%2").arg(path, f.errorString()));
    // A key file is short, so a wrong file given by mistake is not read whole. The line end
    // WriteKeyPair adds is trimmed in KeyFromHex.
    QByteArray text = f.read(4096);
    const QByteArray key = KeyFromHex(text, size);
    Wipe(text);
    if (key.isEmpty())
        throw EInOutError(QStringLiteral("%1 不是 %2 字节的十六进制密钥").arg(path).arg(size));
    return key;
}

QByteArray ReadSecretKeyFile(const QString& path) {
    QString rights;
    // Checked before the file is opened, so a key that others may access is never read.
    if (Platform::OthersMayAccess(path, &rights))
        throw EInOutError(QStringLiteral("%1 的权限是 %2，属主以外的用户也能访问，拒绝使用这个私钥；"
                                         "请先执行 chmod 600 %1")
                              .arg(path, rights));
    return ReadKeyFile(path, SecretKeySize);
}

TIdentity SignFile(const QString& path, const QByteArray& secretKey, const QString& expectedStamp) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("无法读取 %1：%2").arg(path, f.errorString()));
    const QByteArray data = f.readAll();
    f.close();
    // Trailers are cut off first: the identity is the program's, not one a
    // trailer repeats.
    const TIdentity identity = ReadProgramIdentity(withoutTrailers(data));
    // An empty expected stamp means that the caller has no version to compare, and the program's
    // own is taken.
    if (!expectedStamp.isEmpty() && expectedStamp != identity.Version)
        throw Exception(QStringLiteral("给出的版本 %1 与程序自带的版本 %2 不同，没有签名")
                            .arg(expectedStamp, identity.Version));
    // All that can refuse the program comes before the file is opened for writing, so a refusal
    // leaves it unchanged. ReadWrite does not truncate; the resize cuts what is left over when the
    // new content is shorter than the old.
    const QByteArray signedData = Sign(data, secretKey, identity);
    // Rewritten in place so the file keeps its rights (the executable bit).
    if (!f.open(QIODevice::ReadWrite) || f.write(signedData) != signedData.size() ||
        !f.resize(signedData.size()))
        throw EInOutError(QStringLiteral("无法写入 %1：%2").arg(path, f.errorString()));
    return identity;
}

} // namespace ReleaseSignature

namespace {
// Set during static initialisation, so static initialisers in other source files must not rely on
// it. Text that is no key of the right length leaves it empty, and Verify then refuses every file.
QByteArray g_trustedKey =
    ReleaseSignature::KeyFromHex(QByteArrayLiteral(MEROLAN_RELEASE_PUBKEY), ReleaseSignature::PublicKeySize);
} // namespace

QByteArray TrustedPublicKey() {
    return g_trustedKey;
}

// Takes the key as given; a wrong length shows only in Verify, which refuses it.
void SetTrustedPublicKey(const QByteArray& key) {
    g_trustedKey = key;
}
