#include "users/win_rawinput.h"

#include <QTest>

#include <atomic>
#include <cmath>
#include <memory>

namespace {
const QString ReaderText = QStringLiteral("\\\\?\\HID#VID_FFFF&PID_0035");
const QString ReaderName = QStringLiteral("\\\\?\\HID#VID_FFFF&PID_0035&MI_00#7&2a1b3c4d&0&0000#{884b96c3}");
const QString KeyboardName =
    QStringLiteral("\\\\?\\HID#VID_046D&PID_C31C&MI_00#7&1f2e3d4c&0&0000#{884b96c3}");
constexpr quintptr ReaderHandle = 0x51, KeyboardHandle = 0x52;
// A tiny start (not 0, which means "no number pending"): differences of the
// times below are then exact, and "0.2 s later" is exactly CardIdleTime.
const TDateTime Base = std::ldexp(1.0, -40);

// A key source whose records the test hands over itself, as the main
// thread does on Windows; it only tells what became of it.
struct SourceState {
    std::atomic<int> Waits{0};
    std::atomic<bool> InWait{false};
    std::atomic<bool> Released{false};
    std::atomic<bool> WaitAfterRelease{false};
};
class ScriptedInput : public Platform::KeyboardInput {
public:
    explicit ScriptedInput(std::shared_ptr<SourceState> s) : FState(std::move(s)) {}
    ~ScriptedInput() override { FState->Released = !FState->InWait; }
    void Wait(int timeoutMs) override {
        FState->InWait = true;
        if (FState->Released)
            FState->WaitAfterRelease = true;
        QThread::msleep(timeoutMs);
        ++FState->Waits;
        FState->InWait = false;
    }

private:
    std::shared_ptr<SourceState> FState;
};

struct Harness {
    std::shared_ptr<SourceState> State = std::make_shared<SourceState>();
    std::shared_ptr<std::atomic<TDateTime>> Clock = std::make_shared<std::atomic<TDateTime>>(Base);
    QStringList Delivered;
    std::unique_ptr<TRawInputKeyboard> Reader;

    explicit Harness(const QString& deviceText) {
        auto state = State;
        auto clock = Clock;
        Reader = std::make_unique<TRawInputKeyboard>(
            deviceText, [this](const QString& no) { Delivered.append(no); },
            [state](Platform::KeyboardSink&) { return std::make_unique<ScriptedInput>(state); },
            [clock] { return clock->load(); });
    }
    void SetTime(double seconds) { Clock->store(Base + seconds / 86400.0); }
    // One key of a device as a backend reports it: the name is looked up
    // unless it is the last matching device; down then up.
    void Type(quintptr device, const QString& name, const QString& text) {
        for (QChar c : text) {
            for (bool up : {false, true}) {
                if (device != Reader->LastDevice() && !Reader->DeviceMatches(name))
                    continue;
                Reader->KeyRecord(device, up, up ? c.unicode() : char16_t(0));
            }
        }
    }
    // Lets the thread look at the state a few times (it never ends a number
    // on the pass that sees a new character).
    bool Settle() {
        const quint64 p = Reader->Passes();
        return QTest::qWaitFor([&] { return Reader->Passes() >= p + 3; }, 5000);
    }
};
} // namespace

class tst_rawinput : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        CreateRawInputKeyboards();
        QCOMPARE((Base + 0.2 / 86400.0) - Base, TRawInputKeyboard::CardIdleTime);
    }
    void cleanupTestCase() { FreeRawInputKeyboards(); }

    void cardNumbers_data() {
        QTest::addColumn<QString>("deviceText");
        QTest::addColumn<QStringList>("script"); // "<seconds> <device: r or k> <characters>"
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("less than 0.2 s apart: one number")
            << ReaderText << QStringList{"0 r 12", "0.1 r 34", "0.29 r 5"} << QStringList{"12345"};
        QTest::newRow("a pause of 0.2 s ends it")
            << ReaderText << QStringList{"0 r 12", "0.2 r 34"} << QStringList{"12", "34"};
        QTest::newRow("Enter is character 13")
            << ReaderText << QStringList{"0 r 0042\r"} << QStringList{"0042\r"};
        QTest::newRow("letters as typed") << ReaderText << QStringList{"0 r AB9"} << QStringList{"AB9"};
        QTest::newRow("ordinary keyboard delivers nothing")
            << ReaderText << QStringList{"0 k 12", "0.5 k 34"} << QStringList{};
        QTest::newRow("keyboard between reader keys")
            << ReaderText << QStringList{"0 r 12", "0.05 k 99", "0.1 r 3"} << QStringList{"123"};
        QTest::newRow("text no device has")
            << "\\\\?\\HID#VID_FFFF&PID_9999" << QStringList{"0 r 12", "0 k 3"} << QStringList{};
        QTest::newRow("empty text takes every keyboard")
            << "" << QStringList{"0 r 12", "0.1 k 3"} << QStringList{"123"};
    }
    void cardNumbers() {
        QFETCH(QString, deviceText);
        QFETCH(QStringList, script);
        QFETCH(QStringList, expected);
        Harness h(deviceText);
        for (const QString& step : script) {
            const QStringList parts = step.split(' ');
            h.SetTime(parts[0].toDouble());
            QVERIFY(h.Settle()); // a number that is due now is delivered before the next keys
            const bool reader = parts[1] == QLatin1String("r");
            h.Type(reader ? ReaderHandle : KeyboardHandle, reader ? ReaderName : KeyboardName, parts[2]);
            QVERIFY(h.Settle());
        }
        // Nothing is due until 0.2 s have passed.
        QCoreApplication::processEvents();
        QCOMPARE(h.Delivered.size(), qMax(0, int(expected.size()) - 1));
        h.SetTime(100);
        QTRY_COMPARE(h.Delivered, expected);
        QVERIFY(h.Settle());
        QCoreApplication::processEvents();
        QCOMPARE(h.Delivered, expected); // delivered once
    }

    // Each device name is looked up (and logged) until the device matches;
    // the ordinary keyboard is looked up for every record.
    void lastDevice() {
        Harness h(ReaderText);
        QCOMPARE(h.Reader->LastDevice(), TRawInputKeyboard::InvalidDevice);
        h.Type(KeyboardHandle, KeyboardName, "1");
        QCOMPARE(h.Reader->LastDevice(), TRawInputKeyboard::InvalidDevice);
        h.Type(ReaderHandle, ReaderName, "1");
        QCOMPARE(h.Reader->LastDevice(), ReaderHandle);
    }

    // The number reaches the owner on the main thread.
    void deliveredOnMainThread() {
        QThread* deliveredOn = nullptr;
        auto state = std::make_shared<SourceState>();
        auto clock = std::make_shared<std::atomic<TDateTime>>(Base);
        TRawInputKeyboard r(
            ReaderText, [&](const QString&) { deliveredOn = QThread::currentThread(); },
            [state](Platform::KeyboardSink&) { return std::make_unique<ScriptedInput>(state); },
            [clock] { return clock->load(); });
        r.KeyRecord(ReaderHandle, true, u'7');
        clock->store(Base + 1);
        QTRY_VERIFY(deliveredOn != nullptr);
        QCOMPARE(deliveredOn, QThread::currentThread());
    }

    // Destroying the object ends its thread before the key source is released,
    // and takes it off the list of readers.
    void destroyStopsThreadAndReleases() {
        auto h = std::make_unique<Harness>(ReaderText);
        TRawInputKeyboard* r = h->Reader.get();
        QVERIFY(RawInputKeyboards().contains(r));
        QVERIFY(h->Settle());
        auto state = h->State;
        h->Reader.reset();
        QVERIFY(state->Released);
        QVERIFY(!state->WaitAfterRelease);
        QVERIFY(!RawInputKeyboards().contains(r));
    }

    // A number due while the main thread is busy is dropped with the object,
    // and freeing it does not wait for the main thread.
    void destroyWithDeliveryPending() {
        auto h = std::make_unique<Harness>(ReaderText);
        h->Type(ReaderHandle, ReaderName, "55");
        h->SetTime(1);
        // No event processing here: the thread either hands over and waits, or is still looking.
        const quint64 p = h->Reader->Passes();
        for (int i = 0; i < 200 && h->Reader->Passes() < p + 5; ++i)
            QThread::msleep(5);
        auto state = h->State;
        QStringList* delivered = &h->Delivered;
        h->Reader.reset();
        QVERIFY(state->Released);
        QCoreApplication::processEvents();
        QVERIFY(delivered->isEmpty());
    }

    // A key source that refuses lets the owner see the error; nothing is left behind.
    void refusedInput() {
        const int before = int(RawInputKeyboards().size());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 TRawInputKeyboard(
                                     ReaderText, [](const QString&) {},
                                     [](Platform::KeyboardSink&) -> std::unique_ptr<Platform::KeyboardInput> {
                                         throw std::runtime_error(
                                             "Failed to register/remove raw input keyboard.");
                                     },
                                     [] { return Base; }));
        QCOMPARE(int(RawInputKeyboards().size()), before);
    }
};

QTEST_GUILESS_MAIN(tst_rawinput)
#include "tst_rawinput.moc"
