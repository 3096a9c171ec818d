/*
 * Turns statement text with named parameters into the form the server prepares, and lists the
 * names it holds. One scanner walks the text once and calls back for each literal run and each
 * parameter. Both public functions sit on it, so they agree on what counts as a parameter.
 */
#include "db/statement_text.h"

#include <QSet>

namespace {

bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == '_';
}

// Walks a statement, handing literal runs and parameters to the callbacks;
// quoted text and comments never hold parameters. An x right before the
// colon that starts no longer name belongs to the parameter (x:name), not
// to the run before it.
template <typename OnText, typename OnParam>
void scanStatement(const QString& s, OnText onText, OnParam onParam) {
    const qsizetype n = s.size();
    qsizetype runStart = 0;
    qsizetype i = 0;
    auto flush = [&](qsizetype end) {
        if (end > runStart)
            onText(QStringView(s).mid(runStart, end - runStart));
    };
    while (i < n) {
        const QChar c = s[i];
        if (c == '\'' || c == '"' || c == '`') {
            ++i;
            while (i < n) {
                // A backslash hides the next character, so the quote in 'it\'s :x' does not end
                // the text. Names in backticks know no such escape.
                if (s[i] == '\\' && c != '`' && i + 1 < n) {
                    i += 2;
                    continue;
                }
                if (s[i] == c) {
                    if (i + 1 < n && s[i + 1] == c) { // doubled quote
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            // Steps over the closing quote. Unterminated text leaves i at n + 1, which ends the
            // loop, and flush(n) still hands out the run.
            ++i;
        } else if ((c == '-' && i + 2 < n && s[i + 1] == '-' && s[i + 2].isSpace()) || c == '#') {
            while (i < n && s[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            const qsizetype end = s.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == ':' && i + 1 < n && s[i + 1] == ':') {
            i += 2;
        } else if (c == ':' && i + 1 < n && isNameChar(s[i + 1])) {
            // In "= x:id" the x stands alone, so the run ends before it and id is binary. In
            // "max:id" the x ends a longer name and stays in the text.
            const bool binary = i > runStart && (s[i - 1] == 'x' || s[i - 1] == 'X') &&
                                (i - 1 == runStart || !isNameChar(s[i - 2]));
            flush(binary ? i - 1 : i);
            qsizetype j = i + 1;
            while (j < n && isNameChar(s[j]))
                ++j;
            onParam(s.mid(i + 1, j - i - 1), binary);
            i = j;
            runStart = j;
        } else {
            ++i;
        }
    }
    flush(n);
}

} // namespace

QStringList StatementParamNames(const QString& text) {
    QStringList names;
    QSet<QString> seen;
    scanStatement(
        text, [](QStringView) {},
        [&](const QString& name, bool) {
            // Names are compared without case: :Id and later :ID give one entry, "Id".
            if (!seen.contains(name.toUpper())) {
                seen.insert(name.toUpper());
                names.append(name);
            }
        });
    return names;
}

TServerStatement ServerStatement(const QString& text) {
    TServerStatement out;
    out.Text.reserve(text.size() + 16);
    scanStatement(
        text, [&](QStringView run) { out.Text += run.toUtf8(); },
        [&](const QString& name, bool binary) {
            // A repeated name adds an entry each time, so Params matches the placeholders by
            // position.
            out.Text += '?';
            out.Params.push_back(TStatementParam{name, binary});
        });
    return out;
}
