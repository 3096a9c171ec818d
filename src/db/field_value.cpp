#include "db/field_value.h"

#include "db/db_errors.h"

#include <QDateTime>

#include <algorithm>
#include <charconv>
#include <cmath>

// -------------------------------------------------------------- conversions

double FieldTextToFloat(QByteArrayView text, const QString& fieldName) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok)
        throw EDatabaseError(QStringLiteral("\"%1\" is not a valid floating point value of field \"%2\"")
                                 .arg(QString::fromUtf8(text), fieldName));
    return v;
}

qint64 FieldTextToLargeInt(QByteArrayView text, const QString& fieldName) {
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw EDatabaseError(QStringLiteral("\"%1\" is not a valid integer value of field \"%2\"")
                                 .arg(QString::fromUtf8(text), fieldName));
    return v;
}

qint64 DaysSinceEpoch(int year, int month, int day) {
    // Days from civil (proleptic Gregorian), shifted so 1899-12-30 is day 0.
    const qint64 y = qint64(year) - (month <= 2 ? 1 : 0);
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const qint64 unixDays = era * 146097 + doe - 719468;
    return unixDays + 25569; // 1970-01-01 is day 25569 of the family's epoch
}

// -------------------------------------------------------------------- TField

QString TField::AsString() const {
    return IsNull() ? QString() : QString::fromUtf8(**FValue);
}

QByteArray TField::AsBytes() const {
    return IsNull() ? QByteArray() : **FValue;
}

qint64 TField::AsLargeInt() const {
    return IsNull() ? 0 : FieldTextToLargeInt(**FValue, FName);
}

qint32 TField::AsInteger() const {
    return qint32(AsLargeInt());
}

double TField::AsFloat() const {
    return IsNull() ? 0 : FieldTextToFloat(**FValue, FName);
}

TDateTime TField::AsDateTime() const {
    if (IsNull())
        return 0;
    const QString s = QString::fromLatin1(**FValue).trimmed();
    if (s.startsWith(QLatin1String("0000-00-00")))
        return 0;
    // The date and the time of day apart, never as a local QDateTime, which
    // is invalid at a time that daylight saving skipped: the time is read as
    // it is stored.
    const QDate date = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
    QTime time(0, 0);
    bool ok = date.isValid() && (s.size() == 10 || (s.size() >= 19 && s[10] == QLatin1Char(' ')));
    if (ok && s.size() > 10) {
        time = QTime::fromString(s.mid(11, 8), QStringLiteral("HH:mm:ss"));
        // Only a dot and up to six digits count as a fraction: any other
        // tail is no date-time. Milliseconds are kept, the rest cut off.
        const QString fraction = s.mid(19);
        ok = time.isValid() &&
             (fraction.isEmpty() ||
              (fraction.size() >= 2 && fraction.size() <= 7 && fraction[0] == QLatin1Char('.') &&
               std::all_of(fraction.begin() + 1, fraction.end(),
                           [](QChar c) { return c >= '0' && c <= '9'; })));
        if (ok && !fraction.isEmpty())
            time = time.addMSecs(fraction.mid(1, 3).leftJustified(3, QLatin1Char('0')).toInt());
    }
    if (!ok)
        throw EDatabaseError(
            QStringLiteral("\"%1\" is not a valid date-time value of field \"%2\"").arg(s, FName));
    return double(DaysSinceEpoch(date.year(), date.month(), date.day())) +
           double(time.msecsSinceStartOfDay()) / 86400000.0;
}

// ------------------------------------------------------- the server's texts

namespace {

// Below this count of decimals a column's fraction digits are fixed.
constexpr int NotFixedDecimals = 31;

// Lays out significant digits (no trailing zeros) with the decimal point
// after decpt of them, as the server does: in full while the point is no
// more than 15 places right or 14 places left of the first digit, in
// d.ddde±x beyond.
QByteArray layoutDigits(bool negative, const QByteArray& digits, int decpt) {
    QByteArray out;
    if (negative)
        out += '-';
    const int len = int(digits.size());
    if (decpt < -14 || decpt > 15) {
        out += digits[0];
        if (len > 1)
            out += '.' + digits.mid(1);
        out += 'e' + QByteArray::number(decpt - 1);
    } else if (decpt <= 0) {
        out += "0." + QByteArray(-decpt, '0') + digits;
    } else if (decpt < len) {
        out += digits.left(decpt) + '.' + digits.mid(decpt);
    } else {
        out += digits + QByteArray(decpt - len, '0');
    }
    return out;
}

// The value's significant digits (all it takes to read back the same
// double, or the given count), laid out as the server lays them out.
QByteArray gcvt(double value, int significant) {
    if (value == 0)
        return "0";
    char buf[64];
    const auto res =
        significant > 0
            ? std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, significant - 1)
            : std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const QByteArray text(buf, res.ptr - buf);
    const qsizetype e = text.indexOf('e');
    const bool negative = text.startsWith('-');
    QByteArray digits = text.mid(negative ? 1 : 0, e - (negative ? 1 : 0));
    digits.replace(".", "");
    while (digits.size() > 1 && digits.endsWith('0'))
        digits.chop(1);
    const int exponent = text.mid(e + 1).toInt();
    return layoutDigits(negative, digits, exponent + 1);
}

// Correctly rounded, and in no locale's notation.
QByteArray fixed(double value, int decimals) {
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (res.ec != std::errc())
        return QByteArray::number(value, 'f', decimals);
    return QByteArray(buf, res.ptr - buf);
}

QByteArray fraction(unsigned long microsecond, int decimals) {
    decimals = std::min(decimals, 6);
    if (decimals <= 0)
        return QByteArray();
    return '.' + QByteArray::number(qulonglong(microsecond % 1000000)).rightJustified(6, '0').left(decimals);
}

QByteArray twoDigits(unsigned v) {
    return QByteArray::number(v).rightJustified(2, '0');
}

} // namespace

QByteArray ServerIntegerText(qint64 value, bool isUnsigned, int zeroFillWidth) {
    QByteArray text = isUnsigned ? QByteArray::number(quint64(value)) : QByteArray::number(value);
    return zeroFillWidth > 0 ? text.rightJustified(zeroFillWidth, '0') : text;
}

QByteArray ServerDoubleText(double value, int decimals) {
    if (decimals < NotFixedDecimals)
        return fixed(value, decimals);
    return gcvt(value, 0);
}

QByteArray ServerFloatText(float value, int decimals) {
    if (decimals < NotFixedDecimals)
        return fixed(value, decimals);
    return gcvt(value, 6);
}

QByteArray ServerDateText(unsigned year, unsigned month, unsigned day) {
    return QByteArray::number(year).rightJustified(4, '0') + '-' + twoDigits(month) + '-' + twoDigits(day);
}

QByteArray ServerDateTimeText(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                              unsigned second, unsigned long microsecond, int decimals) {
    return ServerDateText(year, month, day) + ' ' + twoDigits(hour) + ':' + twoDigits(minute) + ':' +
           twoDigits(second) + fraction(microsecond, decimals);
}

QByteArray ServerTimeText(bool negative, unsigned hours, unsigned minute, unsigned second,
                          unsigned long microsecond, int decimals) {
    return (negative ? "-" : "") + twoDigits(hours) + ':' + twoDigits(minute) + ':' + twoDigits(second) +
           fraction(microsecond, decimals);
}
