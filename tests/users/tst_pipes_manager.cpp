#include "users/pipes_parent.h"

#include <QRegularExpression>
#include <QTest>

// The launcher channel between this test, as the launcher, and a child
// process around the real TPipesManager, on real anonymous pipes.
class tst_pipes_manager : public QObject {
    Q_OBJECT

    struct Child {
        TPipesParent P;
        QStringList Lines;
        QByteArray Partial; // a line whose end has not come yet
        explicit Child(const QStringList& args) : P(args) {}
        void collect() {
            Partial += P.ReadStdErr();
            Partial.replace("\r\n", "\n");
            const qsizetype end = Partial.lastIndexOf('\n');
            if (end < 0)
                return;
            for (const QByteArray& l : Partial.left(end).split('\n'))
                if (!l.isEmpty())
                    Lines.append(QString::fromUtf8(l));
            Partial.remove(0, end + 1);
        }
        // Waits until the line has come count times.
        bool waitFor(const QString& line, int count = 1) {
            return QTest::qWaitFor(
                [&] {
                    collect();
                    return Lines.count(line) >= count;
                },
                20000);
        }
        bool finish() { return P.WaitFinished(20000); }
        void write(const QString& text) { QVERIFY(P.Write(text.toUtf8())); }
        QStringList messages() const { return Lines.filter(QRegularExpression("^message ")); }
    };
    static QString hex(const QString& text) { return QString::fromLatin1(text.toUtf8().toHex()); }
    static QString messageLine(const QString& text) { return "message " + hex(text); }

private slots:
    void messages_data() {
        QTest::addColumn<QStringList>("writes"); // each one write, read before the next
        QTest::newRow("bring to front") << QStringList{"Bring Module To Front"};
        QTest::newRow("twice, each read alone")
            << QStringList{"Bring Module To Front", "Bring Module To Front"};
        QTest::newRow("two in one poll form one text")
            << QStringList{"Bring Module To FrontBring Module To Front"};
        QTest::newRow("closing text glued to another") << QStringList{"Bring Module To FrontPipes Closed"};
        QTest::newRow("utf-8") << QStringList{"把模块调到前面"};
    }
    // Every write reaches the main thread's handler as one text; "Pipes Closed"
    // ends the thread and IsActive turns false.
    void messages() {
        QFETCH(QStringList, writes);
        Child c({"--enable_pipes"});
        QVERIFY(c.waitFor("active 1"));
        QStringList expected;
        for (const QString& w : writes) {
            c.write(w);
            expected << messageLine(w);
            QVERIFY2(c.waitFor(messageLine(w), int(expected.count(messageLine(w)))),
                     qPrintable(c.Lines.join('|')));
        }
        QCOMPARE(c.messages(), expected);
        c.write("Pipes Closed");
        QVERIFY(c.waitFor("ended closed=1 active=0"));
        c.write("Bring Module To Front"); // no longer read by the channel
        c.P.CloseWrite();
        QVERIFY(c.finish());
        c.collect();
        QCOMPARE(c.messages(), expected);
        QVERIFY(c.Lines.contains("leftover " + hex("Bring Module To Front")));
        QCOMPARE(c.P.ExitCode(), 0);
    }

    // The launcher going away without "Pipes Closed" closes the channel all the same.
    void launcherHangsUp() {
        Child c({"--enable_pipes"});
        QVERIFY(c.waitFor("active 1"));
        c.P.CloseWrite();
        QVERIFY2(c.waitFor("ended closed=1 active=0"), qPrintable(c.Lines.join('|')));
        QVERIFY(c.finish());
        QCOMPARE(c.P.ExitCode(), 0);
    }

    // Without --enable_pipes the thread ends at once and reads nothing.
    void withoutOption() {
        Child c({});
        QVERIFY(c.waitFor("active 0"));
        c.write("Bring Module To Front");
        c.P.CloseWrite();
        QVERIFY(c.waitFor("ended closed=0 active=0"));
        QVERIFY(c.waitFor("leftover " + hex("Bring Module To Front")));
        QVERIFY(c.messages().isEmpty());
    }

    void sendFmt_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("arg");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("upgrade: nothing to fill") << "Upgrade"
                                                  << "Merolan" << QByteArray("Upgrade");
        QTest::newRow("placeholder filled") << "%s ready"
                                            << "Merolan" << QByteArray("Merolan ready");
        QTest::newRow("utf-8") << "升级%s"
                               << "模块" << QString("升级模块").toUtf8();
    }
    // Exactly the bytes of the text, nothing before or after.
    void sendFmt() {
        QFETCH(QString, format);
        QFETCH(QString, arg);
        QFETCH(QByteArray, bytes);
        Child c({"--enable_pipes", "--send-format=" + format, "--send-arg=" + arg});
        QVERIFY(c.waitFor("active 1"));
        c.write("send");
        QVERIFY(c.waitFor("sent 0"));
        c.write("Pipes Closed");
        c.P.CloseWrite();
        QVERIFY(c.finish());
        QCOMPARE(c.P.ReadStdOut(), bytes);
    }

    // Writing after the launcher stopped reading fails quietly; the module lives on.
    void writeToClosedOutput() {
        Child c({"--enable_pipes", "--send-format=Upgrade", "--send-arg=Merolan", "--break-stdout"});
        QVERIFY(c.waitFor("active 1"));
        c.write("send");
        QVERIFY2(c.waitFor("sent 1"), qPrintable(c.Lines.join('|'))); // the write met a broken pipe
        c.write("Pipes Closed");
        c.P.CloseWrite();
        QVERIFY(c.finish());
        QVERIFY(c.P.NormalExit());
        QCOMPARE(c.P.ExitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_pipes_manager)
#include "tst_pipes_manager.moc"
