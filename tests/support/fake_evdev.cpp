/*
 * Key events are written as input_event records into FIFOs, while queries and grabs are answered
 * from tables keyed by file name. The constructor installs the object as the evdev layer, and the
 * destructor takes it out before it closes the write ends. FInfo and the two grab lists are used
 * under FLock; FWriters is used without it.
 */
#include "support/fake_evdev.h"

#include <QFileInfo>

#include <cstring>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

FakeEvdevTree::FakeEvdevTree() {
    Platform::SetEvdevLayer(this);
}

FakeEvdevTree::~FakeEvdevTree() {
    Platform::SetEvdevLayer(nullptr);
    for (int fd : FWriters)
        ::close(fd);
}

Platform::EvdevDeviceInfo FakeEvdevTree::Device(quint16 vendor, quint16 product, const QString& name,
                                                bool keyboard, quint16 bus) {
    Platform::EvdevDeviceInfo i;
    i.Bus = bus;
    i.Vendor = vendor;
    i.Product = product;
    i.Name = name;
    i.IsKeyboard = keyboard;
    return i;
}

void FakeEvdevTree::Add(const QString& file, const Platform::EvdevDeviceInfo& info) {
    const QByteArray path = QFile::encodeName(FDir.filePath(file));
    {
        // The ids are stored before the FIFO appears, so whoever finds the new file can already
        // query it.
        std::lock_guard<std::mutex> g(FLock);
        FInfo[file] = info;
    }
    ::mkfifo(path.constData(), 0600);
    // Read and write: opening never blocks, and the FIFO never reports a hang-up.
    FWriters[file] = ::open(path.constData(), O_RDWR | O_CLOEXEC);
}

// The name goes first and the write end second: by the time a reader sees the hang-up, the file
// has left the folder.
void FakeEvdevTree::Remove(const QString& file) {
    ::unlink(QFile::encodeName(FDir.filePath(file)).constData());
    if (FWriters.contains(file))
        ::close(FWriters.take(file));
}

void FakeEvdevTree::Key(const QString& file, quint16 code, qint32 value) {
    input_event ev[2] = {};
    gettimeofday(&ev[0].time, nullptr);
    ev[0].type = EV_KEY;
    ev[0].code = code;
    ev[0].value = value;
    ev[1].time = ev[0].time;
    ev[1].type = EV_SYN;
    ev[1].code = SYN_REPORT;
    // Both records go out in one write, which a FIFO keeps in one piece at this size. For a file
    // that has no writer the descriptor is -1 and nothing is sent.
    [[maybe_unused]] const ssize_t n = ::write(FWriters.value(file, -1), ev, sizeof ev);
}

void FakeEvdevTree::Type(const QString& file, const QString& text) {
    // Key codes run consecutively along a keyboard row, so the position in the string is the
    // offset: 'e' becomes 'E', index 2 in qRow, hence KEY_Q + 2, which is KEY_E.
    static const char row1[] = "1234567890", qRow[] = "QWERTYUIOP", aRow[] = "ASDFGHJKL", zRow[] = "ZXCVBNM";
    for (QChar c : text) {
        const char ch = char(c.toUpper().toLatin1());
        quint16 code = 0;
        // strchr also finds the terminating zero, so without the test of ch a character that has
        // no Latin-1 form would match here.
        if (const char* p = strchr(row1, ch); p && ch)
            code = quint16(KEY_1 + (p - row1));
        else if (const char* p = strchr(qRow, ch); p && ch)
            code = quint16(KEY_Q + (p - qRow));
        else if (const char* p = strchr(aRow, ch); p && ch)
            code = quint16(KEY_A + (p - aRow));
        else if (const char* p = strchr(zRow, ch); p && ch)
            code = quint16(KEY_Z + (p - zRow));
        else if (ch == '\r')
            code = KEY_ENTER;
        Key(file, code, 1);
        Key(file, code, 0);
    }
}

QStringList FakeEvdevTree::Grabs() const {
    std::lock_guard<std::mutex> g(FLock);
    return FGrabs;
}

QStringList FakeEvdevTree::Held() const {
    std::lock_guard<std::mutex> g(FLock);
    return FHeld;
}

bool FakeEvdevTree::Query(int, const QString& path, Platform::EvdevDeviceInfo& info) {
    std::lock_guard<std::mutex> g(FLock);
    const QString file = QFileInfo(path).fileName();
    if (!FInfo.contains(file))
        return false;
    info = FInfo[file];
    return true;
}

bool FakeEvdevTree::Grab(int, const QString& path, bool grab) {
    std::lock_guard<std::mutex> g(FLock);
    const QString file = QFileInfo(path).fileName();
    FGrabs.append((grab ? QStringLiteral("grab ") : QStringLiteral("release ")) + file);
    // Duplicates are kept: a file grabbed twice stays in FHeld until it is released twice.
    if (grab)
        FHeld.append(file);
    else
        FHeld.removeOne(file);
    return true;
}
