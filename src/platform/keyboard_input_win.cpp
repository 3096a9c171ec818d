#ifdef _WIN32
#include "platform/keyboard_input.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QList>

#include <stdexcept>
#include <windows.h>

// Raw input of keyboards arrives as WM_INPUT on the main thread. Qt owns the
// window procedures, so instead of replacing the main window's procedure the
// records are taken from Qt's native event filter, which sees every message
// of the thread before any window does.
namespace Platform {

namespace {

class RawKeyboard;
QList<RawKeyboard*> g_readers; // in creation order

void registerRawKeyboard(bool add) {
    RAWINPUTDEVICE rid{};
    rid.usUsagePage = 1; // generic desktop controls
    rid.usUsage = 6;     // keyboard
    // No target window: the records follow the keyboard focus, which is on
    // one of this program's windows (the login dialog) while a reader exists.
    rid.dwFlags = add ? 0 : RIDEV_REMOVE;
    rid.hwndTarget = nullptr;
    if (!RegisterRawInputDevices(&rid, 1, sizeof rid))
        throw std::runtime_error("Failed to register/remove raw input keyboard.");
}

QString deviceName(HANDLE device) {
    UINT size = 0;
    GetRawInputDeviceInfoA(device, RIDI_DEVICENAME, nullptr, &size);
    QByteArray name(int(size), '\0');
    if (size == 0 || GetRawInputDeviceInfoA(device, RIDI_DEVICENAME, name.data(), &size) == UINT(-1))
        return QString();
    const int nul = name.indexOf('\0');
    return QString::fromLocal8Bit(nul < 0 ? name : name.left(nul));
}

class RawKeyboard : public KeyboardInput {
public:
    explicit RawKeyboard(KeyboardSink& sink) : FSink(sink) {
        registerRawKeyboard(true);
        g_readers.append(this);
        if (g_readers.size() == 1)
            QCoreApplication::instance()->installNativeEventFilter(&Filter());
    }
    ~RawKeyboard() override {
        // Raw keyboard input ends as soon as any reader goes.
        try {
            registerRawKeyboard(false);
        } catch (const std::exception& e) {
            FSink.InputError(QString::fromUtf8(e.what()));
        }
        g_readers.removeOne(this);
        if (g_readers.isEmpty())
            QCoreApplication::instance()->removeNativeEventFilter(&Filter());
    }
    void Wait(int timeoutMs) override { Sleep(DWORD(timeoutMs)); }

    void HandleRawInput(const RAWINPUT& record) {
        if (record.header.dwType != RIM_TYPEKEYBOARD)
            return;
        const quintptr device = quintptr(record.header.hDevice);
        if (device != FSink.LastDevice() && !FSink.DeviceMatches(deviceName(record.header.hDevice)))
            return; // not the reader: the keystroke takes its normal way
        const RAWKEYBOARD& kb = record.data.keyboard;
        const bool up = kb.Message == WM_KEYUP;
        char16_t ch = 0;
        if (up)
            ch = char16_t(MapVirtualKeyW(kb.VKey, MAPVK_VK_TO_CHAR) & 0xFFFF);
        FSink.KeyRecord(device, up, ch);
        // The reader's keystrokes never reach the active window.
        MSG msg;
        while (PeekMessageW(&msg, GetActiveWindow(), WM_KEYDOWN, WM_KEYUP, PM_REMOVE)) {
        }
    }

    static void ReportWrongSize() {
        if (!g_readers.isEmpty())
            g_readers.first()->FSink.InputError(
                QStringLiteral("GetRawInputData returned a wrong size data."));
    }

private:
    class RawInputFilter : public QAbstractNativeEventFilter {
    public:
        bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override {
            if (type != "windows_generic_MSG")
                return false;
            const MSG* msg = static_cast<const MSG*>(message);
            if (msg->message != WM_INPUT)
                return false;
            alignas(8) unsigned char buffer[56];
            UINT size = 0;
            const HRAWINPUT h = HRAWINPUT(msg->lParam);
            GetRawInputData(h, RID_INPUT, nullptr, &size, sizeof(RAWINPUTHEADER));
            if (result) // the dispatcher passes none for messages of no window
                *result = 0;
            if (size > sizeof buffer ||
                GetRawInputData(h, RID_INPUT, buffer, &size, sizeof(RAWINPUTHEADER)) != size) {
                ReportWrongSize();
                return true;
            }
            RAWINPUT* record = reinterpret_cast<RAWINPUT*>(buffer);
            const QList<RawKeyboard*> readers = g_readers;
            for (RawKeyboard* r : readers)
                r->HandleRawInput(*record);
            DefRawInputProc(&record, 1, sizeof(RAWINPUTHEADER));
            return true; // no window sees WM_INPUT
        }
    };
    static RawInputFilter& Filter() {
        static RawInputFilter filter;
        return filter;
    }

    KeyboardSink& FSink;
};

} // namespace

void SetEvdevLayer(EvdevLayer*) {}

std::unique_ptr<KeyboardInput> OpenKeyboardInput(KeyboardSink& sink) {
    return std::make_unique<RawKeyboard>(sink);
}

} // namespace Platform
#endif
