/*
 * Breaks a label's text itself, at spaces only, and hands Qt the lines joined with line feeds.
 * Lines() does the breaking for both heightForWidth and paintEvent, so the height asked for
 * matches the lines drawn as long as both take the same margins off the width. The size hints go
 * through heightForWidth too.
 */
#include "widgets/space_wrap_label.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>

TSpaceWrapLabel::TSpaceWrapLabel(QWidget* parent) : QLabel(parent) {
    setWordWrap(true); // as it behaves: its height follows its width
}

int TSpaceWrapLabel::extraWidth() const {
    const QMargins m = contentsMargins();
    return m.left() + m.right() + 2 * margin();
}

int TSpaceWrapLabel::extraHeight() const {
    const QMargins m = contentsMargins();
    return m.top() + m.bottom() + 2 * margin();
}

QStringList TSpaceWrapLabel::Lines(int width) const {
    const QFontMetrics fm(font());
    const QStringList words = text().split(QLatin1Char(' '));
    QStringList lines;
    QString line = words.value(0);
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QString longer = line + QLatin1Char(' ') + words[i];
        // A line still blank takes the next word whatever its width, so leading spaces make no
        // empty line. A word wider than the label stays whole on a line.
        if (line.trimmed().isEmpty() || fm.horizontalAdvance(longer) <= width) {
            line = longer;
        } else {
            lines.append(line);
            line = words[i];
        }
    }
    lines.append(line);
    return lines;
}

int TSpaceWrapLabel::heightForWidth(int width) const {
    const int w = width - extraWidth();
    const QString lines = Lines(w).join(QLatin1Char('\n'));
    return fontMetrics().boundingRect(QRect(0, 0, std::max(w, 1), 100000), 0, lines).height() + extraHeight();
}

QSize TSpaceWrapLabel::sizeHint() const {
    const int w = fontMetrics().horizontalAdvance(text());
    // heightForWidth takes the margins off again, so they are added here.
    return QSize(w + extraWidth(), heightForWidth(w + extraWidth()));
}

QSize TSpaceWrapLabel::minimumSizeHint() const {
    int widest = 0;
    // The space counted before each word leaves room for a text that begins with one.
    for (const QString& word : text().split(QLatin1Char(' ')))
        widest = std::max(widest, fontMetrics().horizontalAdvance(QLatin1Char(' ') + word));
    return QSize(widest + extraWidth(), heightForWidth(widest + extraWidth()));
}

void TSpaceWrapLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&p, r, int(alignment()), palette(), isEnabled(),
                          Lines(r.width()).join(QLatin1Char('\n')), foregroundRole());
}
