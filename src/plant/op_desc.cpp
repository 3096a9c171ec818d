/*
 * Turns key=value fields into one line of text and back. Writing cleans the values, joins the
 * fields and, when the result is too long, shortens one value and joins again, so the quoting is
 * worked out afresh. Reading is one pass from left to right that gives either the complete list of
 * fields or nothing. Both directions share the same character tests, so what is written bare is
 * also read back whole.
 */
#include "plant/op_desc.h"

#include <stdexcept>

namespace {

// Plain ASCII ranges, because QChar's own letter test would also accept letters of other scripts.
bool keyChar(QChar c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Decides both when the writer quotes and where the reader ends a bare value, so a change here can
// alter how stored texts read back. isSpace also catches wide spaces such as U+3000.
bool bareChar(QChar c) {
    return c != ' ' && c != '"' && c != '\\' && c != '=' && c.category() != QChar::Other_Control &&
           !c.isSpace();
}

// An empty value comes out as a pair of quotes, since the reader refuses a bare value without
// characters. Control characters that have no escape here are kept as they are inside the quotes,
// and the reader takes them the same way.
QString valueText(const QString& value) {
    bool bare = !value.isEmpty();
    for (QChar c : value)
        bare = bare && bareChar(c);
    if (bare)
        return value;
    QString out = QStringLiteral("\"");
    for (QChar c : value) {
        switch (c.unicode()) {
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default:
            out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

QString join(const TOpDescFields& fields) {
    QString text;
    for (const TOpDescField& f : fields) {
        for (QChar c : f.Key)
            if (!keyChar(c))
                throw std::invalid_argument("operation log key with a character outside [A-Za-z0-9_]");
        // An empty key passes the loop above, which finds no character to refuse.
        if (f.Key.isEmpty())
            throw std::invalid_argument("empty operation log key");
        // Each field adds at least a key and "=", so empty text can only mean the first field.
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += f.Key + QLatin1Char('=') + valueText(f.Value);
    }
    return text;
}

} // namespace

QString BmpOnly(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // The bounds test comes before the look at the next unit. A pair is two QChars and becomes
        // one, so the text may get shorter.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += QChar(QChar::ReplacementCharacter);
            ++i;
        } else if (c.isSurrogate()) {
            out += QChar(QChar::ReplacementCharacter); // a half pair is no character either
        } else {
            out += c;
        }
    }
    return out;
}

TOpDescText FormatOpDesc(const TOpDescFields& fields, const QString& cutKey, int maxChars) {
    // Works on a copy cleaned before it is measured: with surrogates gone, size() counts
    // characters, and cutting from the end cannot split a pair.
    TOpDescFields clean = fields;
    for (TOpDescField& f : clean)
        f.Value = BmpOnly(f.Value);
    TOpDescText result{join(clean), false};
    if (result.Text.size() <= maxChars)
        return result;
    qsizetype cut = -1;
    // With a repeated key the last field is the one cut, whereas OpDescValue reads the first.
    for (qsizetype i = 0; i < clean.size(); ++i)
        if (clean[i].Key == cutKey)
            cut = i;
    if (cut < 0)
        throw std::length_error("operation log description too long");
    // Each removed character shortens the text by one or, escaped, two: a
    // first guess from the excess, then one character at a time.
    QString& value = clean[cut].Value;
    const qsizetype excess = result.Text.size() - maxChars;
    // For 261 characters and a limit of 255 the excess is 6, so 3 go at once; if none was escaped,
    // 258 remain and the loop takes the other 3.
    value.chop(qMin(value.size(), qMax<qsizetype>(0, excess / 2)));
    result.Text = join(clean);
    while (result.Text.size() > maxChars && !value.isEmpty()) {
        value.chop(1);
        // Joined anew each time because the quotes can change too: losing the last space drops
        // them, and an emptied value brings them back.
        result.Text = join(clean);
    }
    if (result.Text.size() > maxChars)
        throw std::length_error("operation log description too long");
    result.Cut = true;
    return result;
}

std::optional<TOpDescFields> ParseOpDesc(const QString& text) {
    TOpDescFields fields;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        // The space is consumed only after a field, so a trailing space leads to an empty key and
        // the text is refused.
        if (!fields.isEmpty()) {
            if (text[i] != ' ')
                return std::nullopt;
            ++i;
        }
        const qsizetype keyStart = i;
        while (i < n && keyChar(text[i]))
            ++i;
        if (i == keyStart || i >= n || text[i] != '=')
            return std::nullopt;
        TOpDescField f{text.mid(keyStart, i - keyStart), QString()};
        ++i;
        if (i < n && text[i] == '"') {
            ++i;
            bool closed = false;
            while (i < n) {
                const QChar c = text[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c != '\\') {
                    f.Value += c;
                    continue;
                }
                if (i >= n)
                    return std::nullopt;
                switch (text[i++].unicode()) {
                case '"':
                    f.Value += QLatin1Char('"');
                    break;
                case '\\':
                    f.Value += QLatin1Char('\\');
                    break;
                case 'n':
                    f.Value += QLatin1Char('\n');
                    break;
                case 'r':
                    f.Value += QLatin1Char('\r');
                    break;
                case 't':
                    f.Value += QLatin1Char('\t');
                    break;
                // An unknown escape rejects the whole text, so no half-read fields reach the
                // caller.
                default:
                    return std::nullopt;
                }
            }
            if (!closed)
                return std::nullopt;
        } else {
            const qsizetype valueStart = i;
            while (i < n && bareChar(text[i]))
                ++i;
            if (i == valueStart)
                return std::nullopt;
            f.Value = text.mid(valueStart, i - valueStart);
        }
        fields.append(std::move(f));
    }
    if (fields.isEmpty())
        return std::nullopt;
    return fields;
}

QString OpDescValue(const TOpDescFields& fields, const QString& key) {
    for (const TOpDescField& f : fields)
        if (f.Key == key)
            return f.Value;
    return QString();
}

bool OpDescHas(const TOpDescFields& fields, const QString& key) {
    for (const TOpDescField& f : fields)
        if (f.Key == key)
            return true;
    return false;
}
