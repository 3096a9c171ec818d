#pragma once

#include <QList>
#include <QString>

#include <optional>

// The description of an operation log row that a program reads back: fields
// "key=value" separated by single spaces, in the order written. A key is
// ASCII letters, digits and "_". A value stands bare when it is not empty
// and holds no space, quote, backslash, "=" or control character; otherwise
// it is written in double quotes, with \" \\ \n \r \t for a quote, a
// backslash, a line feed, a carriage return and a tab. A reader skips keys
// it does not know. docs/op-log-format.md describes it for people.
struct TOpDescField {
    QString Key;
    QString Value;
    bool operator==(const TOpDescField&) const = default;
};
using TOpDescFields = QList<TOpDescField>;

// op_desc holds at most this many characters (not bytes).
constexpr int OpDescMaxChars = 255;

struct TOpDescText {
    QString Text;
    bool Cut = false; // the field named to cut was shortened to fit
};

// The text of the fields. Characters outside the Basic Multilingual Plane,
// which the connection cannot carry, become U+FFFD. When the text is longer
// than maxChars, the value of the field named cutKey loses characters from
// its end until it fits; without such a field, or when even an empty one
// does not fit, std::length_error.
TOpDescText FormatOpDesc(const TOpDescFields& fields, const QString& cutKey = QString(),
                         int maxChars = OpDescMaxChars);
// The fields of a text written as above; nothing for anything else (a row of
// another writer, a description written by hand).
std::optional<TOpDescFields> ParseOpDesc(const QString& text);
// The value of the first field with the key; empty when there is none.
QString OpDescValue(const TOpDescFields& fields, const QString& key);
bool OpDescHas(const TOpDescFields& fields, const QString& key);
// The text with each character outside the Basic Multilingual Plane as U+FFFD.
QString BmpOnly(const QString& text);
