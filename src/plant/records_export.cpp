#include "plant/records_export.h"

#include "base/date_time.h"
#include "base/exception.h"
#include "base/format.h"

#include <QDir>
#include <QSaveFile>

#include <cmath>

namespace {

constexpr qint64 ProgressStep = 4096;
constexpr qsizetype FlushBytes = qsizetype(1) << 20;

[[noreturn]] void raiseWriteError(const QString& fileName, const QString& reason) {
    throw Exception(Fmt(QStringLiteral("无法写入文件“%s”：%s"), QDir::toNativeSeparators(fileName), reason));
}

// "yyyy-mm-dd hh:nn:ss" of a time, as FormatDateTime writes it (rounded to
// the millisecond, then cut to the second). The date comes from
// FormatDateTime once per day; the time of day is plain arithmetic, since a
// year of readings would otherwise spend most of the export on it.
class TTimeText {
public:
    void Append(QByteArray& line, TDateTime value) {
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
        const int s = int(ms / 1000);
        const char text[8] = {char('0' + s / 36000),   char('0' + s / 3600 % 10), ':',
                              char('0' + s / 600 % 6), char('0' + s / 60 % 10),   ':',
                              char('0' + s % 60 / 10), char('0' + s % 10)};
        line += FDate;
        line.append(text, sizeof text);
    }

private:
    static constexpr qint64 MsPerDay = 86400000;
    qint64 FDay = 0;
    QByteArray FDate;
};

// One decimal, the text the chart shows for the value; nothing for NaN.
void appendValue(QByteArray& line, double v) {
    if (!std::isnan(v))
        line += QByteArray::number(v, 'f', 1);
}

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

} // namespace

bool ExportRecordsCsv(const TMachineEnvRecords& records, const QString& fileName,
                      const std::function<bool(qint64 done, qint64 total)>& progress) {
    // Written beside the target and put in its place only when complete: a
    // cancel or a failure leaves no half file, and an older file untouched.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        raiseWriteError(fileName, file.errorString());
    QByteArray buf;
    buf.reserve(FlushBytes + 4096);
    const auto flush = [&] {
        if (file.write(buf) != buf.size())
            raiseWriteError(fileName, file.errorString());
        buf.clear();
    };
    // The byte-order mark tells spreadsheet programs the text is UTF-8.
    buf += "\xEF\xBB\xBF";
    buf += QStringLiteral("机台号,时间,温度(℃),相对湿度(%),绝对湿度(g/m³)\r\n").toUtf8();
    const qint64 total = records.Count();
    qint64 done = 0;
    TTimeText time;
    for (const TMachineNumRange& m : records.Machines) {
        const QByteArray machine = CsvTextField(m.MachineNum.toUtf8()) + ',';
        for (qint32 i = m.FirstIndex; i <= m.LastIndex; ++i) {
            const TMachineEnvRec& r = records.Recs[size_t(i)];
            buf += machine;
            time.Append(buf, r.RecTime);
            buf += ',';
            appendValue(buf, r.Temperature);
            buf += ',';
            appendValue(buf, r.RH);
            buf += ',';
            appendValue(buf, r.AbsH);
            buf += "\r\n";
            if (buf.size() >= FlushBytes)
                flush();
            if (++done % ProgressStep == 0 && progress && !progress(done, total)) {
                file.cancelWriting();
                return false;
            }
        }
    }
    flush();
    if (progress && !progress(done, total)) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        raiseWriteError(fileName, file.errorString());
    return true;
}
