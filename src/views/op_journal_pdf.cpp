/*
 * Writes journal rows as a landscape A4 PDF. The heading and table are laid out once as a text
 * document with pages as high as the sheet's body, then drawn page by page through a moving clip,
 * with a signature line and page number below each. Failures to begin, add a page or finish are
 * thrown as EInOutError.
 */
#include "views/op_journal_pdf.h"

#include "base/exception.h"

#include <QAbstractTextDocumentLayout>
#include <QIODevice>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

namespace {

constexpr int Dpi = 300;

QFont journalFont(double points) {
    QFont f;
    f.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("AR PL UMing CN"),
                   QStringLiteral("WenQuanYi Zen Hei")});
    f.setPointSizeF(points);
    return f;
}

} // namespace

void WriteJournalPdf(const QList<TOpLogRow>& rows, const QString& heading, QIODevice* device) {
    QPdfWriter writer(device);
    writer.setResolution(Dpi);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                     QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter));
    writer.setTitle(heading);
    writer.setCreator(QStringLiteral("Merolan"));
    // Declared after the writer so that it is destroyed first, also when an exception leaves the
    // function.
    QPainter painter;
    if (!painter.begin(&writer))
        throw EInOutError(device->errorString());

    const QRect page = writer.pageLayout().paintRectPixels(Dpi);
    // At 300 dots per inch this is 180 pixels, 0.6 inch or about 15 mm.
    const int footer = Dpi * 3 / 5; // the page number and the signature line
    const QSizeF body(page.width(), page.height() - footer);

    QTextDocument doc;
    doc.setDefaultFont(journalFont(9));
    // Makes the layout measure at the writer's resolution: 9 points become 37.5 pixels at 300 dpi.
    // At screen resolution the text would come out far too small on these pages.
    doc.documentLayout()->setPaintDevice(&writer);
    doc.setPageSize(body);
    QTextCursor cursor(&doc);
    QTextCharFormat title;
    title.setFont(journalFont(14));
    title.setFontWeight(QFont::Bold);
    cursor.insertText(QStringLiteral("操作记录"), title);
    cursor.insertBlock();
    cursor.insertText(heading);
    cursor.insertBlock();

    const QStringList header = JournalHeader();
    QTextTableFormat format;
    // The header row appears again at the top of each page the table runs onto.
    format.setHeaderRowCount(1);
    format.setCellPadding(3);
    format.setCellSpacing(0);
    format.setBorder(0.5);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    // Percentages, one for each journal column, adding up to 100; a change to the columns of
    // JournalHeader needs a change here.
    const QList<double> widths{11, 10, 10, 7, 7, 20, 20, 15};
    QList<QTextLength> constraints;
    for (double w : widths)
        constraints << QTextLength(QTextLength::PercentageLength, w);
    format.setColumnWidthConstraints(constraints);
    QTextTable* table = cursor.insertTable(int(rows.size()) + 1, int(header.size()), format);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    for (int c = 0; c < header.size(); ++c)
        table->cellAt(0, c).firstCursorPosition().insertText(header[c], bold);
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList cells = JournalCells(rows[r]);
        for (int c = 0; c < cells.size(); ++c)
            table->cellAt(r + 1, c).firstCursorPosition().insertText(cells[c]);
    }

    const int pages = qMax(1, doc.pageCount());
    painter.setFont(journalFont(9));
    for (int p = 0; p < pages; ++p) {
        // The writer opens with its first page, so a new one is asked for only from the second on.
        if (p > 0 && !writer.newPage())
            throw EInOutError(device->errorString());
        painter.save();
        // Moves the document up by the pages already drawn: with a body 2000 high, p = 2 brings
        // the band from 4000 to 6000 to the top of the sheet. The clip is in document coordinates
        // and keeps neighbouring pages out of the footer.
        painter.translate(0, -p * body.height());
        const QRectF clip(0, p * body.height(), body.width(), body.height());
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.clip = clip;
        painter.setClipRect(clip);
        doc.documentLayout()->draw(&painter, ctx);
        // Undoes the shift and the clip; the footer lies outside that clip and is placed in sheet
        // coordinates.
        painter.restore();
        const QRectF foot(0, body.height(), body.width(), footer);
        painter.drawText(foot, Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("审核人签名：________________    日期：____________"));
        painter.drawText(foot, Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("第 %1 页，共 %2 页").arg(p + 1).arg(pages));
    }
    if (!painter.end())
        throw EInOutError(device->errorString());
}
