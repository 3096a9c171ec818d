/*
 * Collects the characters of a card reader and hands them on as one card number once the reader
 * falls silent. The key source calls KeyRecord, which fills CardBuffer and stamps LastKeyTime;
 * run() watches the stamp and has DoCardNumber empty the buffer on the main thread. Lock guards
 * both fields. A module-wide list names the existing readers.
 */
#include "users/win_rawinput.h"

#include "base/format.h"
#include "config/log.h"

#include <QList>

namespace {
QList<TRawInputKeyboard*>* g_keyboards = nullptr;
}

void CreateRawInputKeyboards() {
    g_keyboards = new QList<TRawInputKeyboard*>();
}

void FreeRawInputKeyboards() {
    delete g_keyboards;
    g_keyboards = nullptr;
}

QList<TRawInputKeyboard*> RawInputKeyboards() {
    // The caller gets a copy, so it may go through it while readers come and go; without a list it
    // is empty.
    return g_keyboards ? *g_keyboards : QList<TRawInputKeyboard*>();
}

TRawInputKeyboard::TRawInputKeyboard(const QString& deviceName, CardNumberHandler onCardNumber)
    : TRawInputKeyboard(deviceName, std::move(onCardNumber), &Platform::OpenKeyboardInput, &Now) {}

TRawInputKeyboard::TRawInputKeyboard(const QString& deviceName, CardNumberHandler onCardNumber,
                                     const InputFactory& input, Clock clock)
    : FDeviceName(deviceName), FOnCardNumber(std::move(onCardNumber)), FClock(std::move(clock)) {
    FInput = input(*this); // may raise; the thread has not started then
    // Joins the list only after the key source has been made, so a constructor that throws leaves
    // no dangling pointer there.
    if (g_keyboards)
        g_keyboards->append(this);
    start();
}

TRawInputKeyboard::~TRawInputKeyboard() {
    // The thread waits on the key source; it ends before the source goes.
    TerminateAndWait();
    FInput.reset(); // releases the reader's device
    if (g_keyboards)
        g_keyboards->removeOne(this);
}

bool TRawInputKeyboard::DeviceMatches(const QString& deviceName) {
    LogInfoFmt(QStringLiteral("HID Keyboard device name: %s"), deviceName);
    // An empty FDeviceName accepts every keyboard; otherwise it must occur in the device name with
    // the same case.
    return FDeviceName.isEmpty() || deviceName.contains(FDeviceName, Qt::CaseSensitive);
}

void TRawInputKeyboard::KeyRecord(quintptr device, bool keyUp, char16_t ch) {
    // Only the release counts, so a key held down and repeating adds one character. Keys without a
    // character are left out of the number and do not extend the idle time.
    if (keyUp && ch != 0) {
        std::lock_guard<std::mutex> g(Lock);
        CardBuffer += QChar(ch);
        LastKeyTime = FClock();
    }
    FLastDevice = device;
}

void TRawInputKeyboard::InputError(const QString& text) {
    LogError(text);
}

void TRawInputKeyboard::run() {
    TDateTime last;
    {
        std::lock_guard<std::mutex> g(Lock);
        last = LastKeyTime;
    }
    while (!Terminated()) {
        bool due = false;
        {
            std::lock_guard<std::mutex> g(Lock);
            if (LastKeyTime != 0) {
                if (LastKeyTime != last) {
                    last = LastKeyTime; // a character came since the previous pass
                } else if (!CardBuffer.isEmpty() && FClock() - LastKeyTime >= CardIdleTime) {
                    due = true;
                    // Zero means nothing is pending, so the same number is not handed over again
                    // on the next pass.
                    LastKeyTime = 0;
                }
            }
        }
        // Done outside Lock, since DoCardNumber takes it on the main thread while this thread
        // waits. A character arriving before that swap still joins the number and leaves a new
        // stamp with an empty buffer, hence the isEmpty() test above.
        if (due)
            Synchronize([this] { DoCardNumber(); });
        FInput->Wait(1);
        ++FPasses;
    }
}

void TRawInputKeyboard::DoCardNumber() {
    // Under Lock: on Linux the characters are appended by this object's own thread.
    QString cardNo;
    {
        std::lock_guard<std::mutex> g(Lock);
        cardNo.swap(CardBuffer);
    }
    if (FOnCardNumber)
        FOnCardNumber(cardNo);
}
