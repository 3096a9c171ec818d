#include "deploy/release_signature.h"

#include "config/exception.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <sodium.h>

#ifndef MEROLAN_RELEASE_PUBKEY
#define MEROLAN_RELEASE_PUBKEY ""
#endif

namespace ReleaseSignature {

namespace {

const QByteArray Mark("MRLNSIG1");

void initSodium() {
    if (sodium_init() < 0)
        throw Exception(QStringLiteral("libsodium 无法初始化"));
}

// The length of the signed part when data ends in a well-formed trailer, else -1.
qint64 signedLength(const QByteArray& data) {
    if (data.size() < TrailerSize || !data.endsWith(Mark))
        return -1;
    const qint64 n = qFromLittleEndian<qint64>(data.constData() + data.size() - 16);
    return n == data.size() - TrailerSize ? n : -1;
}

} // namespace

TKeyPair GenerateKeyPair() {
    initSodium();
    TKeyPair k;
    k.Public.resize(crypto_sign_PUBLICKEYBYTES);
    k.Secret.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(k.Public.data()),
                        reinterpret_cast<unsigned char*>(k.Secret.data()));
    return k;
}

QByteArray Sign(const QByteArray& data, const QByteArray& secretKey) {
    initSodium();
    if (secretKey.size() != SecretKeySize)
        throw Exception(QStringLiteral("签名私钥长度不对"));
    const qint64 old = data.size() >= TrailerSize && data.endsWith(Mark) ? signedLength(data) : -1;
    QByteArray out = old >= 0 ? data.left(old) : data;
    const qint64 n = out.size();
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(out.constData()), quint64(n),
                         reinterpret_cast<const unsigned char*>(secretKey.constData()));
    out.append(reinterpret_cast<const char*>(sig), crypto_sign_BYTES);
    char len[8];
    qToLittleEndian<qint64>(n, len);
    out.append(len, 8);
    out.append(Mark);
    return out;
}

TVerdict Verify(const QByteArray& data, const QByteArray& publicKey) {
    initSodium();
    if (publicKey.size() != PublicKeySize)
        return {false, QStringLiteral("本程序没有设置受信任的发布公钥")};
    if (data.size() < TrailerSize || !data.endsWith(Mark))
        return {false, QStringLiteral("文件没有发布签名")};
    const qint64 n = signedLength(data);
    if (n < 0)
        return {false, QStringLiteral("发布签名的长度与文件不符（文件不完整或已损坏）")};
    const auto* sig = reinterpret_cast<const unsigned char*>(data.constData() + n);
    if (crypto_sign_verify_detached(sig, reinterpret_cast<const unsigned char*>(data.constData()), quint64(n),
                                    reinterpret_cast<const unsigned char*>(publicKey.constData())) != 0)
        return {false, QStringLiteral("发布签名无效（文件已被改动，或不是受信任的密钥签名的）")};
    return {true, QString()};
}

TVerdict VerifyFile(const QString& path, const QByteArray& publicKey) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {false, QStringLiteral("无法读取 %1：%2").arg(path, f.errorString())};
    return Verify(f.readAll(), publicKey);
}

QByteArray KeyFromHex(const QByteArray& hex, int size) {
    const QByteArray t = hex.trimmed();
    if (t.size() != size * 2)
        return QByteArray();
    for (char c : t)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return QByteArray();
    return QByteArray::fromHex(t);
}

void WriteKeyPair(const QString& dir, const TKeyPair& keys) {
    QDir().mkpath(dir);
    const QString keyPath = QDir(dir).filePath(QStringLiteral("release.key"));
    const QString pubPath = QDir(dir).filePath(QStringLiteral("release.pub"));
    // A key is never overwritten: a lost key would orphan every client built for it.
    QFile key(keyPath);
    if (!key.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw EInOutError(QStringLiteral("无法新建 %1：%2").arg(keyPath, key.errorString()));
    if (key.write(keys.Secret.toHex() + '\n') < 0 || !key.flush())
        throw EInOutError(QStringLiteral("无法写入 %1：%2").arg(keyPath, key.errorString()));
    key.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    key.close();
    QFile pub(pubPath);
    if (!pub.open(QIODevice::WriteOnly | QIODevice::Truncate) || pub.write(keys.Public.toHex() + '\n') < 0)
        throw EInOutError(QStringLiteral("无法写入 %1：%2").arg(pubPath, pub.errorString()));
}

QByteArray ReadKeyFile(const QString& path, int size) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("无法读取 %1：%2").arg(path, f.errorString()));
    const QByteArray key = KeyFromHex(f.read(4096), size);
    if (key.isEmpty())
        throw EInOutError(QStringLiteral("%1 不是 %2 字节的十六进制密钥").arg(path).arg(size));
    return key;
}

void SignFile(const QString& path, const QByteArray& secretKey) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("无法读取 %1：%2").arg(path, f.errorString()));
    const QByteArray data = f.readAll();
    f.close();
    const QByteArray signedData = Sign(data, secretKey);
    // Rewritten in place so the file keeps its rights (the executable bit).
    if (!f.open(QIODevice::ReadWrite) || f.write(signedData) != signedData.size() ||
        !f.resize(signedData.size()))
        throw EInOutError(QStringLiteral("无法写入 %1：%2").arg(path, f.errorString()));
}

} // namespace ReleaseSignature

namespace {
QByteArray g_trustedKey =
    ReleaseSignature::KeyFromHex(QByteArrayLiteral(MEROLAN_RELEASE_PUBKEY), ReleaseSignature::PublicKeySize);
} // namespace

QByteArray TrustedPublicKey() {
    return g_trustedKey;
}

void SetTrustedPublicKey(const QByteArray& key) {
    g_trustedKey = key;
}
