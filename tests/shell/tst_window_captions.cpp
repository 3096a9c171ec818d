/*
 * Runs the program named by MEROLAN_BINARY on a private Xvfb screen and compares the window names
 * X reports with the expected ones. initTestCase prepares the fixture and starts the screen, whose
 * number lands in FDisplay; x11 and the started program both receive it through DISPLAY. captions
 * builds on x11, asking once for the window list and then once per window for its name. The test
 * polls captions until the login window is there, then judges a single snapshot.
 */
#include "config/module_consts.h"
#include "support/main_window_fixture.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <csignal>

// The captions staff find the windows by, as the window system gets them
// from the real program on a virtual X screen: "登录" and
// "Merolan[版本：<OS>@<stamp>]", nothing appended.
class tst_window_captions : public QObject {
    Q_OBJECT
    MainWindowFixture F;
    QProcess FScreen;
    // Empty until initTestCase has read the display number; x11 and captionsAsGiven depend on it.
    QString FDisplay;

    QString x11(const QString& tool, const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), FDisplay);
        // A UTF-8 locale lets xprop print Chinese titles as characters instead of escapes, which
        // the comparison needs.
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        p.setProcessEnvironment(env);
        p.start(tool, args);
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // The names of the screen's top-level windows.
    QStringList captions() {
        QStringList names;
        // Child lines start with blanks and a hex id; the root window's own line does not match,
        // so the root is never queried.
        static const QRegularExpression id(QStringLiteral("^\\s+(0x[0-9a-f]+) "),
                                           QRegularExpression::MultilineOption);
        static const QRegularExpression name(QStringLiteral("_NET_WM_NAME\\(UTF8_STRING\\) = \"(.*)\""));
        for (auto it = id.globalMatch(
                 x11(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")}));
             it.hasNext();) {
            // A window without a UTF-8 _NET_WM_NAME, or gone by the time it is asked, gives no
            // match and is left out.
            const auto m =
                name.match(x11(QStringLiteral("xprop"), {QStringLiteral("-id"), it.next().captured(1),
                                                         QStringLiteral("_NET_WM_NAME")}));
            if (m.hasMatch())
                names << m.captured(1);
        }
        return names;
    }

private slots:
    void initTestCase() {
        for (const char* tool : {"Xvfb", "xwininfo", "xprop"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                QSKIP("Xvfb, xwininfo and xprop are needed for a real window system");
        if (qEnvironmentVariable("MEROLAN_BINARY").isEmpty())
            QSKIP("MEROLAN_BINARY is not set");
        QVERIFY2(F.SetUp(QStringLiteral("merolan_t_captions")), qPrintable(F.Error));
        // A screen of its own; Xvfb names the free display it took.
        FScreen.start(QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                       QStringLiteral("tcp")});
        QVERIFY(FScreen.waitForStarted());
        // With -displayfd 1 the server writes its number to standard output once it is ready, so
        // this wait also covers start-up. A line "99" becomes ":99".
        QTRY_VERIFY_WITH_TIMEOUT(FScreen.canReadLine(), 30000);
        FDisplay = QStringLiteral(":") + QString::fromLatin1(FScreen.readLine()).trimmed();
    }
    void cleanupTestCase() {
        FScreen.terminate();
        FScreen.waitForFinished(10000);
        F.TearDown();
    }

    void captionsAsGiven() {
        F.Configure(0);
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), FDisplay);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(qEnvironmentVariable("MEROLAN_BINARY"), {});
        QVERIFY(program.waitForStarted());
        // The main window first, then the login dialog over it.
        QTRY_VERIFY_WITH_TIMEOUT(captions().contains(QStringLiteral("登录")), 30000);
        // Taken while the program still runs, as its windows vanish with it.
        const QStringList shown = captions();
        ::kill(pid_t(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(shown.count(QStringLiteral("登录")), 1);
        QCOMPARE(shown.count(QStringLiteral("%1[版本：%2@%3]").arg(ModuleTitle, TargetOS, ModuleVersion)), 1);
        // Qt may append the application's display name to a title; a caption ending in ModuleTitle
        // passes only when it is nothing else.
        for (const QString& c : shown)
            QVERIFY2(!c.endsWith(ModuleTitle) || c == ModuleTitle, qPrintable(c));
    }
};

QTEST_MAIN(tst_window_captions)
#include "tst_window_captions.moc"
