/*
 * Each setter stores the value in one of four fields and records its kind, which tells the
 * statement binding which field to read. Fields of earlier kinds keep stale values, so check the
 * kind before reading.
 */
#include "db/param_value.h"

#include "db/db_errors.h"

#include <cmath>

void TParam::SetAsString(const QString& v) {
    FKind = Kind::Text;
    FText = v;
}
void TParam::SetAsInteger(qint32 v) {
    FKind = Kind::Integer;
    FInt = v;
}
void TParam::SetAsLargeInt(qint64 v) {
    FKind = Kind::LargeInt;
    FInt = v;
}
void TParam::SetAsFloat(double v) {
    // Infinities become NULL too, not just NaN.
    FKind = std::isfinite(v) ? Kind::Float : Kind::Null;
    FFloat = v;
}
void TParam::SetAsCurrency(double v) {
    // Four decimals in 64 bits: a larger value would overflow the rounding.
    constexpr double Limit = 922337203685477.0;
    // Checked before anything is assigned, so a refused value leaves the parameter as it was.
    if (!std::isfinite(v) || std::fabs(v) > Limit)
        throw EDatabaseError(QStringLiteral("Invalid currency value for parameter \"%1\"").arg(FName));
    FKind = Kind::Currency;
    FInt = std::llround(v * 10000.0);
}
void TParam::SetAsDateTime(TDateTime v) {
    FKind = Kind::DateTime;
    FFloat = v;
}
void TParam::SetAsBinaryHex(const QString& hex) {
    // QByteArray::fromHex skips what is no digit; such text is refused
    // instead of being half read.
    for (QChar c : hex)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')))
            throw EDatabaseError(QStringLiteral("Parameter \"%1\" is not hexadecimal text").arg(FName));
    if (hex.size() % 2 != 0)
        throw EDatabaseError(
            QStringLiteral("Parameter \"%1\" has an odd number of hexadecimal digits").arg(FName));
    // Empty text passes both checks and gives empty binary data, not NULL.
    FKind = Kind::Binary;
    FBytes = QByteArray::fromHex(hex.toLatin1());
}
void TParam::Clear() {
    FKind = Kind::Null;
}

QByteArray TParam::DecimalText() const {
    // Negating as unsigned keeps even the lowest 64-bit value defined. The sign is written
    // separately: -5 gives "-0.0005", though its whole part is 0.
    const quint64 a = FInt < 0 ? 0 - quint64(FInt) : quint64(FInt);
    return (FInt < 0 ? "-" : "") + QByteArray::number(a / 10000) + '.' +
           QByteArray::number(a % 10000).rightJustified(4, '0');
}
