#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

// Key records of keyboard devices, for the card reader: a USB HID keyboard
// told apart from the others by its device name. The reader's logic is the
// sink; a backend per operating system finds the devices, asks the sink
// which one is wanted, keeps that device's keys from every window and
// reports them.
namespace Platform {

class KeyboardSink {
public:
    virtual ~KeyboardSink() = default;
    // A device's name was read: is it the wanted device? (The Windows form
    // "\\?\HID#VID_xxxx&PID_xxxx..." on every platform.)
    virtual bool DeviceMatches(const QString& deviceName) = 0;
    // The handle of the last device whose record matched; the all-bits-set
    // value before the first.
    virtual quintptr LastDevice() const = 0;
    // A key record of a matching device: keyUp, and the key's character as
    // Windows' MapVirtualKeyW(VK_TO_CHAR) gives it on a US layout (digits,
    // upper-case letters, Enter as 13), 0 for keys without one.
    virtual void KeyRecord(quintptr device, bool keyUp, char16_t ch) = 0;
    // Something that keeps the reader from working (logged by the sink).
    virtual void InputError(const QString& text) = 0;
};

class KeyboardInput {
public:
    virtual ~KeyboardInput() = default; // releases the devices it holds
    // Called once per pass by the reader's own thread: waits up to
    // timeoutMs, reporting key records that arrive meanwhile (Linux), or
    // only waits where records arrive on the main thread (Windows).
    virtual void Wait(int timeoutMs) = 0;
};

// Opens the platform's keyboard input for one reader. Throws
// std::runtime_error when the platform refuses (Windows registration).
std::unique_ptr<KeyboardInput> OpenKeyboardInput(KeyboardSink& sink);

// The Linux backend reads evdev devices; what it asks of a device through
// ioctl goes through this layer, which tests replace (a FIFO carrying
// input_event records stands in for a device there).
struct EvdevDeviceInfo {
    quint16 Bus = 0, Vendor = 0, Product = 0;
    QString Name;
    bool IsKeyboard = false; // EV_KEY with the digit or letter keys
};
class EvdevLayer {
public:
    virtual ~EvdevLayer() = default;
    virtual QString InputDir() const { return QStringLiteral("/dev/input"); }
    virtual bool Query(int fd, const QString& path, EvdevDeviceInfo& info) = 0;
    virtual bool Grab(int fd, const QString& path, bool grab) = 0;
};
// nullptr puts the real layer back. Not owned.
void SetEvdevLayer(EvdevLayer* layer);

// The device name that a device with these ids is given.
QString HidDeviceName(quint16 bus, quint16 vendor, quint16 product, const QString& name);

} // namespace Platform
