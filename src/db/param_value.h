#pragma once

#include "base/date_time.h"

#include <QByteArray>
#include <QString>

// A named statement parameter. Its value travels to the server bound to a
// placeholder of the prepared statement, never inside the statement's text,
// so no value can change what the statement does.
class TParam {
public:
    enum class Kind { Null, Text, Integer, LargeInt, Float, Currency, DateTime, Binary };

    explicit TParam(QString name = QString()) : FName(std::move(name)) {}
    const QString& Name() const { return FName; }
    Kind ValueKind() const { return FKind; }
    bool IsNull() const { return FKind == Kind::Null; }

    void SetAsString(const QString& v);
    void SetAsInteger(qint32 v);
    void SetAsLargeInt(qint64 v);
    void SetAsFloat(double v); // NaN is sent as NULL
    // Fixed point with four decimals, as a currency value.
    void SetAsCurrency(double v);
    void SetAsDateTime(TDateTime v);
    // Binary data given as hexadecimal text, for a parameter written x:name;
    // the server receives the bytes.
    void SetAsBinaryHex(const QString& hex);
    void Clear();

    const QString& TextValue() const { return FText; }
    // Integer and LargeInt; a currency in ten-thousandths.
    qint64 IntValue() const { return FInt; }
    // Float; DateTime as its TDateTime.
    double FloatValue() const { return FFloat; }
    const QByteArray& BinaryValue() const { return FBytes; }
    // A currency as its exact decimal text, four decimals.
    QByteArray DecimalText() const;

private:
    QString FName;
    Kind FKind = Kind::Null;
    QString FText;
    QByteArray FBytes;
    qint64 FInt = 0;
    double FFloat = 0;
};
