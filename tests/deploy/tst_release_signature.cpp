#include "config/module_consts.h"
#include "deploy/release_signature.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <sodium.h>

#include <limits>

using namespace ReleaseSignature;

namespace {
QByteArray sample() {
    QByteArray data;
    for (int i = 0; i < 5000; ++i)
        data.append(char(i * 7 + 3));
    return data;
}

const TIdentity Id{QStringLiteral("Veyra智慧生产系统/Merolan"), QStringLiteral("LINUX64"),
                   QStringLiteral("2020-02-02 10:00:00")};


// The check of clients built before the signed identity: a signature of
// everything before the last 80 bytes, their count, "MRLNSIG1".
bool legacyClientAccepts(const QByteArray& data, const QByteArray& publicKey) {
    if (data.size() < 80 || !data.endsWith("MRLNSIG1"))
        return false;
    const qint64 n = qFromLittleEndian<qint64>(data.constData() + data.size() - 16);
    return n == data.size() - 80 &&
           crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(data.constData() + n),
                                       reinterpret_cast<const unsigned char*>(data.constData()), quint64(n),
                                       reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
}

// A file signed the way those clients' tool signed it.
QByteArray legacySigned(const QByteArray& data, const QByteArray& secretKey) {
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(data.constData()),
                         quint64(data.size()), reinterpret_cast<const unsigned char*>(secretKey.constData()));
    char len[8];
    qToLittleEndian<qint64>(data.size(), len);
    return data + QByteArray(reinterpret_cast<const char*>(sig), crypto_sign_BYTES) + QByteArray(len, 8) +
           "MRLNSIG1";
}
} // namespace

class tst_release_signature : public QObject {
    Q_OBJECT
    TKeyPair FKeys = GenerateKeyPair();
    TKeyPair FOther = GenerateKeyPair();

private slots:
    void verdicts_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("valid");
        const QByteArray good = Sign(sample(), FKeys.Secret, Id);
        QByteArray flippedBody = good;
        flippedBody[100] = char(flippedBody[100] ^ 0x01);
        QByteArray flippedSig = good;
        flippedSig[sample().size() + 10] = char(flippedSig[sample().size() + 10] ^ 0x80);
        // The stamp is part of what is signed: an old build cannot be
        // passed off as a newer one by rewriting it.
        QByteArray restamped = good;
        restamped.replace(QByteArray("2020-02-02"), QByteArray("2099-02-02"));
        QVERIFY(restamped != good);
        QByteArray otherOs = good;
        otherOs.replace(QByteArray("LINUX64"), QByteArray("WINDOWS"));
        const QByteArray withoutOuter = good.left(good.size() - LegacyTrailerSize);
        // A program length that overflows when added to the other sizes.
        QByteArray hugeLength = withoutOuter;
        qToLittleEndian<qint64>(std::numeric_limits<qint64>::max(),
                                hugeLength.data() + hugeLength.size() - crypto_sign_BYTES - 16);
        QTest::newRow("signed by the key") << good << true;
        QTest::newRow("without the trailer for older clients") << withoutOuter << true;
        QTest::newRow("unsigned") << sample() << false;
        QTest::newRow("foreign key") << Sign(sample(), FOther.Secret, Id) << false;
        QTest::newRow("flipped byte in the program") << flippedBody << false;
        QTest::newRow("flipped byte in the trailer") << flippedSig << false;
        QTest::newRow("stamp rewritten") << restamped << false;
        QTest::newRow("stamp rewritten, older clients' trailer dropped")
            << restamped.left(restamped.size() - LegacyTrailerSize) << false;
        QTest::newRow("platform rewritten") << otherOs << false;
        QTest::newRow("cut short") << good.left(good.size() - 1) << false;
        QTest::newRow("program cut, trailer kept") << good.mid(10) << false;
        QTest::newRow("program length near the largest number") << hugeLength << false;
        QTest::newRow("signed without identity, the older way") << legacySigned(sample(), FKeys.Secret) << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void verdicts() {
        QFETCH(QByteArray, data);
        QFETCH(bool, valid);
        const TVerdict v = Verify(data, FKeys.Public);
        QCOMPARE(v.Valid, valid);
        QCOMPARE(v.Reason.isEmpty(), valid);
        QCOMPARE(v.Identity, valid ? Id : TIdentity{});
    }

    // Whose a stored release is, read from its trailer whoever signed it;
    // nothing for data without a well-formed one.
    void trailerIdentity_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("named");
        const QByteArray good = Sign(sample(), FOther.Secret, Id);
        QTest::newRow("signed") << good << true;
        QTest::newRow("without the trailer for older clients")
            << good.left(good.size() - LegacyTrailerSize) << true;
        QTest::newRow("unsigned") << sample() << false;
        QTest::newRow("signed the older way") << legacySigned(sample(), FKeys.Secret) << false;
        QTest::newRow("cut short") << good.left(good.size() - 1) << false;
        QTest::newRow("empty") << QByteArray() << false;
        // Longer than the end that is read of a file.
        const QByteArray large = sample().repeated(1 + (1 << 20) / qMax<qsizetype>(1, sample().size()));
        QTest::newRow("large, signed") << Sign(large, FOther.Secret, Id) << true;
        QTest::newRow("large, unsigned") << large << false;
    }
    // The file's end alone says the same as the whole file.
    void trailerIdentity() {
        QFETCH(QByteArray, data);
        QFETCH(bool, named);
        QCOMPARE(TrailerIdentity(data), named ? Id : TIdentity{});
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("program"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(data) == data.size());
        f.close();
        QCOMPARE(TrailerIdentityOfFile(file), named ? Id : TIdentity{});
        QCOMPARE(TrailerIdentityOfFile(dir.filePath(QStringLiteral("none"))), TIdentity{});
    }

    // Clients built before the identity existed still install a release
    // signed now, so they can be upgraded to a build that checks it.
    void olderClientsAccept() {
        const QByteArray good = Sign(sample(), FKeys.Secret, Id);
        QVERIFY(legacyClientAccepts(good, FKeys.Public));
        QVERIFY(!legacyClientAccepts(good, FOther.Public));
        QVERIFY(good.startsWith(sample()));
    }

    // Signing again replaces the trailers instead of stacking more, also a
    // trailer of the older form.
    void resignReplacesTrailer() {
        const TIdentity later{Id.Module, Id.TargetOS, QStringLiteral("2021-01-01 00:00:00")};
        for (const QByteArray& once : {Sign(sample(), FOther.Secret, Id), legacySigned(sample(), FOther.Secret)}) {
            const QByteArray twice = Sign(once, FKeys.Secret, later);
            QCOMPARE(twice.size(), sample().size() + TrailerSize(later));
            QCOMPARE(Verify(twice, FKeys.Public).Identity, later);
            QVERIFY(!Verify(twice, FOther.Public).Valid);
        }
    }

    // Identities that the trailer cannot carry unambiguously are not signed.
    void badIdentityNotSigned_data() {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("os");
        QTest::addColumn<QString>("version");
        QTest::newRow("empty module") << QString() << "LINUX64" << "2020-02-02 10:00:00";
        QTest::newRow("NUL in module") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << "LINUX64"
                                       << "2020-02-02 10:00:00";
        QTest::newRow("empty platform") << "m" << QString() << "2020-02-02 10:00:00";
        QTest::newRow("stamp of another form") << "m" << "LINUX64" << "2020-2-2 10:00:00";
        QTest::newRow("stamp with DEBUG") << "m" << "LINUX64" << "2020-02-02 DEBUG";
    }
    void badIdentityNotSigned() {
        QFETCH(QString, module);
        QFETCH(QString, os);
        QFETCH(QString, version);
        QVERIFY_THROWS_EXCEPTION(std::exception, Sign(sample(), FKeys.Secret, TIdentity{module, os, version}));
    }

    // No trusted key built in: nothing is accepted.
    void noKeyAcceptsNothing() { QVERIFY(!Verify(Sign(sample(), FKeys.Secret, Id), QByteArray()).Valid); }

    // The identity a program carries: one text, found wherever it lies.
    void programIdentity() {
        const QByteArray text = "MRLNID1(Veyra智慧生产系统/Merolan|LINUX64|2020-02-02 10:00:00)";
        QCOMPARE(ReadProgramIdentity(sample() + text + sample()), Id);
        QCOMPARE(ReadProgramIdentity(text + sample() + text), Id);
        // Look-alikes that are no identity are passed over.
        QCOMPARE(ReadProgramIdentity(QByteArray("MRLNID1(") + sample() + "MRLNID1(a|b)" + text), Id);
        QVERIFY_THROWS_EXCEPTION(std::exception, ReadProgramIdentity(sample()));
        QVERIFY_THROWS_EXCEPTION(
            std::exception,
            ReadProgramIdentity(text + "MRLNID1(Veyra智慧生产系统/Merolan|LINUX64|2020-02-02 10:00:01)"));
        // Every program of this build carries its own identity, this tool included.
        QCOMPARE(ReadProgramIdentity(ReadWholeFile(QStringLiteral(MEROLAN_SIGN_TOOL))), OwnIdentity());
        QCOMPARE(OwnIdentity(), (TIdentity{ModulePath, TargetOS, ModuleVersion}));
        QCOMPARE(ReadProgramIdentity(ProgramIdentity()), OwnIdentity());
    }

    // The tool: key pair with an owner-only secret key, signing in place
    // (the executable bit kept) for the identity the program carries,
    // verification by exit code with one line.
    void tool() {
        QTemporaryDir dir;
        const QString tool = QStringLiteral(MEROLAN_SIGN_TOOL);
        const auto run = [&](const QStringList& args, QString* err = nullptr, QString* out = nullptr) {
            QProcess p;
            p.start(tool, args);
            if (!p.waitForFinished(30000))
                return -1;
            if (err)
                *err = QString::fromUtf8(p.readAllStandardError());
            if (out)
                *out = QString::fromUtf8(p.readAllStandardOutput());
            return p.exitCode();
        };
        const QString keys = dir.filePath(QStringLiteral("keys"));
        QCOMPARE(run({QStringLiteral("--keygen"), keys}), 0);
        const QString key = keys + QStringLiteral("/release.key");
        const QString pub = keys + QStringLiteral("/release.pub");
#ifdef MEROLAN_TEST_POSIX
        QCOMPARE(QFile::permissions(key) &
                     ~(QFile::ReadUser | QFile::WriteUser | QFile::ReadOwner | QFile::WriteOwner),
                 QFile::Permissions());
#endif
        QVERIFY(run({QStringLiteral("--keygen"), keys}) != 0); // never overwrites a key
        QCOMPARE(QDir(keys).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral("release.key"), QStringLiteral("release.pub")}));

        // A program of this build: the tool itself.
        // Named as programs are where the name makes it runnable (Windows).
        const QString suffix = QFileInfo(tool).suffix();
        const QString exe = dir.filePath(suffix.isEmpty() ? QStringLiteral("program") : "program." + suffix);
        const QByteArray program = ReadWholeFile(tool);
        QFile f(exe);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(program);
        f.close();
        f.setPermissions(f.permissions() | QFile::ExeOwner);

        QString err, out;
        QVERIFY(run({QStringLiteral("--verify"), QStringLiteral("--pubkey"), pub, exe}, &err) != 0);
        QCOMPARE(err.count('\n'), 1);
        // A stamp given that is not the program's: nothing is signed.
        QVERIFY(run({QStringLiteral("--key"), key, QStringLiteral("--stamp"), QStringLiteral("2099-01-01 00:00:00"),
                     exe},
                    &err) != 0);
        QVERIFY2(err.contains(ModuleVersion), qPrintable(err));
        QCOMPARE(ReadWholeFile(exe), program);
        QCOMPARE(run({QStringLiteral("--key"), key, QStringLiteral("--stamp"), ModuleVersion, exe}), 0);
        QVERIFY(QFile::permissions(exe) & QFile::ExeOwner);
        QCOMPARE(run({QStringLiteral("--verify"), QStringLiteral("--pubkey"), pub, exe}, nullptr, &out), 0);
        QVERIFY2(out.contains(ModulePath) && out.contains(TargetOS) && out.contains(ModuleVersion), qPrintable(out));
        QCOMPARE(Verify(ReadWholeFile(exe), ReadKeyFile(pub, PublicKeySize)).Identity, OwnIdentity());
        // Without a stamp the program's own is taken; signing twice keeps one trailer.
        QCOMPARE(run({QStringLiteral("--key"), key, exe}), 0);
        QCOMPARE(ReadWholeFile(exe).size(), program.size() + TrailerSize(OwnIdentity()));

        // A file without an identity is not signed.
        const QString plain = dir.filePath(QStringLiteral("plain"));
        QFile pf(plain);
        QVERIFY(pf.open(QIODevice::WriteOnly));
        pf.write(sample());
        pf.close();
        QVERIFY(run({QStringLiteral("--key"), key, plain}, &err) != 0);
        QCOMPARE(err.count('\n'), 1);
        QCOMPARE(ReadWholeFile(plain), sample());

        const QString otherKeys = dir.filePath(QStringLiteral("other"));
        QCOMPARE(run({QStringLiteral("--keygen"), otherKeys}), 0);
        QVERIFY(run({QStringLiteral("--verify"), QStringLiteral("--pubkey"),
                     otherKeys + QStringLiteral("/release.pub"), exe},
                    &err) != 0);
        QCOMPARE(err.count('\n'), 1);
    }

#ifdef MEROLAN_TEST_POSIX
    // A secret key that others may read is refused with one clear line.
    void openKeyFileRefused() {
        QTemporaryDir dir;
        const QString tool = QStringLiteral(MEROLAN_SIGN_TOOL);
        QVERIFY(QProcess::execute(tool, {QStringLiteral("--keygen"), dir.path()}) == 0);
        const QString key = dir.filePath(QStringLiteral("release.key"));
        const QString exe = dir.filePath(QStringLiteral("program"));
        QFile::copy(tool, exe);
        QVERIFY(QFile::setPermissions(key, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        QProcess p;
        p.start(tool, {QStringLiteral("--key"), key, exe});
        QVERIFY(p.waitForFinished(30000));
        QVERIFY(p.exitCode() != 0);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(err.count('\n'), 1);
        QVERIFY2(err.contains(QStringLiteral("0640")) && err.contains(QStringLiteral("chmod 600")), qPrintable(err));
        QCOMPARE(ReadWholeFile(exe), ReadWholeFile(tool));
        QVERIFY(QFile::setPermissions(key, QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(QProcess::execute(tool, {QStringLiteral("--key"), key, exe}), 0);
    }
#endif

    // A key generation that fails half-way leaves no key file behind, so a
    // second run after the cause is gone succeeds.
    void failedKeygenLeavesNothing() {
        QTemporaryDir dir;
        const QString tool = QStringLiteral(MEROLAN_SIGN_TOOL);
        // The public key cannot be written: a folder stands in its place.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("release.pub")));
        QProcess p;
        p.start(tool, {QStringLiteral("--keygen"), dir.path()});
        QVERIFY(p.waitForFinished(30000));
        QVERIFY(p.exitCode() != 0);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("release.pub")});
        QVERIFY(QDir(dir.path()).rmdir(QStringLiteral("release.pub")));
        QCOMPARE(QProcess::execute(tool, {QStringLiteral("--keygen"), dir.path()}), 0);
        QCOMPARE(ReadKeyFile(dir.filePath(QStringLiteral("release.key")), SecretKeySize).size(), SecretKeySize);
    }
};

QTEST_GUILESS_MAIN(tst_release_signature)
#include "tst_release_signature.moc"
