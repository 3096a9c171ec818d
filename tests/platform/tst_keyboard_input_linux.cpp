/*
 * Runs the evdev keyboard input against a fake device tree and checks what it reports to a
 * KeyboardSink. A case fills the tree, opens the input with a recording sink and calls Wait
 * repeatedly to let scans and key records happen. The sink decides by device name what is held,
 * and the tree keeps the list of grabs and releases. Tree and sink are declared before the input,
 * so they are still there when it is destroyed.
 */
#include "platform/keyboard_input.h"
#include "support/fake_evdev.h"

#include <QTest>

#include <linux/input.h>
#include <mutex>

using Platform::EvdevDeviceInfo;

namespace {
// The start of the name built for vendor ffff and product 0035. Bus and device name follow it, so
// the sink looks for it as a part of the name.
const QString ReaderText = QStringLiteral("\\\\?\\HID#VID_FFFF&PID_0035");

// Records what the backend reports, as the reader logic would see it.
class RecordingSink : public Platform::KeyboardSink {
public:
    explicit RecordingSink(QString wanted) : FWanted(std::move(wanted)) {}
    // The name is recorded whether it matches or not, so Names shows how often the backend asked.
    // An empty wanted text accepts every device.
    bool DeviceMatches(const QString& name) override {
        std::lock_guard<std::mutex> g(FLock);
        Names.append(name);
        return FWanted.isEmpty() || name.contains(FWanted);
    }
    quintptr LastDevice() const override { return FLast; }
    void KeyRecord(quintptr device, bool keyUp, char16_t ch) override {
        std::lock_guard<std::mutex> g(FLock);
        FLast = device;
        // The character is written as its number: releasing 1 gives "up 49", and a record without
        // a character ends in 0.
        Keys.append(QStringLiteral("%1%2").arg(keyUp ? "up " : "down ").arg(int(ch)));
    }
    void InputError(const QString& text) override {
        std::lock_guard<std::mutex> g(FLock);
        Errors.append(text);
    }
    QStringList Names, Keys, Errors;

private:
    QString FWanted;
    // All bits are set until the first record comes, so the start value cannot be confused with a
    // device number of 0.
    quintptr FLast = ~quintptr(0);
    std::mutex FLock;
};

EvdevDeviceInfo keyboard() {
    return FakeEvdevTree::Device(0x046d, 0xc31c, QStringLiteral("Logitech USB Keyboard"));
}
EvdevDeviceInfo reader() {
    return FakeEvdevTree::Device(0xffff, 0x0035, QStringLiteral("Sycreader RFID Technology"));
}
// With false as the last argument the device is not offered to the sink: discovery expects names
// for event0 and event2 only.
EvdevDeviceInfo mouse() {
    return FakeEvdevTree::Device(0x046d, 0xc077, QStringLiteral("USB Optical Mouse"), false);
}
} // namespace

class tst_keyboard_input_linux : public QObject {
    Q_OBJECT
private slots:
    void naming_data() {
        QTest::addColumn<int>("bus");
        QTest::addColumn<int>("vendor");
        QTest::addColumn<int>("product");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // Vendor, product and bus are padded to four hex digits, so 0x35 becomes 0035 and bus 3
        // becomes 0003.
        QTest::newRow("usb reader") << 3 << 0xffff << 0x35 << "Reader"
                                    << "\\\\?\\HID#VID_FFFF&PID_0035&BUS_0003#Reader";
        QTest::newRow("lower-case hex made upper") << 3 << 0x046d << 0xc31c << "K"
                                                   << "\\\\?\\HID#VID_046D&PID_C31C&BUS_0003#K";
        QTest::newRow("ps/2 keyboard")
            << 0x11 << 1 << 1 << "AT Translated Set 2 keyboard"
            << "\\\\?\\HID#VID_0001&PID_0001&BUS_0011#AT Translated Set 2 keyboard";
    }
    void naming() {
        QFETCH(int, bus);
        QFETCH(int, vendor);
        QFETCH(int, product);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        const QString got = Platform::HidDeviceName(quint16(bus), quint16(vendor), quint16(product), name);
        QCOMPARE(got, expected);
    }

    void discovery_data() {
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<QStringList>("held");
        QTest::newRow("the configured reader") << ReaderText << QStringList{"event2"};
        QTest::newRow("empty text takes every keyboard") << "" << QStringList{"event0", "event2"};
        QTest::newRow("no device matches") << "\\\\?\\HID#VID_1234" << QStringList{};
    }
    // Keyboards are named and offered once; only the matching ones are held,
    // and they are let go when the input goes.
    void discovery() {
        QFETCH(QString, wanted);
        QFETCH(QStringList, held);
        FakeEvdevTree tree;
        tree.Add("event0", keyboard());
        tree.Add("event1", mouse());
        tree.Add("event2", reader());
        RecordingSink sink(wanted);
        auto input = Platform::OpenKeyboardInput(sink);
        // The list is the same for every row, since the sink is asked about both keyboards before
        // it is known which of them is held.
        QCOMPARE(sink.Names,
                 (QStringList{"\\\\?\\HID#VID_046D&PID_C31C&BUS_0003#Logitech USB Keyboard",
                              "\\\\?\\HID#VID_FFFF&PID_0035&BUS_0003#Sycreader RFID Technology"}));
        QCOMPARE(tree.Held(), held);
        QVERIFY(sink.Errors.isEmpty());
        // Later scans name nothing again.
        for (int i = 0; i < 60; ++i)
            input->Wait(20); // past a rescan
        // Still two names, so a keyboard that was refused is remembered between scans just as a
        // held one is.
        QCOMPARE(sink.Names.size(), 2);
        // The input is destroyed while the tree still exists, so that its releases can be read
        // afterwards.
        input.reset();
        QVERIFY(tree.Held().isEmpty());
        QStringList released;
        for (const QString& f : held)
            released << "release " + f;
        // Grabs holds grabs and releases in one sequence, and mid skips the grabs. With event0 and
        // event2 held, entries 0 and 1 are the grabs, and entries 2 and 3 must be "release event0"
        // and "release event2".
        QCOMPARE(tree.Grabs().mid(held.size()), released);
    }

    void keyUpMapping_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("ch");
        QTest::newRow("digit 1") << int(KEY_1) << int('1');
        QTest::newRow("digit 0") << int(KEY_0) << int('0');
        QTest::newRow("letter upper-case") << int(KEY_A) << int('A');
        QTest::newRow("letter m") << int(KEY_M) << int('M');
        QTest::newRow("enter") << int(KEY_ENTER) << 13;
        QTest::newRow("keypad enter") << int(KEY_KPENTER) << 13;
        QTest::newRow("keypad digit") << int(KEY_KP7) << int('7');
        QTest::newRow("minus") << int(KEY_MINUS) << int('-');
        QTest::newRow("shift has none") << int(KEY_LEFTSHIFT) << 0;
        QTest::newRow("f1 has none") << int(KEY_F1) << 0;
    }
    // Key-down records carry no character; the release carries the US-layout one.
    void keyUpMapping() {
        QFETCH(int, code);
        QFETCH(int, ch);
        FakeEvdevTree tree;
        tree.Add("event4", reader());
        RecordingSink sink(ReaderText);
        auto input = Platform::OpenKeyboardInput(sink);
        // In evdev the value 1 is a press, 2 an autorepeat and 0 a release. The repeat is expected
        // as a second key-down record.
        tree.Key("event4", quint16(code), 1);
        tree.Key("event4", quint16(code), 2);
        tree.Key("event4", quint16(code), 0);
        // The comma expression lets the input work on each poll before the size is tested. The
        // inner parentheses keep the macro from taking the comma as the start of another argument.
        QTRY_VERIFY((input->Wait(5), sink.Keys.size() == 3));
        QCOMPARE(sink.Keys, (QStringList{"down 0", "down 0", QStringLiteral("up %1").arg(ch)}));
    }

    // A reader plugged in later is found by a rescan; unplugged, it is let go.
    void hotPlug() {
        FakeEvdevTree tree;
        tree.Add("event0", keyboard());
        RecordingSink sink(ReaderText);
        auto input = Platform::OpenKeyboardInput(sink);
        // The keyboard present from the start is not held, as its name lacks the reader's text.
        QVERIFY(tree.Held().isEmpty());
        tree.Add("event7", reader());
        QTRY_VERIFY_WITH_TIMEOUT((input->Wait(10), tree.Held() == QStringList{"event7"}), 5000);
        tree.Type("event7", "12");
        // Two typed characters make four records, a press and a release for each.
        QTRY_VERIFY((input->Wait(5), sink.Keys.size() == 4));
        tree.Remove("event7");
        QTRY_VERIFY_WITH_TIMEOUT((input->Wait(10), tree.Held().isEmpty()), 5000);
        // The exact list shows that event0 was never grabbed and that rescans did not grab event7
        // a second time.
        QCOMPARE(tree.Grabs(), (QStringList{"grab event7", "release event7"}));
    }

    // No input folder: one error line naming it, however often the scan runs
    // and however many readers come and go; again only after access came back.
    void noAccess() {
        struct SwitchedDir : FakeEvdevTree {
            bool Missing = true;
            // The flag is read at each call, so changing Missing moves the folder away or back
            // without building a new tree.
            QString InputDir() const override {
                return Missing ? QStringLiteral("/nonexistent/input") : FakeEvdevTree::InputDir();
            }
        } tree;
        tree.Add("event0", keyboard());
        RecordingSink sink(ReaderText);
        auto input = Platform::OpenKeyboardInput(sink);
        for (int i = 0; i < 60; ++i)
            input->Wait(20);
        // The new input is opened before the old one is destroyed. The error count stays at 1
        // across both, so what was already reported must be remembered beyond a single input.
        input = Platform::OpenKeyboardInput(sink); // the next login dialog
        QCOMPARE(sink.Errors.size(), 1);
        QVERIFY2(sink.Errors[0].contains("/nonexistent/input"), qPrintable(sink.Errors[0]));
        QVERIFY(sink.Names.isEmpty());
        tree.Missing = false;
        input = Platform::OpenKeyboardInput(sink);
        // The keyboard is named although it does not match the reader, which shows that the folder
        // was scanned.
        QCOMPARE(sink.Names.size(), 1);
        tree.Missing = true;
        input = Platform::OpenKeyboardInput(sink);
        // The successful open in between makes the next loss count as new, so the total goes from
        // 1 to 2.
        QCOMPARE(sink.Errors.size(), 2);
    }
};

QTEST_GUILESS_MAIN(tst_keyboard_input_linux)
#include "tst_keyboard_input_linux.moc"
