#pragma once

#include "platform/keyboard_input.h"

#include <QMap>
#include <QStringList>
#include <QTemporaryDir>

#include <mutex>

// A stand-in for /dev/input: a folder of FIFOs that carry input_event
// records, with the ids and names that ioctl would give kept here. Installed
// as the evdev layer while it exists.
class FakeEvdevTree : public Platform::EvdevLayer {
public:
    FakeEvdevTree();
    ~FakeEvdevTree() override;

    static Platform::EvdevDeviceInfo Device(quint16 vendor, quint16 product, const QString& name,
                                            bool keyboard = true, quint16 bus = 0x0003);
    // A FIFO named file (e.g. "event2"), held open for writing by the tree.
    void Add(const QString& file, const Platform::EvdevDeviceInfo& info);
    void Remove(const QString& file);
    // One EV_KEY record (value 0 release, 1 press, 2 repeat) followed by a SYN_REPORT.
    void Key(const QString& file, quint16 code, qint32 value);
    // Press and release of each character: digits, letters and '\r' (Enter).
    void Type(const QString& file, const QString& text);
    // "grab event2" / "release event2", in order.
    QStringList Grabs() const;
    QStringList Held() const;

    QString InputDir() const override { return FDir.path(); }
    bool Query(int fd, const QString& path, Platform::EvdevDeviceInfo& info) override;
    bool Grab(int fd, const QString& path, bool grab) override;

private:
    QTemporaryDir FDir;
    QMap<QString, Platform::EvdevDeviceInfo> FInfo;
    QMap<QString, int> FWriters;
    mutable std::mutex FLock; // the reader's thread asks too
    QStringList FGrabs;
    QStringList FHeld;
};
