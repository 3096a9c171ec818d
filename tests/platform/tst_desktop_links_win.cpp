/*
 * Makes link files with Platform::CreateShellLink and checks them by loading each one into a shell
 * link object of its own. COM is set up on the test thread before the first case and closed after
 * the last, because readLink needs it. The cases cover folder and file names, a write followed by
 * a write over the same file, and a path that must raise an exception.
 */
#include "platform/desktop_links.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <windows.h>

// Links made through the shell's link object, read back through it.
namespace {
struct ReadLink {
    QString Target, Arguments, WorkingDir, Description;
};

// Loads the file into a fresh link object and copies out four fields. A failed step leaves its
// strings empty instead of reporting an error, so a caller sees it as a mismatch when comparing.
// Paths are turned to forward slashes, the form Qt uses.
ReadLink readLink(const QString& file) {
    ReadLink r;
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link))))
        return r;
    IPersistFile* persist = nullptr;
    const QString native = QDir::toNativeSeparators(file);
    // When QueryInterface fails, the second condition is skipped and Load is never called through
    // a null pointer. Load can also fail with the interface already held, so the release below
    // depends on the pointer and not on this result.
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist))) &&
        SUCCEEDED(persist->Load(reinterpret_cast<LPCWSTR>(native.utf16()), STGM_READ))) {
        // One buffer serves all four fields, so each text is copied into a QString before the next
        // call overwrites it.
        wchar_t buf[1024];
        if (SUCCEEDED(link->GetPath(buf, 1024, nullptr, SLGP_RAWPATH)))
            r.Target = QDir::fromNativeSeparators(QString::fromWCharArray(buf));
        if (SUCCEEDED(link->GetArguments(buf, 1024)))
            r.Arguments = QString::fromWCharArray(buf);
        if (SUCCEEDED(link->GetWorkingDirectory(buf, 1024)))
            r.WorkingDir = QDir::fromNativeSeparators(QString::fromWCharArray(buf));
        if (SUCCEEDED(link->GetDescription(buf, 1024)))
            r.Description = QString::fromWCharArray(buf);
    }
    if (persist)
        persist->Release();
    link->Release();
    return r;
}
} // namespace

class tst_desktop_links_win : public QObject {
    Q_OBJECT

private slots:
    // S_FALSE, the result for a thread that already has COM, passes SUCCEEDED as well and needs
    // the same closing CoUninitialize.
    void initTestCase() { QVERIFY(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    void cleanupTestCase() { CoUninitialize(); }

    void foldersNamed_data() {
        QTest::addColumn<int>("folder");
        QTest::newRow("desktop") << int(Platform::LinkFolder::Desktop);
        QTest::newRow("autostart") << int(Platform::LinkFolder::Autostart);
    }
    void foldersNamed() {
        QFETCH(int, folder);
        const QString dir = Platform::SpecialFolder(Platform::LinkFolder(folder));
        // linkReadBack joins folder and file name without a separator, so the trailing slash is
        // part of what callers rely on.
        QVERIFY2(dir.endsWith('/'), qPrintable(dir));
        QVERIFY(QDir().mkpath(dir));
        QCOMPARE(Platform::LinkFileName(QStringLiteral("温湿度监控")), QStringLiteral("温湿度监控.lnk"));
    }

    // Written, read back field by field, written again over the old one: in
    // a temporary folder and in the real autostart folder.
    void linkReadBack_data() {
        QTest::addColumn<bool>("autostart");
        QTest::newRow("folder with a space and Chinese") << false;
        QTest::newRow("autostart folder") << true;
    }
    void linkReadBack() {
        QFETCH(bool, autostart);
        QTemporaryDir tmp;
        const QString dir = autostart ? Platform::SpecialFolder(Platform::LinkFolder::Autostart)
                                      : tmp.filePath(QStringLiteral("用户 桌面/"));
        QVERIFY(QDir().mkpath(dir));
        const QString file = dir + Platform::LinkFileName(QStringLiteral("Merolan 测试"));
        Platform::TShellLink link;
        link.Target = QCoreApplication::applicationFilePath();
        link.Arguments = QStringLiteral("--enable_pipes");
        link.WorkingDir = QCoreApplication::applicationDirPath();
        link.Description = QStringLiteral("温湿度监控");
        Platform::CreateShellLink(link, file);
        QVERIFY(QFileInfo(file).isFile());
        ReadLink r = readLink(file);
        // Windows paths ignore case, so both sides are lowered here; arguments and description
        // must match exactly.
        QCOMPARE(r.Target.toLower(), link.Target.toLower());
        QCOMPARE(r.Arguments, link.Arguments);
        QCOMPARE(r.WorkingDir.toLower(), link.WorkingDir.toLower());
        QCOMPARE(r.Description, link.Description);

        link.Arguments = QStringLiteral("--admin");
        Platform::CreateShellLink(link, file);
        QCOMPARE(readLink(file).Arguments, QStringLiteral("--admin"));
        // The autostart row writes to a folder that outlives the test, unlike the temporary one,
        // so the link is removed by hand.
        QVERIFY(QFile::remove(file));
    }

    void unwritableFolderRaises() {
        Platform::TShellLink link;
        link.Target = QCoreApplication::applicationFilePath();
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 Platform::CreateShellLink(link, QStringLiteral("Q:/no/such/place/x.lnk")));
    }
};

QTEST_GUILESS_MAIN(tst_desktop_links_win)
#include "tst_desktop_links_win.moc"
