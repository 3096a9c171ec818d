#pragma once

#include <QIODevice>
#include <QString>

// A device that takes the first acceptBytes bytes written to it and then
// fails every write, as a full disk or a lost share does halfway through a
// file: the write that crosses the limit is cut short, every later one
// answers -1, and errorString() is Reason. What it took goes on to target
// when there is one (a file, so that a partial file really exists).
class FailDevice : public QIODevice {
public:
    static const QString Reason;

    explicit FailDevice(qint64 acceptBytes, QIODevice* target = nullptr);
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    qint64 FLeft;
    QIODevice* FTarget;
};
