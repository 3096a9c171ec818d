/*
 * Expands placeholders in a single left-to-right scan, copying other text as it stands. Each
 * recognised placeholder takes the next argument in order.
 */
#include "base/format.h"

QString FormatText(const QString& fmt, const QVariantList& args) {
    QString out;
    out.reserve(fmt.size() + 16);
    int argIndex = 0;
    const int n = int(fmt.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = fmt[i];
        if (c != '%' || i + 1 >= n) {
            out += c;
            continue;
        }
        if (fmt[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // Parse [width][.precision]type
        int j = i + 1;
        int width = 0;
        while (j < n && fmt[j].isDigit())
            width = width * 10 + fmt[j++].digitValue();
        int precision = -1;
        if (j < n && fmt[j] == '.') {
            precision = 0;
            ++j;
            while (j < n && fmt[j].isDigit())
                precision = precision * 10 + fmt[j++].digitValue();
        }
        // The text ended inside a placeholder, so the rest is copied as written: "50%3" stays
        // "50%3".
        if (j >= n) {
            out += fmt.mid(i);
            break;
        }
        const QChar type = fmt[j];
        const QVariant arg = argIndex < args.size() ? args[argIndex] : QVariant();
        QString piece;
        switch (type.unicode()) {
        case 's':
            piece = arg.toString();
            break;
        case 'd':
            piece = QString::number(arg.toLongLong());
            break;
        case 'f':
            piece = QString::number(arg.toDouble(), 'f', precision < 0 ? 6 : precision);
            break;
        // No argument is used up here, so the next known placeholder still gets the one that was
        // due.
        default:
            // Not a placeholder we know: keep it literally.
            out += fmt.mid(i, j - i + 1);
            i = j;
            continue;
        }
        ++argIndex;
        // Width pads on the left and never cuts: "%8.2f" with 3.14159 gives four blanks and
        // "3.14", while a longer piece is kept whole.
        out += piece.rightJustified(width, ' ');
        i = j;
    }
    return out;
}
