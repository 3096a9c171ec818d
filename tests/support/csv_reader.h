#pragma once

#include "base/format.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cmath>

// The byte order mark the CSV export starts with.
inline const QByteArray CsvBom("\xEF\xBB\xBF");

// Reads CSV as spreadsheet programs do (RFC 4180): records end with CRLF,
// a quoted field may hold commas, line breaks and doubled quotes.
inline QList<QStringList> ParseCsv(const QByteArray& data) {
    const QString text = QString::fromUtf8(data);
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"' && field.isEmpty()) {
            quoted = true;
        } else if (c == ',') {
            row.append(field);
            field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            row.append(field);
            rows.append(row);
            row.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    if (!field.isEmpty() || !row.isEmpty())
        rows.append(row + QStringList{field}); // a last record without its line end
    return rows;
}

inline QString CsvOneDecimal(double v) {
    return std::isnan(v) ? QString() : Fmt(QStringLiteral("%.1f"), v);
}
