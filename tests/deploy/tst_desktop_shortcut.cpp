#include "base/exception.h"
#include "config/app_cfg.h"
#include "config/app_resources.h"
#include "config/log.h"
#include "config/module_consts.h"
#include "deploy/desktop_shortcut.h"
#include "platform/desktop_links.h"
#include "platform/process.h"
#include "platform/program_paths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
QString readText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
// The key is compared together with its '=', so "Name" does not match a line such as
// "Name[de]=...". The first match wins, the value comes back with its escapes as stored, and a
// missing key gives an empty string.
QString entry(const QString& text, const QString& key) {
    for (const QString& line : text.split('\n'))
        if (line.startsWith(key + '='))
            return line.mid(key.size() + 1);
    return QString();
}
} // namespace

class tst_desktop_shortcut : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> FHome;

    // An empty result means valid. Printed output counts as a failure even with exit code 0, so
    // warnings are caught as well.
    static QString validate(const QString& file) {
        QProcess p;
        p.start(QStringLiteral("desktop-file-validate"), {file});
        if (!p.waitForFinished(30000))
            return QStringLiteral("desktop-file-validate did not finish");
        const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
        return p.exitCode() == 0 && out.isEmpty() ? QString()
                                                  : out + QStringLiteral(" (exit %1)").arg(p.exitCode());
    }

private slots:
    void initTestCase() { InitResources(); }
    // Runs before every data row as well. Assigning FHome deletes the previous temporary folder,
    // so no link or copy carries over to the next row.
    void init() {
        // Every per-user folder inside one private home, with a space in its path.
        FHome = std::make_unique<QTemporaryDir>();
        const QString home = FHome->filePath(QStringLiteral("user home"));
        QDir().mkpath(home + QStringLiteral("/.config"));
        QDir().mkpath(home + QStringLiteral("/Schreib tisch"));
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
        qputenv("XDG_DATA_HOME", (home + QStringLiteral("/data $x \"q\"")).toUtf8());
        QFile dirs(home + QStringLiteral("/.config/user-dirs.dirs"));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        // $HOME is written literally, for the reader of the file to expand. The folder name is not
        // the usual "Desktop", so a link found there shows that this setting was followed.
        dirs.write("XDG_DESKTOP_DIR=\"$HOME/Schreib tisch\"\n");
        dirs.close();
        SetVendorName(VendorNameConst);
        SetApplicationName(ApplicationNameConst);
    }

    void links_data() {
        QTest::addColumn<bool>("autostart");
        QTest::newRow("desktop shortcut") << false;
        QTest::newRow("autostart entry") << true;
    }
    void links() {
        QFETCH(bool, autostart);
        const QString link = autostart ? CreateAutostartLink() : CreateDesktopShortcut();
        const QString folder = autostart
                                   ? qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart/")
                                   : qEnvironmentVariable("HOME") + QStringLiteral("/Schreib tisch/");
        QCOMPARE(link, folder + QStringLiteral("Merolan.desktop"));
        QCOMPARE(validate(link), QString());
        QVERIFY(QFile::permissions(link) & QFile::ExeOwner);

        // The link starts the per-user copy, a byte copy of this program that can run.
        const QString local = GetModuleConfigDir() + QFileInfo(Platform::ProgramFilePath()).fileName();
        QCOMPARE(LocalProgramCopy(), local);
        QFile a(local), b(Platform::ProgramFilePath());
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        QVERIFY(a.readAll() == b.readAll());
        QVERIFY(QFile::permissions(local) & QFile::ExeOwner);
        const QString text = readText(link);
        QCOMPARE(entry(text, QStringLiteral("Path")), GetModuleConfigDir());
        QCOMPARE(entry(text, QStringLiteral("Name")), ModuleTitle);
        QVERIFY(QFile::exists(entry(text, QStringLiteral("Icon"))));
        // Exec quoted by the Desktop Entry rules: the path with its space,
        // '$' and '"' escaped inside double quotes, the backslash of each
        // escape itself escaped once more as a key value.
        QString expected = local;
        expected.replace(QStringLiteral("\""), QStringLiteral("\\\\\""))
            .replace(QStringLiteral("$"), QStringLiteral("\\\\$"));
        QCOMPARE(entry(text, QStringLiteral("Exec")), QStringLiteral("\"%1\"").arg(expected));

        // Made again: replaced, not doubled.
        const QString again = autostart ? CreateAutostartLink() : CreateDesktopShortcut();
        QCOMPARE(again, link);
        // The full list of visible files is compared, so a second link under another name would
        // fail here too.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("Merolan.desktop")});
        QCOMPARE(readText(link), text);
    }

    void removeAutostart() {
        const QString link = CreateAutostartLink();
        QVERIFY(QFile::exists(link));
        RemoveAutostartLink();
        QVERIFY(!QFile::exists(link));
        RemoveAutostartLink(); // none there: nothing happens
        QVERIFY(!QFile::exists(link));
    }

    // A copy that fails (a running copy on Windows; here a folder where the
    // staged copy should go) keeps the existing copy byte for byte, logs the
    // failure, and the link is made all the same.
    void failedCopyKeepsCopyAndMakesLink_data() { links_data(); }
    void failedCopyKeepsCopyAndMakesLink() {
        QFETCH(bool, autostart);
        const QString local = LocalProgramCopy();
        QFile old(local);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the copy made by an earlier version");
        old.close();
        // A non-empty folder cannot be overwritten or removed like a file, so the staged copy
        // fails at this path.
        QVERIFY(QDir().mkpath(local + QStringLiteral(".new/blocker")));
        const QString link = autostart ? CreateAutostartLink() : CreateDesktopShortcut();
        QVERIFY(QFile::exists(link));
        QCOMPARE(entry(readText(link), QStringLiteral("Path")), GetModuleConfigDir());
        QCOMPARE(readText(local), QStringLiteral("the copy made by an earlier version"));
        const QString log = readText(LogFileName());
        QVERIFY2(log.contains(QStringLiteral(" Error] 无法把程序复制到 %1，快捷方式启动原有的副本")
                                  .arg(QDir::toNativeSeparators(local))),
                 qPrintable(log));
        // Skipped when a check above fails, since QCOMPARE and QVERIFY return from the function;
        // the folder then goes with the temporary home.
        QDir(local + QStringLiteral(".new")).removeRecursively();
    }

    // The new copy takes the old one's place in one rename: up to that step
    // the link's target is the old copy, whole, and after it the new one; it
    // never names nothing.
    void copyReplacedInOneStep() {
        const QString local = LocalProgramCopy();
        QVERIFY(QDir().mkpath(GetModuleConfigDir()));
        QFile old(local);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the copy made by an earlier version");
        old.close();
        QStringList seen;
        Platform::SetStepHook([&](const QString& step) {
            seen.append(step + QStringLiteral(": ") + readText(local));
            return true;
        });
        const QString link = CreateDesktopShortcut();
        Platform::SetStepHook({});
        QCOMPARE(seen, QStringList{QStringLiteral("rename over: the copy made by an earlier version")});
        QFile a(local), b(Platform::ProgramFilePath());
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        QVERIFY(a.readAll() == b.readAll());
        QVERIFY(QFile::exists(link));
        QVERIFY(!QFile::exists(local + QStringLiteral(".new")));
    }
};

QTEST_GUILESS_MAIN(tst_desktop_shortcut)
#include "tst_desktop_shortcut.moc"
