/*
 * Checks the settings code against real files: folder paths, database parameters and their
 * defaults, the coding of stored passwords, and when global.cfg is written back. Most tests write
 * the file through configWith and read it through the TGlobalConfig it returns, whose destructor
 * does the saving. initTestCase sets the data home, the names and the deployment defaults that the
 * expected values depend on, and cleanup removes global.cfg after each test or data row.
 */
#include "config/app_cfg.h"
#include "base/exception.h"
#include "config/log.h"
#include "config/module_consts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}
// A missing file reads as empty bytes, the same as an empty one, so a test that must tell them
// apart asks QFile::exists.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class tst_app_cfg : public QObject {
    Q_OBJECT
    QTemporaryDir FHome;
    // Where the per-user folder cannot be moved for the test (Windows), a
    // global.cfg found there is put aside for the run and back afterwards.
    QString FSavedCfg;
    QString cfgPath() const { return GetFamilyConfigDir() + QStringLiteral("global.cfg"); }

    // The file has to be on disk before the object is made, because the constructor reads it. The
    // unique_ptr lets a test choose when the destructor runs, and with it the save.
    std::unique_ptr<TGlobalConfig> configWith(const QByteArray& content) {
        QDir().mkpath(GetFamilyConfigDir());
        writeFile(cfgPath(), content);
        return std::make_unique<TGlobalConfig>();
    }

private slots:
    void initTestCase() {
        QVERIFY(FHome.isValid());
        // On Linux GenericDataLocation follows this variable, so it has to be set before the first
        // path is asked for; from then on the run works inside the temporary folder.
        qputenv("XDG_DATA_HOME", FHome.path().toUtf8());
        SetVendorName(VendorNameConst);
        SetApplicationName(ApplicationNameConst);
        // The deployment's defaults for this test run.
        const QString deploy = FHome.filePath(QStringLiteral("deploy.cfg"));
        writeFile(deploy, "APPDB.DEFAULT_SERVER=db.plant.example\r\nAPPDB.DEFAULT_PASSWORD=" +
                              EncodeConfigText(QStringLiteral("deploy-pw"), 0x33).toUtf8() + "\r\n");
        SetDeploymentConfigFile(deploy);
        if (QFile::exists(cfgPath())) {
            FSavedCfg = cfgPath() + QStringLiteral(".tst_app_cfg");
            QFile::remove(FSavedCfg);
            QVERIFY(QFile::rename(cfgPath(), FSavedCfg));
        }
    }
    void cleanup() { QFile::remove(cfgPath()); }
    void cleanupTestCase() {
        if (!FSavedCfg.isEmpty())
            QVERIFY(QFile::rename(FSavedCfg, cfgPath()));
    }

    // The family's folder sits in the per-user local application data folder
    // the system names (XDG's data home here on Linux).
    void directories() {
        const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + '/';
        QVERIFY(QDir::isAbsolutePath(base));
        // An empty location would leave base as a lone slash, which passes the absolute path check
        // above; the length check catches it.
        QVERIFY(base.size() > 1);
        QCOMPARE(GetModuleConfigDir(), base + QStringLiteral("Tarnvel/Veyra智慧生产系统/Merolan/"));
        QCOMPARE(GetFamilyConfigDir(), base + QStringLiteral("Tarnvel/Veyra智慧生产系统/"));
        // The vendor folder must exist before EnsureModuleConfigDir is called; the module's own
        // folder is checked only after it.
        QVERIFY(QFileInfo(base + QStringLiteral("Tarnvel")).isDir());
        EnsureModuleConfigDir();
        QVERIFY(QFileInfo(GetModuleConfigDir()).isDir());
        QCOMPARE(DBClientLibraryPath(), GetFamilyConfigDir() + QStringLiteral("DBClient/libmysql64.dll"));
        QVERIFY(QFileInfo(GetFamilyConfigDir() + QStringLiteral("DBClient")).isDir());
    }

    // Each row holds the raw bytes of the file and the five values that must come out. What a row
    // leaves unset falls back to 3306, zelm_work and root, with server and password from the
    // deployment file.
    void dbParams_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("dbName");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        // The text is coded with a blank at each end and expected without them, so trimming has to
        // happen after decoding.
        const QByteArray pw = "APPDB.PASSWORD=" + EncodeConfigText(QStringLiteral(" secret "), 0x77).toUtf8();
        QTest::newRow("empty file") << QByteArray() << "db.plant.example" << 3306 << "zelm_work"
                                    << "root"
                                    << "deploy-pw";
        QTest::newRow("all set")
            << "APPDB.SERVER=10.0.0.5\r\nAPPDB.PORT=3307\r\nAPPDB.NAME=w\r\nAPPDB.USER=u\r\n" + pw
            << "10.0.0.5" << 3307 << "w"
            << "u"
            << "secret";
        QTest::newRow("port abc") << QByteArray("APPDB.PORT=abc") << "db.plant.example" << 3306 << "zelm_work"
                                  << "root"
                                  << "deploy-pw";
        QTest::newRow("port empty") << QByteArray("APPDB.PORT=") << "db.plant.example" << 3306 << "zelm_work"
                                    << "root"
                                    << "deploy-pw";
        QTest::newRow("blank before port")
            << QByteArray("APPDB.PORT= 3310") << "db.plant.example" << 3310 << "zelm_work"
            << "root"
            << "deploy-pw";
        // A blank before the digits is skipped, but one after them makes the text no number, so
        // this gives 3306 and not 3310.
        QTest::newRow("blank after port")
            << QByteArray("APPDB.PORT=3310 ") << "db.plant.example" << 3306 << "zelm_work"
            << "root"
            << "deploy-pw";
        QTest::newRow("port 65535") << QByteArray("APPDB.PORT=65535") << "db.plant.example" << 65535
                                    << "zelm_work"
                                    << "root"
                                    << "deploy-pw";
        QTest::newRow("port 1, leading zeros")
            << QByteArray("APPDB.PORT=0001") << "db.plant.example" << 1 << "zelm_work"
            << "root"
            << "deploy-pw";
        QTest::newRow("name trimmed")
            << QByteArray("APPDB.NAME=  plant_db \t") << "db.plant.example" << 3306 << "plant_db"
            << "root"
            << "deploy-pw";
        QTest::newRow("name blank") << QByteArray("APPDB.NAME=   ") << "db.plant.example" << 3306
                                    << "zelm_work"
                                    << "root"
                                    << "deploy-pw";
        // Keys match in any letter case, but they are not trimmed: in the next row a leading blank
        // makes a different key, which is ignored.
        QTest::newRow("lower-case name matches")
            << QByteArray("appdb.server=lower.example") << "lower.example" << 3306 << "zelm_work"
            << "root"
            << "deploy-pw";
        QTest::newRow("blank before name does not")
            << QByteArray(" APPDB.SERVER=x") << "db.plant.example" << 3306 << "zelm_work"
            << "root"
            << "deploy-pw";
        QTest::newRow("first of two lines")
            << QByteArray("APPDB.USER=first\nAPPDB.USER=second") << "db.plant.example" << 3306 << "zelm_work"
            << "first"
            << "deploy-pw";
        // The three mark bytes stay part of the first key, so the server is not found and the
        // default stands. The lone CR still ends the line, so the user is read. The literal is
        // split because a hex escape takes in every hex digit that follows, and the A of APPDB is
        // one.
        QTest::newRow("BOM spoils first key") << QByteArray("\xEF\xBB\xBF"
                                                            "APPDB.SERVER=bom\rAPPDB.USER=u2")
                                              << "db.plant.example" << 3306 << "zelm_work"
                                              << "u2"
                                              << "deploy-pw";
        QTest::newRow("value after first =")
            << QByteArray("APPDB.USER=a=b") << "db.plant.example" << 3306 << "zelm_work"
            << "a=b"
            << "deploy-pw";
        // A password that decodes properly to nothing counts as unset and gives the default,
        // unlike the damaged ones below, which give an empty password.
        QTest::newRow("count 0 gives default password")
            << "APPDB.PASSWORD=" + EncodeConfigText(QString(), 0x41).toUtf8() << "db.plant.example" << 3306
            << "zelm_work"
            << "root"
            << "deploy-pw";
        // A damaged password is never replaced by the default one.
        QTest::newRow("odd length rejected")
            << QByteArray("APPDB.PASSWORD=AbCdE") << "db.plant.example" << 3306 << "zelm_work"
            << "root"
            << "";
        // Aa is key 0 and Af is count 5, but only two data pairs follow, Bb (0x11) and Bc (0x12).
        QTest::newRow("short of its count rejected")
            << QByteArray("APPDB.PASSWORD=AaAfBbBc") << "db.plant.example" << 3306 << "zelm_work"
            << "root"
            << "";
        // Key 0 and count 1 are well formed; the data pair zz is not, as it starts with a small
        // letter and z lies beyond p, the letter for 15.
        QTest::newRow("foreign letters rejected")
            << QByteArray("APPDB.PASSWORD=AaAbzz") << "db.plant.example" << 3306 << "zelm_work"
            << "root"
            << "";
    }
    // A number that is no port is refused, naming the key and the value,
    // rather than cut to 16 bits (70000 would connect to port 4464).
    void portOutOfRange_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("70000") << "70000";
        QTest::newRow("65536") << "65536";
        QTest::newRow("0") << "0";
        QTest::newRow("negative") << "-1";
        // A number too long for an int must still be seen as a number and refused; treated like
        // abc in dbParams_data it would quietly become 3306.
        QTest::newRow("too long for int") << "99999999999999999999";
        QTest::newRow("blank before 70000") << " 70000";
    }
    void portOutOfRange() {
        QFETCH(QString, value);
        auto cfg = configWith("APPDB.PORT=" + value.toUtf8());
        TDBParams p;
        try {
            cfg->GetAppDBParams(p);
            QFAIL("an out-of-range port must be refused");
        } catch (const Exception& e) {
            QVERIFY2(e.Message().contains(QStringLiteral("APPDB.PORT")), qPrintable(e.Message()));
            // The value is quoted as the file has it, so the row with a blank before 70000 expects
            // that blank inside the quotes.
            QVERIFY2(e.Message().contains(QStringLiteral("“") + value + QStringLiteral("”")),
                     qPrintable(e.Message()));
        }
    }

    // APPDB.TIMEOUT: absent or empty means 30 s; a whole number of seconds
    // from 1 to 86400 is taken; anything else is refused by key and value.
    void timeoutSetting_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("seconds"); // 0: refused
        QTest::newRow("absent") << QByteArray() << 30;
        QTest::newRow("empty") << QByteArray("APPDB.TIMEOUT=") << 30;
        QTest::newRow("5") << QByteArray("APPDB.TIMEOUT=5") << 5;
        // Blanks on both sides are allowed here, whereas a port tolerates them only in front.
        QTest::newRow("blanks around") << QByteArray("APPDB.TIMEOUT= 12 ") << 12;
        QTest::newRow("a day") << QByteArray("APPDB.TIMEOUT=86400") << 86400;
        QTest::newRow("zero") << QByteArray("APPDB.TIMEOUT=0") << 0;
        QTest::newRow("negative") << QByteArray("APPDB.TIMEOUT=-5") << 0;
        QTest::newRow("fraction") << QByteArray("APPDB.TIMEOUT=2.5") << 0;
        QTest::newRow("word") << QByteArray("APPDB.TIMEOUT=abc") << 0;
        QTest::newRow("more than a day") << QByteArray("APPDB.TIMEOUT=86401") << 0;
        // 4294967326 is 4294967296 + 30, so cut to 32 bits it would read as 30 and pass for the
        // default.
        QTest::newRow("wraps 32 bits") << QByteArray("APPDB.TIMEOUT=4294967326") << 0;
    }
    void timeoutSetting() {
        QFETCH(QByteArray, line);
        QFETCH(int, seconds);
        auto cfg = configWith(line);
        TDBParams p;
        if (seconds == 0) {
            try {
                cfg->GetAppDBParams(p);
                QFAIL("the value must be refused");
            } catch (const Exception& e) {
                const QString value = QString::fromUtf8(line.mid(line.indexOf('=') + 1));
                QVERIFY2(e.Message().contains(QStringLiteral("APPDB.TIMEOUT")), qPrintable(e.Message()));
                QVERIFY2(e.Message().contains(QStringLiteral("“") + value + QStringLiteral("”")),
                         qPrintable(e.Message()));
            }
            return;
        }
        cfg->GetAppDBParams(p);
        QCOMPARE(int(p.Timeout), seconds);
    }

    // APPDB.SERVER: one host stays as it is; a list of nodes is checked
    // entry by entry and refused by key and value.
    void serverList_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected"); // empty: refused
        QTest::newRow("one host") << "db.plant.local" << "db.plant.local";
        QTest::newRow("one host with port text") << "10.0.0.5:3307" << "10.0.0.5:3307";
        QTest::newRow("three nodes") << "n1:3306,n2:3307,n3" << "n1:3306,n2:3307,n3";
        QTest::newRow("blanks around entries") << " n1:3306 , n2 " << "n1:3306,n2";
        QTest::newRow("empty entry") << "n1,,n3" << "";
        QTest::newRow("trailing comma") << "n1,n2," << "";
        // One bad entry spoils the whole list: n1:3306 is fine, but 70000 is above 65535.
        QTest::newRow("port out of range") << "n1:3306,n2:70000" << "";
        QTest::newRow("port zero") << "n1:0,n2" << "";
        QTest::newRow("port not a number") << "n1:abc,n2" << "";
        QTest::newRow("empty port") << "n1:,n2" << "";
        QTest::newRow("no host") << ":3306,n2" << "";
        QTest::newRow("two colons") << "n1:1:2,n2" << "";
        QTest::newRow("blank inside") << "n 1,n2" << "";
    }
    void serverList() {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        if (expected.isEmpty()) {
            try {
                CheckServerList(value);
                QFAIL("the list must be refused");
            } catch (const Exception& e) {
                QVERIFY2(e.Message().startsWith(QStringLiteral("配置项 APPDB.SERVER 的值“") + value + QStringLiteral("”无效")),
                         qPrintable(e.Message()));
            }
            return;
        }
        QCOMPARE(CheckServerList(value), expected);
        // An accepted value also goes through the file, to show that GetAppDBParams hands on the
        // same tidied list.
        auto cfg = configWith("APPDB.SERVER=" + value.toUtf8());
        TDBParams p;
        cfg->GetAppDBParams(p);
        QCOMPARE(p.Server, expected);
    }

    void dbParams() {
        QFETCH(QByteArray, content);
        QFETCH(QString, server);
        QFETCH(int, port);
        QFETCH(QString, dbName);
        QFETCH(QString, user);
        QFETCH(QString, password);
        auto cfg = configWith(content);
        TDBParams p;
        cfg->GetAppDBParams(p);
        QCOMPARE(p.Server, server);
        QCOMPARE(int(p.Port), port);
        QCOMPARE(p.DBName, dbName);
        QCOMPARE(p.User, user);
        QCOMPARE(p.Password, password);
        // A refused password is said in the log, without the value itself.
        const bool refused =
            QString::fromUtf8(content).contains(QStringLiteral("APPDB.PASSWORD")) && password.isEmpty();
        // A row counts as refused when it sets APPDB.PASSWORD yet expects an empty one; a password
        // that decodes to nothing ends as the default and must leave no message. The whole log is
        // read, so a message left by an earlier row would count too; the refused rows stand last
        // in dbParams_data.
        QFile log(LogFileName());
        const QString logText = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
        QCOMPARE(logText.contains(QStringLiteral(" Error] APPDB.PASSWORD 的编码无效，已拒绝使用")), refused);
        LogClose();
    }

    // A byte is stored as two letters, a capital A to P for its high half and a small a to p for
    // its low half. The first pair is the key, the second the count and the rest the data, with
    // count and data XORed with the key.
    void decode_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("plain");
        QTest::newRow("empty") << "" << true << "";
        // key 0x00, count 2, bytes 'h' (0x68) 'i' (0x69)
        QTest::newRow("hand-coded") << "AaAcGiGj" << true << "hi";
        // key 0x0F: count 1 ^ 0x0F = 0x0E, 'A' 0x41 ^ 0x0F = 0x4E
        QTest::newRow("keyed") << "ApAoEo" << true << "A";
        // The count is 1, so only Gi (0x68, h) is read and the pair Gj after it is dropped.
        QTest::newRow("extra pairs ignored") << "AaAbGiGj" << true << "h";
        QTest::newRow("utf-8") << EncodeConfigText(QStringLiteral("密码"), 0xC3) << true << "密码";
        // A key without a count is damage, while wholly empty text is valid and decodes to
        // nothing.
        QTest::newRow("only key pair") << "Aa" << false << "";
        QTest::newRow("odd") << "AaA" << false << "";
        QTest::newRow("upper second letter") << "AAAa" << false << "";
    }
    void decode() {
        QFETCH(QString, stored);
        QFETCH(bool, valid);
        QFETCH(QString, plain);
        const auto r = DecodeConfigText(stored);
        QCOMPARE(r.has_value(), valid);
        if (valid)
            QCOMPARE(*r, plain);
    }

    // Every key has to work, also one equal to a byte of the text: key 0x70 codes the p to zero.
    // The é adds a character of more than one UTF-8 byte.
    void encodeRoundTripsEveryKey() {
        for (int key = 0; key < 256; ++key) {
            const QString s = QStringLiteral("pw-%1-é").arg(key);
            QCOMPARE(
                DecodeConfigText(EncodeConfigText(s, quint8(key))).value_or(QStringLiteral("<rejected>")), s);
        }
    }

    // Values set in the run are written once, at destruction, in order, CR LF after every line.
    void cardReaderDefaultWrittenAtExit() {
        {
            auto cfg = configWith("APPDB.NAME=x\nnot a pair\n");
            // The file has no card reader key, so the getter answers its built-in default and also
            // stores it as a new setting, which sets Modified.
            QCOMPARE(cfg->GetCardReaderName(), QStringLiteral("\\\\?\\HID#VID_FFFF&PID_0035"));
            QVERIFY(cfg->Modified);
            QCOMPARE(readFile(cfgPath()), QByteArray("APPDB.NAME=x\nnot a pair\n"));
        }
        // The destructor has run at the closing brace. The line without = is kept, the new key
        // comes last and LF has become CR LF.
        QCOMPARE(readFile(cfgPath()),
                 QByteArray(
                     "APPDB.NAME=x\r\nnot a pair\r\nINPUT_DEV.CARD_READER=\\\\?\\HID#VID_FFFF&PID_0035\r\n"));
#ifdef MEROLAN_TEST_POSIX
        QCOMPARE(QFileInfo(cfgPath()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
#endif
    }

    void cardReaderValueTrimmed() {
        auto cfg = configWith("INPUT_DEV.CARD_READER=  HID#VID_1234 \r\n");
        QCOMPARE(cfg->GetCardReaderName(), QStringLiteral("HID#VID_1234"));
        QVERIFY(!cfg->Modified);
    }

    void setValueReplacesFirstAndKeepsEmpty() {
        {
            auto cfg = configWith("LOGIN.LAST_LOGIN_ID=a\r\nlogin.last_login_id=b\r\n");
            QCOMPARE(cfg->GetValue(QStringLiteral("LOGIN.LAST_LOGIN_ID")), QStringLiteral("a"));
            cfg->SetValue(QStringLiteral("LOGIN.LAST_LOGIN_ID"), QStringLiteral("zhang"));
            cfg->SetValue(QStringLiteral("NEW.KEY"), QString());
        }
        // Only the first match is replaced; the second line keeps its value and its letter case. A
        // key set to empty text is still written, as NEW.KEY=.
        QCOMPARE(readFile(cfgPath()),
                 QByteArray("LOGIN.LAST_LOGIN_ID=zhang\r\nlogin.last_login_id=b\r\nNEW.KEY=\r\n"));
    }

    void unmodifiedIsNotRewritten() {
        { auto cfg = configWith("A=1\n"); }
        // A rewrite would have turned the LF into CR LF, so unchanged bytes prove that no save
        // took place.
        QCOMPARE(readFile(cfgPath()), QByteArray("A=1\n"));
    }

    void missingFileCreatedOnlyWhenSet() {
        QFile::remove(cfgPath());
        {
            TGlobalConfig cfg;
            QVERIFY(cfg.Lines().isEmpty());
        }
        QVERIFY(!QFile::exists(cfgPath()));
        {
            TGlobalConfig cfg;
            cfg.SetValue(QStringLiteral("K"), QStringLiteral("v"));
        }
        QCOMPARE(readFile(cfgPath()), QByteArray("K=v\r\n"));
    }

    void failedWriteKeepsModified() {
        TAppConfig cfg(FHome.filePath(QStringLiteral("no/such/dir/x.cfg")), false);
        cfg.SetValue(QStringLiteral("K"), QStringLiteral("v"));
        cfg.Save();
        // The value is still unsaved, so the flag has to stay set for a later Save to try again.
        QVERIFY(cfg.Modified);
    }

    void lineEndings() {
        auto cfg = configWith("A=1\rB=2\nC=3\r\nD=4");
        // CR LF must count as one break, or an empty line would stand between C=3 and D=4. The
        // last line needs no ending.
        QCOMPARE(cfg->Lines(), QStringList({"A=1", "B=2", "C=3", "D=4"}));
    }

    // A global.cfg that exists but cannot be read is an error, not an empty configuration.
    void unreadableFileStopsStartUp() {
        QFile::remove(cfgPath());
        // A folder under the file's name exists but cannot be read as a file, whatever rights the
        // user has. The file is removed first because mkpath cannot make a folder in its place.
        QVERIFY(QDir().mkpath(cfgPath()));
        QVERIFY_THROWS_EXCEPTION(std::exception, TGlobalConfig());
        // cleanup only removes files, so the folder has to go here, or later tests could not write
        // global.cfg.
        QVERIFY(QDir().rmdir(cfgPath()));
    }

    // The deployment file beside the program wins: an installed Windows
    // program keeps it there, in the program's folder.
    void deploymentDefaultsBesideProgram() {
        const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/merolan-deploy.cfg");
        // The test writes and then deletes this path, so it must not go on where a real deployment
        // file lies.
        QVERIFY(!QFile::exists(beside));
        writeFile(beside, "APPDB.DEFAULT_SERVER=db.beside.example\r\n");
        SetDeploymentConfigFile(QString());
        // The result is kept and everything put back before the comparison, because a failing
        // QCOMPARE returns at once and would leave the file behind.
        const QString server = DeploymentDefaults().Server;
        QFile::remove(beside);
        SetDeploymentConfigFile(FHome.filePath(QStringLiteral("deploy.cfg")));
        QCOMPARE(server, QStringLiteral("db.beside.example"));
    }

#ifdef MEROLAN_TEST_POSIX
    // A per-user copy of an installed program has no deployment file beside
    // it: the installed one is found in the system's data folders, the first
    // folder that has one winning.
    void deploymentDefaultsOfInstalledProgram() {
        QTemporaryDir empty, first, second;
        for (const auto* d : {&first, &second})
            QDir().mkpath(d->filePath(QStringLiteral("merolan")));
        writeFile(first.filePath(QStringLiteral("merolan/merolan-deploy.cfg")),
                  "APPDB.DEFAULT_SERVER=db.installed.example\r\n");
        writeFile(second.filePath(QStringLiteral("merolan/merolan-deploy.cfg")),
                  "APPDB.DEFAULT_SERVER=db.other.example\r\n");
        const QByteArray old = qgetenv("XDG_DATA_DIRS");
        // The empty folder and the relative entry yield nothing, and first comes before second, so
        // db.installed.example has to win.
        qputenv("XDG_DATA_DIRS", (empty.path() + ":relative/share:" + first.path() + ":" + second.path()).toUtf8());
        SetDeploymentConfigFile(QString());
        const QString server = DeploymentDefaults().Server;
        // With only the empty folder left the server must be empty, which also shows that
        // DeploymentDefaults searches afresh on this second call.
        qputenv("XDG_DATA_DIRS", empty.path().toUtf8());
        const QString none = DeploymentDefaults().Server;
        qputenv("XDG_DATA_DIRS", old);
        SetDeploymentConfigFile(FHome.filePath(QStringLiteral("deploy.cfg")));
        QCOMPARE(server, QStringLiteral("db.installed.example"));
        QCOMPARE(none, QString());
    }
#endif
};

// An application object without a GUI is enough, but there has to be one, as applicationDirPath
// depends on it.
QTEST_GUILESS_MAIN(tst_app_cfg)
#include "tst_app_cfg.moc"
