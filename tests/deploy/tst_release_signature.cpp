#include "deploy/release_signature.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace ReleaseSignature;

namespace {
QByteArray sample() {
    QByteArray data;
    for (int i = 0; i < 5000; ++i)
        data.append(char(i * 7 + 3));
    return data;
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
        const QByteArray good = Sign(sample(), FKeys.Secret);
        QByteArray flippedBody = good;
        flippedBody[100] = char(flippedBody[100] ^ 0x01);
        QByteArray flippedSig = good;
        flippedSig[sample().size() + 10] = char(flippedSig[sample().size() + 10] ^ 0x80);
        QTest::newRow("signed by the key") << good << true;
        QTest::newRow("unsigned") << sample() << false;
        QTest::newRow("foreign key") << Sign(sample(), FOther.Secret) << false;
        QTest::newRow("flipped byte in the program") << flippedBody << false;
        QTest::newRow("flipped byte in the signature") << flippedSig << false;
        QTest::newRow("cut short") << good.left(good.size() - 1) << false;
        QTest::newRow("program cut, trailer kept") << good.mid(10) << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void verdicts() {
        QFETCH(QByteArray, data);
        QFETCH(bool, valid);
        const TVerdict v = Verify(data, FKeys.Public);
        QCOMPARE(v.Valid, valid);
        QCOMPARE(v.Reason.isEmpty(), valid);
    }

    // Signing again replaces the trailer instead of stacking a second one.
    void resignReplacesTrailer() {
        const QByteArray once = Sign(sample(), FOther.Secret);
        const QByteArray twice = Sign(once, FKeys.Secret);
        QCOMPARE(twice.size(), sample().size() + TrailerSize);
        QVERIFY(Verify(twice, FKeys.Public).Valid);
        QVERIFY(!Verify(twice, FOther.Public).Valid);
    }

    // No trusted key built in: nothing is accepted.
    void noKeyAcceptsNothing() { QVERIFY(!Verify(Sign(sample(), FKeys.Secret), QByteArray()).Valid); }

    // The tool: key pair with an owner-only secret key, signing in place
    // (the executable bit kept), verification by exit code with one line.
    void tool() {
        QTemporaryDir dir;
        const QString tool = QStringLiteral(MEROLAN_SIGN_TOOL);
        const auto run = [&](const QStringList& args, QString* err = nullptr) {
            QProcess p;
            p.start(tool, args);
            if (!p.waitForFinished(30000))
                return -1;
            if (err)
                *err = QString::fromUtf8(p.readAllStandardError());
            return p.exitCode();
        };
        const QString keys = dir.filePath(QStringLiteral("keys"));
        QCOMPARE(run({QStringLiteral("--keygen"), keys}), 0);
        const QString key = keys + QStringLiteral("/release.key");
        const QString pub = keys + QStringLiteral("/release.pub");
        QCOMPARE(QFile::permissions(key) &
                     ~(QFile::ReadUser | QFile::WriteUser | QFile::ReadOwner | QFile::WriteOwner),
                 QFile::Permissions());
        QVERIFY(run({QStringLiteral("--keygen"), keys}) != 0); // never overwrites a key

        const QString exe = dir.filePath(QStringLiteral("program"));
        QFile f(exe);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(sample());
        f.close();
        f.setPermissions(f.permissions() | QFile::ExeOwner);

        QString err;
        QVERIFY(run({QStringLiteral("--verify"), QStringLiteral("--pubkey"), pub, exe}, &err) != 0);
        QCOMPARE(err.count('\n'), 1);
        QCOMPARE(run({QStringLiteral("--key"), key, exe}), 0);
        QVERIFY(QFile::permissions(exe) & QFile::ExeOwner);
        QCOMPARE(run({QStringLiteral("--verify"), QStringLiteral("--pubkey"), pub, exe}), 0);

        const QString otherKeys = dir.filePath(QStringLiteral("other"));
        QCOMPARE(run({QStringLiteral("--keygen"), otherKeys}), 0);
        QVERIFY(run({QStringLiteral("--verify"), QStringLiteral("--pubkey"),
                     otherKeys + QStringLiteral("/release.pub"), exe},
                    &err) != 0);
        QCOMPARE(err.count('\n'), 1);
    }
};

QTEST_GUILESS_MAIN(tst_release_signature)
#include "tst_release_signature.moc"
