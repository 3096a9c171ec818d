#pragma once

#include <QString>

#include <functional>

// Reads the card reader: a HID keyboard recognised by a text in its device
// name. Its keystrokes are kept from every window and delivered as one card
// number on the main thread.
class TRawInputKeyboard {
public:
    using CardNumberHandler = std::function<void(const QString& cardNo)>;
    TRawInputKeyboard(const QString& deviceText, CardNumberHandler onCardNumber);
    ~TRawInputKeyboard();
    TRawInputKeyboard(const TRawInputKeyboard&) = delete;
    TRawInputKeyboard& operator=(const TRawInputKeyboard&) = delete;

    const QString& DeviceText() const { return FDeviceText; }

private:
    QString FDeviceText;
    CardNumberHandler FOnCardNumber;
};
