#include "base/exception.h"
#include "base/save_file.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QTemporaryDir>
#include <QTest>

#ifdef MEROLAN_TEST_POSIX
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Writes size bytes in chunks, raising with the device's reason as the
// exporters do once a write is refused.
bool writeChecked(QIODevice& out, qint64 size) {
    const QByteArray chunk(1000, 'x');
    for (qint64 done = 0; done < size; done += chunk.size())
        if (out.write(chunk) != chunk.size())
            throw EInOutError(out.errorString());
    return true;
}

// The message SaveFile raised for fileName, or empty when it wrote.
QString failureOf(const QString& fileName, qint64 size) {
    try {
        SaveFile(fileName, [&](QIODevice& out) { return writeChecked(out, size); });
    } catch (const EInOutError& e) {
        return e.Message();
    }
    return QString();
}

} // namespace

class tst_save_file : public QObject {
    Q_OBJECT
private slots:
    // What has the name and is not a plain file is refused and stays what
    // it was: the temporary file is never renamed over it.
    void refusesWhatIsNotAFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder") << "folder" << QStringLiteral("这是一个文件夹");
#ifdef MEROLAN_TEST_POSIX
        QTest::newRow("pipe") << "pipe" << QStringLiteral("这不是普通文件");
        QTest::newRow("link to a pipe") << "link" << QStringLiteral("这不是普通文件");
#endif
    }
    void refusesWhatIsNotAFile() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("report.pdf"));
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(target));
        } else {
#ifdef MEROLAN_TEST_POSIX
            const QString pipe =
                kind == QLatin1String("link") ? dir.filePath(QStringLiteral("pipe")) : target;
            QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
            if (kind == QLatin1String("link"))
                QVERIFY(QFile::link(pipe, target));
#endif
        }
        const QStringList before =
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);

        const QString message = failureOf(target, 10);
        QVERIFY2(message.contains(QDir::toNativeSeparators(target)) && message.contains(reason),
                 qPrintable(message));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), before);
        const QFileInfo after(target);
        QVERIFY(after.exists() && !after.isFile());
        QCOMPARE(after.isDir(), kind == QLatin1String("folder"));
    }

    // A regular file, and a link to one, are replaced as ever.
    void replacesAFile() {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("a.csv"));
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        QCOMPARE(failureOf(target, 3000), QString());
        QCOMPARE(QFileInfo(target).size(), 3000);
#ifdef MEROLAN_TEST_POSIX
        const QString link = dir.filePath(QStringLiteral("link.csv"));
        QVERIFY(QFile::link(target, link));
        QCOMPARE(failureOf(link, 5000), QString());
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFileInfo(target).size(), 5000);
#endif
    }

#ifdef MEROLAN_TEST_POSIX
    // A disk that fills up takes what fits of a write and then refuses the
    // rest: the message gives the system's reason, not "Unknown error". The
    // limit of a file's size (RLIMIT_FSIZE) stands in for the full disk.
    void fullDiskGivesTheSystemsReason() {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("a.csv"));
        rlimit before{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
        const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = before;
        small.rlim_cur = 100000;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const QString message = failureOf(target, 1000000);
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldSignal);

        QVERIFY2(message.contains(QDir::toNativeSeparators(target)) &&
                     message.contains(QString::fromLocal8Bit(std::strerror(EFBIG))),
                 qPrintable(message));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
#endif
};

QTEST_APPLESS_MAIN(tst_save_file)
#include "tst_save_file.moc"
