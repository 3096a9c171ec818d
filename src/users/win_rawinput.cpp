#include "users/win_rawinput.h"

// Reading the device itself comes with the card reader support; until then
// the reader object only keeps its settings and never delivers a number.
TRawInputKeyboard::TRawInputKeyboard(const QString& deviceText, CardNumberHandler onCardNumber)
    : FDeviceText(deviceText), FOnCardNumber(std::move(onCardNumber)) {}

TRawInputKeyboard::~TRawInputKeyboard() = default;
