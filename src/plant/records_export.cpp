#include "plant/records_export.h"

#include "base/date_time.h"
#include "base/exception.h"
#include "base/format.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

constexpr qint64 ProgressStep = 4096;
// The most one value can take: a double's 309 integer digits, its sign and
// the decimal.
constexpr qsizetype MaxValueChars = 320;
// "yyyy-mm-dd hh:nn:ss"
constexpr qsizetype TimeChars = 19;

// The lines are made in one buffer, reused, and written a megabyte at a
// time: a year's file is over a hundred megabytes, which made whole in
// memory first would cost as much memory again and, fresh memory being slow
// to touch, about three times as long.
class TOutBuffer {
public:
    static constexpr qsizetype Bytes = qsizetype(1) << 20;

    explicit TOutBuffer(QIODevice* device) : FDevice(device) { FData.resize(Bytes); }
    // Room for n more characters, where the next ones go.
    char* Room(qsizetype n) {
        if (FUsed + n > FData.size()) {
            Flush();
            if (n > FData.size())
                FData.resize(n);
        }
        return FData.data() + FUsed;
    }
    void Advance(char* end) { FUsed = end - FData.data(); }
    void Append(const QByteArray& text) {
        char* p = Room(text.size());
        std::memcpy(p, text.constData(), size_t(text.size()));
        Advance(p + text.size());
    }
    void Flush() {
        if (FUsed > 0 && FDevice->write(FData.constData(), FUsed) != FUsed)
            throw EInOutError(FDevice->errorString());
        FUsed = 0;
    }

private:
    QIODevice* FDevice;
    QByteArray FData;
    qsizetype FUsed = 0;
};

// "yyyy-mm-dd hh:nn:ss" of a time, as FormatDateTime writes it (rounded to
// the millisecond, then cut to the second). The date comes from
// FormatDateTime once per day; the time of day is plain arithmetic, since a
// year of readings would otherwise spend most of the export on it.
class TTimeText {
public:
    char* Write(char* p, TDateTime value) {
        const qint64 totalMs = std::llround(value * double(MsPerDay));
        qint64 day = totalMs / MsPerDay;
        qint64 ms = totalMs % MsPerDay;
        if (ms < 0) {
            ms += MsPerDay;
            --day;
        }
        if (day != FDay || FDate.isEmpty()) {
            FDay = day;
            FDate = FormatDateTime(QStringLiteral("yyyy-mm-dd "), double(day)).toLatin1();
        }
        std::memcpy(p, FDate.constData(), size_t(FDate.size()));
        p += FDate.size();
        const int s = int(ms / 1000);
        const char text[8] = {char('0' + s / 36000),   char('0' + s / 3600 % 10), ':',
                              char('0' + s / 600 % 6), char('0' + s / 60 % 10),   ':',
                              char('0' + s % 60 / 10), char('0' + s % 10)};
        std::memcpy(p, text, sizeof text);
        return p + sizeof text;
    }

private:
    static constexpr qint64 MsPerDay = 86400000;
    qint64 FDay = 0;
    QByteArray FDate;
};

// A value rounded to tenths, as "[-]d.d".
char* writeTenths(char* p, bool negative, qint64 tenths) {
    if (negative)
        *p++ = '-';
    p = std::to_chars(p, p + MaxValueChars, tenths / 10).ptr;
    *p++ = '.';
    *p++ = char('0' + tenths % 10);
    return p;
}

// One decimal, the text the chart shows for the value: QString::number's
// 'f' with one decimal, character for character. It rounds the exact
// binary value, a tie away from zero; it drops the sign of a negative zero
// and keeps it on a negative value that rounds to zero. Nothing for NaN.
char* writeValue(char* p, double v) {
    if (std::isnan(v))
        return p;
    const double a = std::abs(v);
    if (a < 1e14) {
        // Ten times the value is off by at most half a unit of its last
        // place: unless its fraction lies about that close to one half, it
        // tells the tenths.
        const double t = a * 10;
        const double whole = std::floor(t);
        const double half = t - whole - 0.5;
        if (std::abs(half) > t * 0x1p-50)
            return writeTenths(p, v < 0, qint64(whole) + (half > 0 ? 1 : 0));
    }
    // A tie is exactly x.25 or x.75: four times it an odd whole number, which
    // only a value below 2^51 can give. std::to_chars would round it to even.
    if (a < 0x1p51) {
        const double quarters = a * 4;
        if (quarters == std::trunc(quarters) && (qint64(quarters) & 1) != 0)
            return writeTenths(p, v < 0, (5 * qint64(quarters) + 1) / 2);
    }
    // The exact digits. Zero never comes here (it takes the first way), so
    // the sign std::to_chars writes is Qt's.
    return std::to_chars(p, p + MaxValueChars, v, std::chars_format::fixed, 1).ptr;
}

} // namespace

// One CSV field by the usual rules: quoted, with quotes doubled, when it
// holds a quote, a comma or a line break; otherwise as it is.
QByteArray CsvField(const QByteArray& text) {
    if (!text.contains('"') && !text.contains(',') && !text.contains('\n') && !text.contains('\r'))
        return text;
    QByteArray out;
    out.reserve(text.size() + 2);
    out += '"';
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

// A text field as CSV: a leading apostrophe when a spreadsheet would take
// the text for a formula (it begins with =, +, -, @, a tab or a carriage
// return), then quoted as CsvField does. Numbers never come through here.
QByteArray CsvTextField(const QByteArray& text) {
    if (!text.isEmpty() && QByteArrayView("=+-@\t\r").contains(text.front()))
        return CsvField('\'' + text);
    return CsvField(text);
}

bool ExportRecordsCsv(const TMachineEnvRecords& records, QIODevice* device,
                      const std::function<bool(qint64 done, qint64 total)>& progress) {
    TOutBuffer buf(device);
    // The byte-order mark tells spreadsheet programs the text is UTF-8.
    buf.Append(QByteArrayLiteral("\xEF\xBB\xBF"));
    buf.Append(QStringLiteral("机台号,时间,温度(℃),相对湿度(%),绝对湿度(g/m³)\r\n").toUtf8());
    const qint64 total = records.Count();
    qint64 done = 0;
    TTimeText time;
    for (const TMachineNumRange& m : records.Machines) {
        const QByteArray machine = CsvTextField(m.MachineNum.toUtf8()) + ',';
        const qsizetype lineMax = machine.size() + TimeChars + 3 * MaxValueChars + 5;
        for (qint32 i = m.FirstIndex; i <= m.LastIndex; ++i) {
            const TMachineEnvRec& r = records.Recs[size_t(i)];
            char* p = buf.Room(lineMax);
            std::memcpy(p, machine.constData(), size_t(machine.size()));
            p = time.Write(p + machine.size(), r.RecTime);
            *p++ = ',';
            p = writeValue(p, r.Temperature);
            *p++ = ',';
            p = writeValue(p, r.RH);
            *p++ = ',';
            p = writeValue(p, r.AbsH);
            *p++ = '\r';
            *p++ = '\n';
            buf.Advance(p);
            if (++done % ProgressStep == 0 && progress && !progress(done, total))
                return false;
        }
    }
    if (progress && !progress(done, total))
        return false;
    buf.Flush();
    return true;
}
