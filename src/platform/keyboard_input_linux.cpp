/*
 * Finds the wanted evdev keyboard, grabs it and passes its key events to a KeyboardSink. Scan
 * queries new event files through the replaceable EvdevLayer and lets the sink decide by device
 * name; only a match stays open. Wait rescans when due, polls the open devices and gives the ready
 * ones to ReadDevice, which cuts the bytes into records. These steps share FDevices without a
 * lock, so calls on one reader must not overlap.
 */
#include "platform/keyboard_input.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/input.h>
#include <mutex>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace Platform {

namespace {

// A reader plugged in while a reader object exists is found by the next scan.
constexpr qint64 RescanMs = 1000;

// The kernel fills its masks as arrays of unsigned long: with 64-bit longs, bit 70 is bit 6 of
// element 1. The caller keeps bit inside the array.
bool testBit(const unsigned long* bits, unsigned bit) {
    constexpr unsigned perLong = sizeof(unsigned long) * 8;
    return (bits[bit / perLong] >> (bit % perLong)) & 1UL;
}

class RealEvdevLayer : public EvdevLayer {
public:
    bool Query(int fd, const QString&, EvdevDeviceInfo& info) override {
        input_id id{};
        char name[256] = {};
        constexpr unsigned perLong = sizeof(unsigned long) * 8;
        // Rounded up to hold bits 0 to EV_MAX: with EV_MAX 31 and 64-bit longs, 95 / 64 gives one
        // element.
        unsigned long evBits[(EV_MAX + perLong) / perLong] = {};
        unsigned long keyBits[(KEY_MAX + perLong) / perLong] = {};
        if (ioctl(fd, EVIOCGID, &id) < 0 || ioctl(fd, EVIOCGNAME(sizeof name - 1), name) < 0 ||
            ioctl(fd, EVIOCGBIT(0, sizeof evBits), evBits) < 0)
            return false;
        info.Bus = id.bustype;
        info.Vendor = id.vendor;
        info.Product = id.product;
        info.Name = QString::fromUtf8(name);
        info.IsKeyboard = false;
        // A device without keys is still a successful query, with IsKeyboard left false.
        if (!testBit(evBits, EV_KEY) || ioctl(fd, EVIOCGBIT(EV_KEY, sizeof keyBits), keyBits) < 0)
            return true;
        // A card reader may offer only digits and Enter; a keyboard has the letters too.
        bool digits = true, letters = true;
        for (unsigned k = KEY_1; k <= KEY_0; ++k)
            digits = digits && testBit(keyBits, k);
        // The two ends of each letter row stand for the whole row.
        for (unsigned k : {KEY_Q, KEY_P, KEY_A, KEY_L, KEY_Z, KEY_M})
            letters = letters && testBit(keyBits, k);
        info.IsKeyboard = digits || letters;
        return true;
    }
    bool Grab(int fd, const QString&, bool grab) override { return ioctl(fd, EVIOCGRAB, grab ? 1 : 0) == 0; }
};

RealEvdevLayer g_realLayer;
// Read without a lock, so a replacement has to be set before a reader starts and must live until
// that reader is destroyed, because Close still calls it.
EvdevLayer* g_layer = &g_realLayer;

// Missing access is reported once per run (every login dialog has its own
// reader), and again only after access had come back in between.
std::mutex g_accessLock;
// The last text reported; a different path or reason is therefore still logged.
QString g_accessReported;

// What MapVirtualKeyW(VK_TO_CHAR) answers for the key on a US layout.
char16_t keyChar(unsigned code) {
    // Key codes run along the physical rows, so a row is one unbroken range: KEY_1 is 2 and KEY_0
    // is 11, which picks row1[9], the '0'.
    static const char row1[] = "1234567890";
    if (code >= KEY_1 && code <= KEY_0)
        return char16_t(row1[code - KEY_1]);
    static const char qRow[] = "QWERTYUIOP";
    if (code >= KEY_Q && code <= KEY_P)
        return char16_t(qRow[code - KEY_Q]);
    static const char aRow[] = "ASDFGHJKL";
    if (code >= KEY_A && code <= KEY_L)
        return char16_t(aRow[code - KEY_A]);
    static const char zRow[] = "ZXCVBNM";
    if (code >= KEY_Z && code <= KEY_M)
        return char16_t(zRow[code - KEY_Z]);
    // Number pad keys give the same characters as the main block; neither Num Lock nor Shift is
    // looked at.
    switch (code) {
    case KEY_ENTER:
    case KEY_KPENTER:
        return 13;
    case KEY_ESC:
        return 27;
    case KEY_BACKSPACE:
        return 8;
    case KEY_TAB:
        return 9;
    case KEY_SPACE:
        return ' ';
    case KEY_MINUS:
    case KEY_KPMINUS:
        return '-';
    case KEY_EQUAL:
        return '=';
    case KEY_LEFTBRACE:
        return '[';
    case KEY_RIGHTBRACE:
        return ']';
    case KEY_SEMICOLON:
        return ';';
    case KEY_APOSTROPHE:
        return '\'';
    case KEY_GRAVE:
        return '`';
    case KEY_BACKSLASH:
    case KEY_102ND:
        return '\\';
    case KEY_COMMA:
        return ',';
    case KEY_DOT:
    case KEY_KPDOT:
        return '.';
    case KEY_SLASH:
    case KEY_KPSLASH:
        return '/';
    case KEY_KPASTERISK:
        return '*';
    case KEY_KPPLUS:
        return '+';
    case KEY_KP0:
        return '0';
    case KEY_KP1:
        return '1';
    case KEY_KP2:
        return '2';
    case KEY_KP3:
        return '3';
    case KEY_KP4:
        return '4';
    case KEY_KP5:
        return '5';
    case KEY_KP6:
        return '6';
    case KEY_KP7:
        return '7';
    case KEY_KP8:
        return '8';
    case KEY_KP9:
        return '9';
    default:
        return 0;
    }
}

QString errorText(int err) {
    return QString::fromLocal8Bit(strerror(err));
}

// The event device files of the input folder, in their numeric order.
bool listEventFiles(const QString& dir, QStringList& paths, int& err) {
    const QByteArray d = QFile::encodeName(dir);
    // Asked first because entryList would return just an empty list for an unreadable folder, with
    // no errno to report.
    if (access(d.constData(), R_OK | X_OK) != 0) {
        err = errno;
        return false;
    }
    // QDir::System lets device nodes and FIFOs through, which QDir::Files alone leaves out.
    QStringList names = QDir(dir).entryList({QStringLiteral("event*")}, QDir::System | QDir::Files);
    // mid(5) drops "event", so event2 sorts before event10.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.mid(5).toInt() != b.mid(5).toInt() ? a.mid(5).toInt() < b.mid(5).toInt() : a < b;
    });
    for (const QString& n : names)
        paths.append(dir + '/' + n);
    return true;
}

// Owns the descriptors and grabs of one reader. Unwanted devices stay listed without a descriptor,
// so that they are not opened again at every scan.
class EvdevKeyboard : public KeyboardInput {
public:
    explicit EvdevKeyboard(KeyboardSink& sink) : FSink(sink) {
        Scan(); // the reader is held before the first window can see a key
    }
    ~EvdevKeyboard() override {
        for (Device& d : FDevices)
            Close(d);
    }

    void Wait(int timeoutMs) override {
        if (FSinceScan.elapsed() >= RescanMs)
            Scan();
        // With no device open the list is empty and poll simply sleeps for timeoutMs, which keeps
        // the calling loop from spinning.
        std::vector<pollfd> fds;
        for (const Device& d : FDevices)
            if (d.Fd >= 0)
                fds.push_back({d.Fd, POLLIN, 0});
        if (poll(fds.data(), fds.size(), timeoutMs) <= 0)
            return;
        for (const pollfd& p : fds) {
            if (!p.revents)
                continue;
            // Entries without a descriptor are not polled, so positions in the two lists differ
            // and the device is looked up by descriptor.
            for (Device& d : FDevices)
                if (d.Fd == p.fd)
                    ReadDevice(d, p.revents);
        }
        // Devices that went away are forgotten; a later scan may find them again.
        FDevices.erase(std::remove_if(FDevices.begin(), FDevices.end(),
                                      [](const Device& d) { return d.Fd < 0 && !d.Seen; }),
                       FDevices.end());
    }

private:
    struct Device {
        QString Path;
        int Fd = -1;       // open only for the wanted device
        bool Seen = false; // a keyboard or other device that is not read
        bool Grabbed = false;
        quintptr Handle = 0;
        // Bytes of a record that is not complete yet, kept for the next read.
        QByteArray Partial;
    };

    void Close(Device& d) {
        if (d.Fd < 0)
            return;
        // The grab is undone while the descriptor is still open.
        if (d.Grabbed)
            g_layer->Grab(d.Fd, d.Path, false);
        ::close(d.Fd);
        // Makes a second Close do nothing.
        d.Fd = -1;
        d.Grabbed = false;
    }

    void Scan() {
        // Restarted before anything can fail, so a failed scan also waits RescanMs for its next
        // try.
        FSinceScan.start();
        QStringList paths;
        int err = 0;
        const QString dir = g_layer->InputDir();
        // Devices already open stay in use when the folder cannot be listed.
        if (!listEventFiles(dir, paths, err)) {
            ReportOnce(QStringLiteral("Card reader: no access to %1 (%2); only password login is possible")
                           .arg(dir, errorText(err)));
            return;
        }
        // Forget what was unplugged.
        FDevices.erase(std::remove_if(FDevices.begin(), FDevices.end(),
                                      [&](Device& d) {
                                          // Once its path has vanished, a device that later
                                          // appears there is queried afresh.
                                          if (paths.contains(d.Path))
                                              return false;
                                          Close(d);
                                          return true;
                                      }),
                       FDevices.end());
        int opened = 0;
        QString failedPath;
        int failedErr = 0;
        for (const QString& path : paths) {
            if (std::any_of(FDevices.begin(), FDevices.end(),
                            [&](const Device& d) { return d.Path == path; }))
                continue;
            // O_NONBLOCK is what lets ReadDevice read until EAGAIN; a blocking read would hang
            // there once the queue is empty.
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) {
                // Tried again at the next scan: udev may grant access a moment after the device appears.
                if (failedPath.isEmpty()) {
                    failedPath = path;
                    // Saved at once, since later calls in this loop can overwrite errno.
                    failedErr = errno;
                }
                continue;
            }
            // Counts unwanted devices too: opening one already shows that there is access.
            ++opened;
            Device d;
            d.Path = path;
            EvdevDeviceInfo info;
            if (!g_layer->Query(fd, path, info) || !info.IsKeyboard) {
                ::close(fd);
                d.Seen = true;
                FDevices.push_back(d);
                continue;
            }
            const QString name = HidDeviceName(info.Bus, info.Vendor, info.Product, info.Name);
            if (!FSink.DeviceMatches(name)) {
                // Never held: ordinary typing keeps reaching the windows.
                ::close(fd);
                d.Seen = true;
                FDevices.push_back(d);
                continue;
            }
            d.Fd = fd;
            d.Handle = ++FNextHandle;
            // A refused grab does not drop the device; it is kept and read all the same.
            d.Grabbed = g_layer->Grab(fd, path, true);
            if (!d.Grabbed)
                FSink.InputError(
                    QStringLiteral("Card reader: cannot take %1 for itself (%2); its keys also reach "
                                   "the windows")
                        .arg(path, errorText(errno)));
            FDevices.push_back(d);
        }
        if (opened > 0) {
            std::lock_guard<std::mutex> g(g_accessLock);
            // Lets the same text be reported again, but by another reader, as FReported is not
            // reset.
            g_accessReported.clear();
        }
        // Refused files matter only if this scan opened nothing and no wanted device is held from
        // before.
        if (opened == 0 && !failedPath.isEmpty() &&
            std::none_of(FDevices.begin(), FDevices.end(), [](const Device& d) { return d.Fd >= 0; }))
            ReportOnce(QStringLiteral("Card reader: no access to %1 (%2); only password login is possible")
                           .arg(failedPath, errorText(failedErr)));
    }

    // Empties the device's queue. Records may be split between reads, so bytes pass through
    // Partial and only whole records are taken out.
    void ReadDevice(Device& d, short revents) {
        char buf[64 * sizeof(input_event)];
        for (;;) {
            const ssize_t n = ::read(d.Fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN)
                return;
            if (n <= 0) {
                // Unplugged (ENODEV), or the writer of a stand-in FIFO hung up.
                if (n < 0 || (revents & (POLLHUP | POLLERR)))
                    Close(d);
                return;
            }
            d.Partial.append(buf, n);
            qsizetype used = 0;
            // With 24-byte records and 60 bytes waiting, two records use 48 and the other 12 stay
            // until the next read completes them.
            while (d.Partial.size() - used >= qsizetype(sizeof(input_event))) {
                input_event ev;
                // Copied out because a record inside the byte buffer need not be aligned for
                // input_event.
                memcpy(&ev, d.Partial.constData() + used, sizeof ev);
                used += sizeof ev;
                if (ev.type != EV_KEY)
                    continue;
                // value 0 is the release, 1 the press, 2 an auto-repeat (a further key-down)
                const bool up = ev.value == 0;
                // The character goes with the release only; presses and auto-repeats carry 0, so a
                // key held down still yields its character once.
                FSink.KeyRecord(d.Handle, up, up ? keyChar(ev.code) : char16_t(0));
            }
            d.Partial.remove(0, used);
        }
    }

    // Two filters apply: FReported limits this reader to one report, and the shared text silences
    // other readers with the same message.
    void ReportOnce(const QString& text) {
        if (FReported)
            return;
        FReported = true;
        {
            std::lock_guard<std::mutex> g(g_accessLock);
            if (g_accessReported == text)
                return;
            g_accessReported = text;
        }
        // Called after the lock is released, so a slow sink does not hold up other readers.
        FSink.InputError(text);
    }

    // Not owned; it must stay valid for as long as Wait is called.
    KeyboardSink& FSink;
    std::vector<Device> FDevices;
    QElapsedTimer FSinceScan;
    // Raised before use, so handles start at 1 and a replugged reader gets a new one.
    quintptr FNextHandle = 0;
    bool FReported = false;
};

} // namespace

void SetEvdevLayer(EvdevLayer* layer) {
    g_layer = layer ? layer : &g_realLayer;
}

QString HidDeviceName(quint16 bus, quint16 vendor, quint16 product, const QString& name) {
    // Vendor 0x12, product 0xAB, bus 3 and name "Reader" give
    // \\?\HID#VID_0012&PID_00AB&BUS_0003#Reader.
    return QString::asprintf("\\\\?\\HID#VID_%04X&PID_%04X&BUS_%04X#", vendor, product, bus) + name;
}

// The constructor scans at once, so the sink must be ready for DeviceMatches and InputError before
// this returns.
std::unique_ptr<KeyboardInput> OpenKeyboardInput(KeyboardSink& sink) {
    return std::make_unique<EvdevKeyboard>(sink);
}

} // namespace Platform
