/*
 * Drives the absolute-humidity view through its own widgets and checks the result in two ways: by
 * the texts and background colours of the edits, and by single pixels of the chart. Before a test
 * or data row runs, a fresh window is built, shown and painted, so the chart model already holds
 * valid axes and a valid rectangle when the test reads them. Typed or set values go through the
 * edits into that model, and helpers turn humidities and temperatures back into pixel positions
 * from the same model. Hover tests take a picture before the pointer moves and compare later ones
 * with it.
 */
#include "views/fra_abs_rh.h"

#include "config/app_resources.h"
#include "plant/humidity.h"
#include "shell/gui_hooks.h"
#include "support/frame_host.h"
#include "views/abs_h_chart.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
// These constants carry no alpha, so they must be compared with what rgb() returns, not with a raw
// pixel.
const QRgb Black = 0x000000;
const QRgb RHGreen = 0x00AA00;
const QRgb AbsHGreen = 0x00DD00;
const QRgb Red = 0xFF0000;
const QRgb Yellow = 0xFFFF00;
const QRgb LightBlue = 0x9999FF;
// An XOR mask rather than a paint colour: over black it shows as itself, over other pixels as
// their value with these bits flipped.
const QRgb Crosshair = 0xFF80FF;
const QRgb BoxGrey = 0x666666;

// An RGB32 image reports 0xFF in the alpha byte; without the mask even a black pixel would differ
// from Black.
QRgb rgb(const QImage& img, int x, int y) {
    return img.pixel(x, y) & 0xFFFFFF;
}
} // namespace

// The view in a window of its own, the size it has in the module frame; it
// reads nothing from the database.
class tst_fra_abs_rh : public QObject {
    Q_OBJECT
    std::unique_ptr<QWidget> FWindow;
    // Not owned here: the view is built with the window as its parent, and cleanup() clears the
    // pointer once the window is gone.
    TfraAbsRH* FView = nullptr;

    template <typename W> W* child(const char* name) { return NamedChild<W>(FView, name); }
    QLineEdit* edit(const QString& name) { return child<QLineEdit>(qPrintable(name)); }
    TChartBox* pb() { return child<TChartBox>("pb"); }
    // The cast is unchecked and relies on the view having put a TAbsHChartDrawing into its paint
    // box.
    TAbsHChartDrawing& chart() { return static_cast<TAbsHChartDrawing&>(pb()->Drawing()); }
    const TAbsHChartModel& model() { return chart().Model; }
    QColor base(QLineEdit* e) { return e->palette().color(QPalette::Base); }
    QString colourName(QLineEdit* e) {
        const QColor c = base(e);
        // White is tested first, so an edit is called "info" only where the tooltip colour of the
        // palette differs from white.
        if (c == QColor(255, 255, 255))
            return QStringLiteral("white");
        if (c == QColor(255, 0, 0))
            return QStringLiteral("red");
        if (c == QApplication::palette().color(QPalette::ToolTipBase))
            return QStringLiteral("info");
        // An unexpected colour comes back as its hex name, so a failed comparison shows what was
        // really there.
        return c.name();
    }
    // Types as a user would: "leT=30" replaces the text, "leRH+a" appends.
    void step(const QString& s) {
        // The first = or + splits the step: "leT+x" gives the edit "leT" and the keys "x". A step
        // must contain one of the two signs, since at is used as an index below.
        const qsizetype at = s.indexOf(QRegularExpression(QStringLiteral("[=+]")));
        QLineEdit* e = edit(s.left(at));
        if (s[at] == '=') {
            // The old text is deleted by key, so the view passes through an empty edit and then
            // through each partial number: "leAbsH=18" is seen as "", "1" and "18".
            e->selectAll();
            QTest::keyClick(e, Qt::Key_Delete);
        } else {
            e->end(false);
        }
        QTest::keyClicks(e, s.mid(at + 1));
    }
    // The fixed format lets whole images be compared with each other and makes pixel() return
    // plain RGB values.
    QImage frame() { return pb()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // The chart as drawn, without a hover.
    QImage buffer() {
        // Grabbing first forces the pending paint, so Image() is current. A hover is drawn into
        // that same image, so call buffer() before hover() or after leave().
        frame();
        return pb()->Image().convertToFormat(QImage::Format_RGB32);
    }
    // setText() emits neither textEdited nor editingFinished. The single Return at the end
    // supplies the latter, when the four texts are already in place, so no half-entered range is
    // committed by it.
    void setRange(const QString& minT, const QString& maxT, const QString& minRH, const QString& maxRH) {
        edit(QStringLiteral("leMinT"))->setText(minT);
        edit(QStringLiteral("leMaxT"))->setText(maxT);
        edit(QStringLiteral("leMinRH"))->setText(minRH);
        edit(QStringLiteral("leMaxRH"))->setText(maxRH);
        QTest::keyClick(edit(QStringLiteral("leMaxRH")), Qt::Key_Return); // editing done
        frame();
    }
    // An image without pixels counts as black, which the zero-sized box in degenerate() depends
    // on.
    bool allBlack(const QImage& img) {
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (rgb(img, x, y) != Black)
                    return false;
        return true;
    }
    // Maps a humidity linearly onto the axes rectangle, with y growing downwards. On the default
    // axis of 40 to 95, 60 % lies 20/55 = 4/11 of the height above the bottom; as the height is a
    // multiple of 11, that is a whole pixel. Values in between are floored, that is, moved to the
    // pixel above.
    int yOfRH(double rh) {
        const QRect r = model().ChartRect;
        return int(std::floor(r.bottom() - double(r.bottom() - r.top()) * (rh - model().RHAxisMin) /
                                               double(model().RHAxisMax - model().RHAxisMin)));
    }
    // Multiplies before dividing to stay exact in integers: on the default axis of 24 to 36, 25 ℃
    // lies one twelfth of the width from the left. The axis must span at least one degree, so call
    // it only for a drawn chart.
    int xOfT(int t) {
        const QRect r = model().ChartRect;
        const int n = model().TempAxisMax - model().TempAxisMin;
        return r.left() + (t - model().TempAxisMin) * (r.right() - r.left()) / n;
    }
    void hover(const QPoint& p) {
        QTest::mouseMove(pb(), p);
        QCoreApplication::processEvents();
    }
    // The event is sent directly and handled before sendEvent() returns, so the next frame()
    // already shows the chart without the hover, wherever the real pointer is.
    void leave() {
        QEvent ev(QEvent::Leave);
        QApplication::sendEvent(pb(), &ev);
    }

private slots:
    void initTestCase() {
        InstallGuiHooks();
        InitResources();
    }
    // Qt Test calls this before each test function and again for each data row, so typed texts,
    // ranges and box sizes never carry over from one case to the next.
    void init() {
        FWindow = std::make_unique<QWidget>();
        FWindow->resize(1140, 650);
        new QVBoxLayout(FWindow.get());
        FView = new TfraAbsRH(FWindow.get(), TModuleContext{});
        FView->Attach(FWindow.get(), nullptr);
        FView->SetActiveState(1);
        FWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
        QVERIFY(FView->isVisible());
        QCoreApplication::processEvents();
        // defaults() reads the model without grabbing a picture itself, so the first paint has to
        // happen here.
        this->frame();
    }
    void cleanup() {
        // converter() changes the default locale, and a failed check leaves that test early.
        // Resetting it here, where Qt Test comes after failures too, keeps later cases on the
        // point as decimal sign.
        QLocale::setDefault(QLocale::c());
        FWindow.reset();
        FView = nullptr;
    }

    // In the colours, "info" marks the value that was computed, "red" an entry that was refused
    // and "white" the rest. At 30 ℃ saturation is about 30.4 g/m³, so 70 % gives 21.3.
    void converter_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("rh");
        QTest::addColumn<QString>("absH");
        QTest::addColumn<QString>("colours"); // leT, leRH, leAbsH

        const QString c = QStringLiteral("C");
        QTest::newRow("rh-gives-absh") << c << QStringList{"leT=30", "leRH=70"} << "70"
                                       << "21.3"
                                       << "white white info";
        // Typing the absolute humidity swaps the roles, and RH becomes the computed edit. The
        // result needs the unrounded saturation: 18 / 30.4 would give 59.2, not 59.3.
        QTest::newRow("absh-gives-rh") << c << QStringList{"leT=30", "leRH=70", "leAbsH=18"} << "59.3"
                                       << "18"
                                       << "white info white";
        // A bad entry turns red but leaves the last good result, 21.3, and its "info" colour
        // standing.
        QTest::newRow("letter-in-rh") << c << QStringList{"leT=30", "leRH=70", "leRH+a"} << "70a"
                                      << "21.3"
                                      << "white red info";
        QTest::newRow("letter-in-t") << c << QStringList{"leT=30", "leRH=70", "leT+x"} << "70"
                                     << "21.3"
                                     << "red white info";
        // A new temperature takes RH as given, even though 59.3 was itself computed before: it
        // stays, turns white, and the typed 18 is replaced by 13.6.
        QTest::newRow("t-recomputes-absh")
            << c << QStringList{"leT=30", "leRH=70", "leAbsH=18", "leT=25"} << "59.3"
            << "13.6"
            << "white white info";
        // Blanks are ignored when the number is read, yet the text stays as typed, hence the
        // expected "70 " with its blank.
        QTest::newRow("blanks-trimmed") << c << QStringList{"leT= 30 ", "leRH=70 "} << "70 "
                                        << "21.3"
                                        << "white white info";
        // Qt's number parsing accepts "inf", so it has to be refused separately. The 21.3 also
        // survives the moment when the edit is empty.
        QTest::newRow("infinity-is-no-number") << c << QStringList{"leT=30", "leRH=70", "leRH=inf"} << "inf"
                                               << "21.3"
                                               << "white red info";
        QTest::newRow("comma-locale") << "de_DE" << QStringList{"leT=30,5", "leRH=70"} << "70"
                                      << "21,8"
                                      << "white white info";
        // The point is the grouping sign in German, so 30.5 is refused. Unlike in "letter-in-t",
        // the temperature is already bad when RH is typed: nothing has been computed yet, leAbsH
        // stays empty and leRH turns red as well.
        QTest::newRow("comma-locale-point") << "de_DE" << QStringList{"leT=30.5", "leRH=70"} << "70"
                                            << ""
                                            << "red red white";
    }
    void converter() {
        QFETCH(QString, locale);
        QFETCH(QStringList, steps);
        QFETCH(QString, rh);
        QFETCH(QString, absH);
        QFETCH(QString, colours);
        QLocale::setDefault(QLocale(locale));
        for (const QString& s : steps)
            step(s);
        QCOMPARE(edit(QStringLiteral("leRH"))->text(), rh);
        QCOMPARE(edit(QStringLiteral("leAbsH"))->text(), absH);
        const QStringList names{"leT", "leRH", "leAbsH"};
        QStringList got;
        for (const QString& n : names)
            got << colourName(edit(n));
        QCOMPARE(got.join(' '), colours);
    }

    void defaults() {
        QCOMPARE(edit(QStringLiteral("leMinT"))->text(), QStringLiteral("25.0"));
        QCOMPARE(edit(QStringLiteral("leMaxT"))->text(), QStringLiteral("35.0"));
        QCOMPARE(edit(QStringLiteral("leMinRH"))->text(), QStringLiteral("60.0"));
        QCOMPARE(edit(QStringLiteral("leMaxRH"))->text(), QStringLiteral("70.0"));
        // The limits belong to the middle temperature, 30 ℃: 60 % and 70 % of about 30.4 g/m³.
        // They are rounded for display only; the drawing works with the model's own values.
        QCOMPARE(edit(QStringLiteral("leMinAbsH"))->text(), QStringLiteral("18.2"));
        QCOMPARE(edit(QStringLiteral("leMaxAbsH"))->text(), QStringLiteral("21.3"));
        QCOMPARE(QString::number(model().MidAbsH, 'f', 1), QStringLiteral("19.7"));
        QVERIFY(chart().Drawn());
        // The temperature axis reaches one degree beyond the range on both sides, 25 to 35
        // becoming 24 to 36.
        QCOMPARE(model().TempAxisMin, 24);
        QCOMPARE(model().TempAxisMax, 36);
        QCOMPARE(model().RHAxisMin, 40);
        QCOMPARE(model().RHAxisMax, 95);
        QCOMPARE(pb()->Image().size(), pb()->size());
        // Every step has the same width: the axes rectangle lost the remainder.
        const QRect r = model().ChartRect;
        // Twelve steps of one degree from 24 to 36, and eleven steps of five points from 40 to 95.
        // xOfT() and yOfRH() hit the grid exactly because of this.
        QCOMPARE((r.right() - r.left()) % 12, 0);
        QCOMPARE((r.bottom() - r.top()) % 11, 0);
        // Left and bottom are fixed by the margins, so the pixels lost to rounding come off the
        // right and the top.
        QCOMPARE(r.left(), 80);
        QCOMPARE(r.bottom(), pb()->height() - 30);
        // Converter edits start empty; the computed ones are read-only.
        QVERIFY(edit(QStringLiteral("leT"))->text().isEmpty());
        QVERIFY(edit(QStringLiteral("leMinAbsH"))->isReadOnly());
        // The system pointer is hidden over the chart, where the drawn crosshair takes its place.
        QCOMPARE(pb()->cursor().shape(), Qt::BlankCursor);
    }

    void saturationTable() {
        auto* sg = child<QTableWidget>("sg");
        // Both ends count: 15 ℃ to 45 ℃ makes 31 rows, and the row of a temperature is t - 15.
        QCOMPARE(sg->rowCount(), 31);
        QCOMPARE(sg->columnCount(), 2);
        QCOMPARE(sg->horizontalHeaderItem(0)->text(), QStringLiteral("温度\n(℃)"));
        QCOMPARE(sg->horizontalHeaderItem(1)->text(), QStringLiteral("饱和湿度\n(g/m³)"));
        QCOMPARE(sg->columnWidth(1), 80);
        const std::pair<int, const char*> rows[] = {{15, "12.7"}, {30, "30.4"}, {45, "65.3"}};
        for (const auto& [t, sat] : rows) {
            QCOMPARE(sg->item(t - 15, 0)->text(), QString::number(t));
            QCOMPARE(sg->item(t - 15, 1)->text(), QLatin1String(sat));
        }
    }

    // At 25 ℃ the absolute-humidity band lies above the humidity range, at
    // 35 ℃ below it; each edge pixel has its own colour, black beyond.
    void bandEdges_data() {
        QTest::addColumn<int>("t");
        QTest::newRow("25C-band-above-rh-range") << 25;
        QTest::newRow("35C-band-below-rh-range") << 35;
    }
    void bandEdges() {
        QFETCH(int, t);
        const QImage img = buffer();
        const int x = xOfT(t);
        // ya is the lower edge of the band and yb the upper one, so yb is the smaller number. At
        // 25 ℃ saturation is about 23 g/m³, which puts the band at roughly 79 % to 93 %, clear of
        // the 60 % to 70 % range.
        const int ya = yOfRH(AbsHToRH(t, model().LowAbsH));
        const int yb = yOfRH(AbsHToRH(t, model().HighAbsH));
        const int y60 = yOfRH(60), y70 = yOfRH(70);
        QVERIFY(yb < ya);
        // Walking up the column: black, the blue line on the lower edge, green fill, the red line
        // on the upper edge, black again. A shift by one pixel in either edge fails here.
        QCOMPARE(rgb(img, x, ya + 1), Black);
        QCOMPARE(rgb(img, x, ya), LightBlue);
        QCOMPARE(rgb(img, x, ya - 1), AbsHGreen);
        QCOMPARE(rgb(img, x, yb + 1), AbsHGreen);
        QCOMPARE(rgb(img, x, yb), Red);
        QCOMPARE(rgb(img, x, yb - 1), Black);
        QCOMPARE(rgb(img, x, yOfRH(AbsHToRH(t, model().MidAbsH))), Yellow);
        // The humidity range: from 60 % up to, not including, 70 %.
        QCOMPARE(rgb(img, x, y60 + 1), Black);
        QCOMPARE(rgb(img, x, y60), RHGreen);
        QCOMPARE(rgb(img, x, y70 + 1), RHGreen);
        QCOMPARE(rgb(img, x, y70), Black);
        // Nothing left or right of the temperature range.
        QCOMPARE(rgb(img, xOfT(25) - 1, (y60 + y70) / 2), Black);
        QCOMPARE(rgb(img, xOfT(35) + 1, (y60 + y70) / 2), Black);
    }

    void overlappingGreensMix() {
        // At the middle temperature the two ranges cover the same humidities.
        const QImage img = buffer();
        // The fills are XOR-ed: 0x00AA00 ^ 0x00DD00 = 0x007700, which differs from both greens. 62
        // % keeps clear of the lines at the band's edges and middle, which lie near 60, 65 and 70
        // % at this temperature.
        QCOMPARE(rgb(img, xOfT(30), yOfRH(62)), RHGreen ^ AbsHGreen);
    }

    void legend() {
        const QImage img = buffer();
        QFont f = pb()->font();
        f.setPointSize(12);
        // Measured against the chart image as paint device, so that the text width follows the
        // image's resolution and x0 lands on the samples' first column.
        const QFontMetrics fm(f, &pb()->Image());
        const int w = fm.horizontalAdvance(QStringLiteral("温度+相对湿度确定的范围")), h = fm.height();
        const QRect r = model().ChartRect;
        // Counted from the right: a margin of 10, the widest text, then a sample three text
        // heights long. Rows follow each other at h + 3 pixels.
        const int x0 = r.right() - w - 3 * h - 10;
        const QRgb samples[] = {RHGreen, AbsHGreen, Red, Yellow, LightBlue};
        for (int i = 0; i < 5; ++i) {
            const int y = r.top() + 10 + i * (h + 3);
            QCOMPARE(rgb(img, x0 + 3 * h / 2, y + h / 2), samples[i]);
            QCOMPARE(rgb(img, x0 - 1, y + h / 2), Black);
        }
        // The filled samples are 3h × h, the lines 3h long.
        QCOMPARE(rgb(img, x0 + 3 * h - 1, r.top() + 10), RHGreen);
        // The right end is exclusive: with h = 20 the sample covers x0 to x0 + 59, and x0 + 60 is
        // black again.
        QCOMPARE(rgb(img, x0 + 3 * h, r.top() + 10), Black);
        QCOMPARE(rgb(img, x0 + 3 * h / 2, r.top() + 10 + h), Black);
    }

    void hoverInsideChart() {
        const QImage before = buffer();
        const QRect r = model().ChartRect;
        const QPoint p(r.left() + (r.right() - r.left()) / 3, r.top() + (r.bottom() - r.top()) / 2);
        hover(p);
        const QImage shown = frame();
        // The screen shows the box's image, the hover drawn onto it.
        QCOMPARE(pb()->Image().convertToFormat(QImage::Format_RGB32), shown);

        const QFontMetrics fm(pb()->font());
        // The value box hangs below and to the right of the point, one text line plus 8 pixels
        // high. Its last row is left out of the checks; the rows on both sides of it are compared.
        const int boxBottom = p.y() + fm.height() + 8;
        QCOMPARE(rgb(shown, p.x() + 10, boxBottom - 1), BoxGrey);
        QCOMPARE(rgb(shown, p.x() + 10, boxBottom + 1), rgb(before, p.x() + 10, boxBottom + 1));
        // The dotted crosshair, XOR-ed, runs over the whole box in both directions.
        int onV = 0, offV = 0, onH = 0;
        // Counts the column's pixels that were flipped and those left alone, skipping the rows the
        // value box covers.
        for (int y = 0; y < shown.height(); ++y) {
            if (y >= p.y() && y <= boxBottom)
                continue;
            const QRgb s = rgb(shown, p.x(), y), b = rgb(before, p.x(), y);
            if (s == (b ^ Crosshair))
                ++onV;
            else if (s == b)
                ++offV;
        }
        // Only the part left of the point is counted, because the box covers the row to its right.
        for (int x = 0; x < p.x(); ++x)
            onH += rgb(shown, x, p.y()) == (rgb(before, x, p.y()) ^ Crosshair);
        // Requiring more than a quarter of each kind tells a dotted line from a solid or a missing
        // one, without fixing where the dots start.
        QVERIFY2(onV > shown.height() / 4 && offV > shown.height() / 4,
                 qPrintable(QString("%1 %2").arg(onV).arg(offV)));
        QVERIFY(onH > p.x() / 4);
        // Nothing changes off the crosshair and the box.
        for (int y = 0; y < shown.height(); y += 7)
            for (int x = 0; x < shown.width(); x += 7)
                if (x != p.x() && y != p.y() && !(x >= p.x() && y >= p.y() && y <= boxBottom))
                    QCOMPARE(rgb(shown, x, y), rgb(before, x, y));

        leave();
        QCOMPARE(frame(), before);
    }

    // At the right end of the chart the value box turns to the left of the
    // point instead of running off the paint box.
    void hoverBoxStaysInside() {
        const QImage before = buffer();
        const QRect r = model().ChartRect;
        // The corner itself still belongs to the chart, so the value box has to appear there.
        const QPoint p(r.right(), r.bottom());
        hover(p);
        const QImage shown = frame();
        // Four rows below the point, to stay off the horizontal line. The box lies to the left
        // with a gap: 10 pixels away is grey, 2 pixels away is untouched.
        QCOMPARE(rgb(shown, p.x() - 10, p.y() + 4), BoxGrey);
        QCOMPARE(rgb(shown, p.x() - 2, p.y() + 4), rgb(before, p.x() - 2, p.y() + 4));
        for (int x = p.x() + 1; x < shown.width(); ++x)
            QCOMPARE(rgb(shown, x, p.y() + 4), rgb(before, x, p.y() + 4));
    }

    void hoverOutsideChart() {
        const QImage before = buffer();
        // The axes begin at x = 80, so this point is inside the paint box but outside the chart.
        const QPoint p(10, 10);
        hover(p);
        const QImage shown = frame();
        int changed = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (rgb(shown, x, y) != rgb(before, x, y)) {
                    QVERIFY(x == p.x() || y == p.y()); // crosshair only, no value box
                    ++changed;
                }
        // Without this the loop above would also pass if no crosshair had been drawn.
        QVERIFY(changed > 0);
        // A second move leaves no trace of the first.
        hover(QPoint(20, 15));
        // Going away and back must give the same picture exactly; a line not erased on the way
        // would remain or, being XOR-ed, cancel out.
        hover(p);
        QCOMPARE(frame(), shown);
        leave();
        QCOMPARE(frame(), before);
    }

    // Entries and boxes with no sound chart draw nothing but black, keep the
    // absolute-humidity edits, and never hang or divide by zero.
    void degenerate_data() {
        QTest::addColumn<QStringList>("range");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QString>("absH"); // expected min/max edits; "-" skips
        QTest::addColumn<QString>("colours");

        // A default QSize is -1 × -1 and not valid, meaning "keep the laid-out size". QSize(0, 0)
        // is valid but empty, and degenerate() treats the two differently.
        const QSize full;
        QTest::newRow("t-reversed") << QStringList{"35", "25", "60", "70"} << full << "18.2 21.3"
                                    << "white white white white";
        // Both ends share the whole degree 30, so the order must be judged on the values entered;
        // by whole degrees this would look like the equal temperatures that do get a chart.
        QTest::newRow("t-reversed-same-whole-degree")
            << QStringList{"30.6", "30.2", "60", "70"} << full << "18.2 21.3"
            << "white white white white";
        QTest::newRow("rh-reversed") << QStringList{"25", "35", "70", "60"} << full << "18.2 21.3"
                                     << "white white white white";
        // Two entries are bad but one is marked: leMinT turns red while the "x" in leMinRH stays
        // white.
        QTest::newRow("min-t-empty") << QStringList{"", "35", "x", "70"} << full << "18.2 21.3"
                                     << "red white white white";
        QTest::newRow("max-rh-letter") << QStringList{"25", "35", "60", "7o"} << full << "18.2 21.3"
                                       << "white white white red";
        // These are proper numbers, so the edits stay white, but they do not fit an integer axis.
        QTest::newRow("t-beyond-any-axis") << QStringList{"1e300", "1e301", "60", "70"} << full << "18.2 21.3"
                                           << "white white white white";
        // Whole degrees still fit an int here, but 200 million steps leave less than a pixel for
        // each.
        QTest::newRow("more-steps-than-pixels") << QStringList{"-1e8", "1e8", "60", "70"} << full << "-"
                                                << "white white white white";
        QTest::newRow("box-too-small") << QStringList{"25", "35", "60", "70"} << QSize(150, 80) << "18.2 21.3"
                                       << "white white white white";
        QTest::newRow("no-box") << QStringList{"25", "35", "60", "70"} << QSize(0, 0) << "18.2 21.3"
                                << "white white white white";
    }
    void degenerate() {
        QFETCH(QStringList, range);
        QFETCH(QSize, box);
        QFETCH(QString, absH);
        QFETCH(QString, colours);
        // The size is set before the range, so the new values meet the box they are to be drawn
        // in.
        if (box.isValid()) {
            pb()->setFixedSize(box);
            QCoreApplication::processEvents();
        }
        setRange(range[0], range[1], range[2], range[3]);
        if (box.isValid() && box.isEmpty())
            pb()->Render(); // an empty widget gets no paint event; draw it anyway
        QVERIFY(!chart().Drawn());
        QVERIFY(allBlack(buffer()));
        // An undrawn chart shows no crosshair either, unlike a point beside a drawn one. A box of
        // size zero has no point to hover over.
        if (!box.isValid() || !box.isEmpty()) {
            hover(QPoint(pb()->width() / 2, pb()->height() / 2));
            QVERIFY(allBlack(frame()));
        }
        if (absH != QLatin1String("-"))
            QCOMPARE(edit(QStringLiteral("leMinAbsH"))->text() + ' ' +
                         edit(QStringLiteral("leMaxAbsH"))->text(),
                     absH);
        QStringList got;
        for (const char* n : {"leMinT", "leMaxT", "leMinRH", "leMaxRH"})
            got << colourName(edit(QLatin1String(n)));
        QCOMPARE(got.join(' '), colours);

        // The default button brings the chart back.
        pb()->setMinimumSize(0, 0);
        // setFixedSize() set both limits, so both are lifted, and the layout gets its turn to
        // enlarge the box before the button is clicked.
        pb()->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        QCoreApplication::processEvents();
        child<QToolButton>("sbtRestoreDefault")->click();
        frame();
        QVERIFY(chart().Drawn());
        QCOMPARE(edit(QStringLiteral("leMinT"))->text(), QStringLiteral("25.0"));
    }

    // Equal temperatures: two steps around that temperature, and the band
    // drawn in the one column that stands at it.
    void equalTemperatures() {
        setRange(QStringLiteral("30"), QStringLiteral("30"), QStringLiteral("60"), QStringLiteral("70"));
        QVERIFY(chart().Drawn());
        // With 30 at both ends the margin of one degree still gives an axis of 29 to 31, so xOfT()
        // has a span to divide by.
        QCOMPARE(model().TempAxisMin, 29);
        QCOMPARE(model().TempAxisMax, 31);
        QCOMPARE(edit(QStringLiteral("leMinAbsH"))->text(), QStringLiteral("18.2"));
        QCOMPARE(edit(QStringLiteral("leMaxAbsH"))->text(), QStringLiteral("21.3"));
        const QImage img = buffer();
        const QRect r = model().ChartRect;
        // Two pixels below 65 %, to miss the line of the middle humidity, which runs close to it
        // at 30 ℃.
        const int y = yOfRH(65) + 2;
        QCOMPARE(rgb(img, xOfT(30), y), RHGreen ^ AbsHGreen);
        QCOMPARE(rgb(img, xOfT(30) - 1, y), Black);
        QCOMPARE(rgb(img, xOfT(30) + 1, y), Black);
        QVERIFY((r.right() - r.left()) % 2 == 0);
    }
};

// Creates the QApplication the widgets need and runs the slots. The moc file is included after it
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(tst_fra_abs_rh)
#include "tst_fra_abs_rh.moc"
