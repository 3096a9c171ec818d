/*
 * These tests compare images pixel by pixel. The crosshair and stamp tests draw the expected
 * picture with plain QPainter calls on a copy of a patterned image, then let the class under test
 * draw on another copy and require both to be equal. The saved pixel and chart box tests go round
 * a cycle instead: change the image, undo the change, and require the earlier pixels back. A
 * painter has to be ended or out of scope before its image is compared.
 */
#include "widgets/chart_box.h"

#include <QApplication>
#include <QPainter>
#include <QTest>

namespace {

// An image with something on it, so XOR and restoring have pixels to keep.
QImage patterned(QSize size) {
    // Red steps by 7 per column and wraps at 256, so no two columns of an image up to 256 wide
    // share a red value, and green does the same for rows. Pixels put back even one place off
    // therefore fail the comparison. Pixel (10, 2) gets red 70, green 10, blue 36.
    QImage img(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            img.setPixel(x, y, qRgb((x * 7) & 0xFF, (y * 5) & 0xFF, ((x + y) * 3) & 0xFF));
    return img;
}

// A drawing that fills its image and marks the hover point, counting paints.
class TDotDrawing : public TChartDrawing {
public:
    int Paints = 0;
    TSavedPixels Saved;
    void Paint(QImage& image) override {
        ++Paints;
        // Pixels saved before a full repaint belong to the old picture. Without this the next
        // hover step would put them back over the new fill.
        Saved.Forget();
        image.fill(Qt::darkBlue);
    }
    QRegion HoverMove(QImage& image, const QPoint& at) override {
        QPainter p(&image);
        // The old mark has to go before the new pixels are saved. Moving from (100, 50) to (101,
        // 50) overlaps two columns, and saving first would keep yellow as if it were background.
        QRegion changed = Saved.Restore(p);
        const QRect r(at, QSize(3, 3));
        Saved.Save(image, r);
        p.fillRect(r, Qt::yellow);
        // Both the restored and the newly marked places count as changed, so a caller updating
        // only this region also clears the old mark from the screen.
        return changed + QRegion(r);
    }
    QRegion HoverLeave(QImage& image) override {
        QPainter p(&image);
        return Saved.Restore(p);
    }
};

} // namespace

class tst_chart_box : public QObject {
    Q_OBJECT

private slots:
    // The crosshair gives the pixels a dotted cosmetic pen XOR-ed over the
    // same span gives, and drawn again gives the image back.
    void crosshairIsTheDottedXorPen_data() {
        QTest::addColumn<QRect>("span");
        QTest::addColumn<QPoint>("at");
        QTest::newRow("whole image") << QRect(0, 0, 200, 120) << QPoint(50, 40);
        // The corners are inclusive, so this span is 151 by 91 pixels. The point lies one pixel
        // inside its left and bottom edges.
        QTest::newRow("inner span") << QRect(QPoint(20, 10), QPoint(170, 100)) << QPoint(21, 99);
        QTest::newRow("on the last column") << QRect(0, 0, 200, 120) << QPoint(199, 0);
    }
    void crosshairIsTheDottedXorPen() {
        QFETCH(QRect, span);
        QFETCH(QPoint, at);
        const QImage clean = patterned(QSize(200, 120));
        QImage expected = clean.copy();
        {
            QPainter p(&expected);
            p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            p.setPen(QPen(QColor(0xFF, 0x80, 0xFF), 0, Qt::DotLine));
            // The dots start at the span's top and left ends, so the crosshair has to count its
            // pattern from there too. Where both lines set a dot on the crossing pixel, the second
            // XOR cancels the first.
            p.drawLine(at.x(), span.top(), at.x(), span.bottom());
            p.drawLine(span.left(), at.y(), span.right(), at.y());
        }
        QImage img = clean.copy();
        TXorCrosshair c;
        c.Span = span;
        c.Colour = qRgb(0xFF, 0x80, 0xFF);
        const QRegion changed = c.Show(img, at);
        QCOMPARE(img, expected);
        // The region has to cover the full length of each line, gaps between the dots included.
        QVERIFY(changed.contains(QRect(span.left(), at.y(), span.width(), 1)));
        QVERIFY(changed.contains(QRect(at.x(), span.top(), 1, span.height())));
        // For the inner span this goes from (21, 99) to (20, 100), the span's bottom left corner.
        // A first crosshair left behind would show up in the comparison after Hide.
        c.Show(img, at + QPoint(-1, 1)); // takes the first one away
        c.Hide(img);
        QCOMPARE(img, clean);
        QVERIFY(c.Hide(img).isEmpty()); // nothing left to take away
        QCOMPARE(img, clean);
    }

    void savedPixelsComeBack() {
        const QImage clean = patterned(QSize(100, 80));
        QImage img = clean.copy();
        TSavedPixels s;
        s.Save(img, QRect(90, 70, 30, 30)); // partly beyond the image
        {
            QPainter p(&img);
            p.fillRect(QRect(80, 60, 40, 40), Qt::red);
        }
        QPainter p(&img);
        // Only 10 by 10 pixels of the saved rectangle lie on the 100 by 80 image, yet the region
        // returned is the whole rectangle, not clipped.
        QCOMPARE(s.Restore(p), QRegion(QRect(90, 70, 30, 30)));
        p.end();
        QCOMPARE(img.copy(90, 70, 10, 10), clean.copy(90, 70, 10, 10));
        // This pixel was painted red but lies outside the saved rectangle, so it has to stay red.
        QCOMPARE(img.pixel(85, 65), qRgb(255, 0, 0));
        QPainter again(&img); // put back once only
        QVERIFY(s.Restore(again).isEmpty());
    }

    // A stamp gives the pixels drawing the box there gives.
    void stampIsTheDrawnBox_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("penWidth");
        QTest::addColumn<QRect>("box");
        QTest::addColumn<double>("radius");
        QTest::newRow("painted, cosmetic pen")
            << int(TBoxStamp::TOutline::Painted) << 0 << QRect(13, 9, 120, 24) << 3.0;
        QTest::newRow("merged, 1 px pen")
            << int(TBoxStamp::TOutline::Merged) << 1 << QRect(40, 30, 101, 37) << 4.0;
        // This box starts at x -5 and runs to y 99 on an image 90 high, so the stamp is cut off at
        // the left and at the bottom.
        QTest::newRow("merged, at the edge")
            << int(TBoxStamp::TOutline::Merged) << 1 << QRect(-5, 70, 90, 30) << 3.5;
    }
    void stampIsTheDrawnBox() {
        QFETCH(int, mode);
        QFETCH(int, penWidth);
        QFETCH(QRect, box);
        QFETCH(double, radius);
        const TBoxStamp::TStyle style{QColor(0x66, 0x66, 0x66), QColor(128, 0, 128), penWidth,
                                      TBoxStamp::TOutline(mode)};
        const QImage clean = patterned(QSize(200, 90));
        QImage expected = clean.copy();
        {
            QPainter p(&expected);
            const QPen pen(style.Outline, penWidth, Qt::SolidLine);
            if (style.Mode == TBoxStamp::TOutline::Painted) {
                p.setPen(pen);
                p.setBrush(style.Fill);
                p.drawRoundedRect(box, radius, radius);
            } else {
                p.setPen(Qt::NoPen);
                p.setBrush(style.Fill);
                p.drawRoundedRect(box, radius, radius);
                // OR makes the outline depend on what is under it. Where it crosses the fill, 0x66
                // and 128 give 0xE6, so the pixel is (0xE6, 0x66, 0xE6); off the fill it mixes
                // with the pattern instead.
                p.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
                p.setPen(pen);
                p.setBrush(Qt::NoBrush);
                p.drawRoundedRect(box, radius, radius);
            }
        }
        TBoxStamp stamp;
        for (int i = 0; i < 2; ++i) { // made once, stamped again from the cache
            // Each pass needs a fresh copy, because merging onto an already stamped image would
            // hide a stamp that drew too little.
            QImage img = clean.copy();
            QPainter p(&img);
            stamp.Stamp(p, box, radius, style);
            p.end();
            QCOMPARE(img, expected);
        }
    }

    // The box draws the chart once, shows the image and updates only what a
    // hover step changed; data or size changes draw it again.
    void boxShowsTheImage() {
        auto drawing = std::make_unique<TDotDrawing>();
        // The box takes over the drawing, so this pointer is only good for reading the counter
        // while the box lives.
        TDotDrawing* d = drawing.get();
        TChartBox box(std::move(drawing));
        int prepared = 0;
        box.Prepare = [&] { ++prepared; };
        box.resize(300, 200);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // Image comparison also looks at the format, so the grab is converted to the one the box's
        // image is expected to have.
        const QImage clean = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(clean, box.Image());
        QCOMPARE(d->Paints, 1);
        QVERIFY(prepared >= 1);

        QTest::mouseMove(&box, QPoint(100, 50));
        // The move may arrive later through the event loop, hence the retrying compare. (101, 51)
        // is the centre of the 3 by 3 mark placed at (100, 50).
        QTRY_COMPARE(box.Image().pixelColor(101, 51), QColor(Qt::yellow));
        QCOMPARE(box.grab().toImage().convertToFormat(QImage::Format_RGB32), box.Image());
        QCOMPARE(d->Paints, 1);

        QEvent leave(QEvent::Leave);
        // sendEvent returns after the event is handled, so the image can be compared at once.
        QApplication::sendEvent(&box, &leave);
        QCOMPARE(box.Image(), clean);

        box.Invalidate();
        // The grab makes the box paint now, so the count can be checked without waiting for the
        // event loop.
        box.grab();
        QCOMPARE(d->Paints, 2);
        box.resize(200, 100);
        box.grab();
        QCOMPARE(d->Paints, 3);
        QCOMPARE(box.Image().size(), QSize(200, 100));
    }

    void textOutPlacesTheTopLeft() {
        QImage img(200, 60, QImage::Format_RGB32);
        img.fill(Qt::black);
        QPainter p(&img);
        p.setFont(ChartFont(QStringLiteral("Arial"), 12));
        p.setPen(Qt::white);
        const QSize s = TextSize(p, QStringLiteral("HH"));
        TextOut(p, 10, 20, QStringLiteral("HH"));
        TextOut(p, p.fontMetrics(), 100, 20, QStringLiteral("HH"), Qt::blue);
        p.end();
        QCOMPARE(s.height(), QFontMetrics(ChartFont(QStringLiteral("Arial"), 12), &img).height());
        // The background covers the text's box exactly.
        QCOMPARE(img.pixelColor(100, 20), QColor(Qt::blue));
        // The last pixel inside the box is at width - 1 and height - 1; the next column has to be
        // black still.
        QCOMPARE(img.pixelColor(100 + s.width() - 1, 20 + s.height() - 1), QColor(Qt::blue));
        QCOMPARE(img.pixelColor(100 + s.width(), 20), QColor(Qt::black));
        // Nothing above the top or left of the corner.
        for (int x = 0; x < 100; ++x)
            QCOMPARE(img.pixelColor(x, 19), QColor(Qt::black));
        // Column 12 is two pixels into the text placed at x 10, where the first H has its left
        // stem. Any shade but black counts, since smoothing may keep it from being pure white.
        bool inked = false;
        for (int y = 20; y < 20 + s.height(); ++y)
            inked = inked || img.pixelColor(12, y) != QColor(Qt::black);
        QVERIFY(inked);
    }
};

QTEST_MAIN(tst_chart_box)
#include "tst_chart_box.moc"
