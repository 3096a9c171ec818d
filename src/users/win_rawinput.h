#pragma once

#include "base/date_time.h"
#include "platform/keyboard_input.h"
#include "users/worker_thread.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// Reads the card reader: a HID keyboard recognised by a text in its device
// name. The platform's keyboard input keeps the reader's keystrokes from
// every window and reports them here; characters that follow each other
// within CardIdleTime form one card number, which the object's own thread
// hands to the owner on the main thread.
class TRawInputKeyboard : public TWorkerThread, private Platform::KeyboardSink {
public:
    using CardNumberHandler = std::function<void(const QString& cardNo)>;
    using InputFactory = std::function<std::unique_ptr<Platform::KeyboardInput>(Platform::KeyboardSink&)>;
    using Clock = std::function<TDateTime()>;

    // 0.2 s in days: a card number is complete after this long without a character.
    static constexpr TDateTime CardIdleTime = 2.3148148148148148e-06;
    static constexpr quintptr InvalidDevice = ~quintptr(0);

    // On the platform's keyboard input and the wall clock. Throws when the
    // platform refuses the keyboard input.
    TRawInputKeyboard(const QString& deviceName, CardNumberHandler onCardNumber);
    // On another key source and clock (tests).
    TRawInputKeyboard(const QString& deviceName, CardNumberHandler onCardNumber, const InputFactory& input,
                      Clock clock);
    ~TRawInputKeyboard() override;

    const QString& DeviceName() const { return FDeviceName; }
    // Passes of the thread so far; lets a test wait for the thread to look.
    quint64 Passes() const { return FPasses.load(); }

    // The sink's side, public so that a key source can be driven directly.
    bool DeviceMatches(const QString& deviceName) override;
    quintptr LastDevice() const override { return FLastDevice.load(); }
    void KeyRecord(quintptr device, bool keyUp, char16_t ch) override;
    void InputError(const QString& text) override;

protected:
    void run() override;

private:
    void DoCardNumber();

    QString FDeviceName;
    std::atomic<quintptr> FLastDevice{InvalidDevice};
    CardNumberHandler FOnCardNumber;
    std::mutex Lock; // CardBuffer and LastKeyTime
    TDateTime LastKeyTime = 0;
    QString CardBuffer;
    Clock FClock;
    std::unique_ptr<Platform::KeyboardInput> FInput;
    std::atomic<quint64> FPasses{0};
};

// Every existing reader object, in creation order (not owned); from module
// initialisation to the end of the run.
void CreateRawInputKeyboards();
void FreeRawInputKeyboards();
QList<TRawInputKeyboard*> RawInputKeyboards();
