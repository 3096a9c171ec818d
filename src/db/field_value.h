#pragma once

#include "base/date_time.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// A column's text as a number, as every result reader converts it; text
// that is no number raises naming the field.
double FieldTextToFloat(QByteArrayView text, const QString& fieldName);
qint64 FieldTextToLargeInt(QByteArrayView text, const QString& fieldName);

// Days since 1899-12-30 of a calendar date, without a QDate per call.
qint64 DaysSinceEpoch(int year, int month, int day);

// One column of the current row of a stored result: the cell as the text
// the server writes for it (see the Server…Text functions below).
class TField {
public:
    TField(QString name, int type, const std::optional<QByteArray>* value)
        : FName(std::move(name)), FType(type), FValue(value) {}
    const QString& FieldName() const { return FName; }
    bool IsNull() const { return !FValue || !FValue->has_value(); }
    QString AsString() const;
    qint32 AsInteger() const;
    qint64 AsLargeInt() const;
    // NULL reads as 0, as the database layer does; callers that need NaN test IsNull.
    double AsFloat() const;
    TDateTime AsDateTime() const;
    QByteArray AsBytes() const;

private:
    QString FName;
    int FType;
    const std::optional<QByteArray>* FValue;
};

// The text the server writes for a value that the prepared statements'
// binary rows carry as a number or a time, so a stored result reads the same
// whichever way its rows came. decimals is the column's count of fraction
// digits as the server reports it; 31 and above means none fixed.

// An integer; a ZEROFILL column pads it with zeros to its display width.
QByteArray ServerIntegerText(qint64 value, bool isUnsigned, int zeroFillWidth = 0);
// DOUBLE: with fixed decimals exactly that many; otherwise the shortest
// digits that read back as the same double, written out in full from 1e-15
// up to below 1e15 and as d.ddde±x beyond.
QByteArray ServerDoubleText(double value, int decimals);
// FLOAT: the same, with six significant digits.
QByteArray ServerFloatText(float value, int decimals);
// DATE, DATETIME and TIMESTAMP (yyyy-mm-dd[ hh:mm:ss[.f…]]), and TIME
// ([-]hh:mm:ss[.f…], hours beyond 24 as they are).
QByteArray ServerDateText(unsigned year, unsigned month, unsigned day);
QByteArray ServerDateTimeText(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                              unsigned second, unsigned long microsecond, int decimals);
QByteArray ServerTimeText(bool negative, unsigned hours, unsigned minute, unsigned second,
                          unsigned long microsecond, int decimals);
