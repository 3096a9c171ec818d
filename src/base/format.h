#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

// printf-like formatting as the program's texts are written: %s, %d, %%,
// and %.Nf / %W.Nf for doubles. A missing argument formats as empty.
QString FormatText(const QString& fmt, const QVariantList& args);

template <typename... Args> QString Fmt(const QString& fmt, const Args&... args) {
    return FormatText(fmt, QVariantList{QVariant::fromValue(args)...});
}
