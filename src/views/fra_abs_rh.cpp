#include "views/fra_abs_rh.h"

#include "base/format.h"
#include "plant/humidity.h"
#include "widgets/labeled_edit.h"
#include "widgets/speed_button.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

// The chart's paint box: hands painting and mouse movement to the view; the
// mouse cursor is hidden over it, the crosshair stands in for it.
class TChartBox : public QWidget {
public:
    explicit TChartBox(QWidget* parent) : QWidget(parent) {
        setMouseTracking(true);
        setCursor(Qt::BlankCursor);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    std::function<void(QPainter&)> OnPaint;
    std::function<void(int, int)> OnMouseMove;
    std::function<void()> OnMouseLeave;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (OnPaint)
            OnPaint(painter);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        const QPoint p = event->position().toPoint();
        if (OnMouseMove)
            OnMouseMove(p.x(), p.y());
    }
    void leaveEvent(QEvent*) override {
        if (OnMouseLeave)
            OnMouseLeave();
    }
};

namespace {

const QColor RHRangeGreen(0x00, 0xAA, 0x00);
const QColor AbsHRangeGreen(0x00, 0xDD, 0x00);
const QColor HighLineRed(0xFF, 0x00, 0x00);
const QColor MidLineYellow(0xFF, 0xFF, 0x00);
const QColor LowLineBlue(0x99, 0x99, 0xFF);
const QColor BorderGrey(0x80, 0x80, 0x80);
const QColor CrosshairColour(0xFF, 0x80, 0xFF);
const QColor ValueBoxGrey(0x66, 0x66, 0x66);

// Axis labels far beyond any climate keep their differences inside int32.
constexpr double AxisLimit = 1e9;

// Numbers as the user's locale writes them, without thousands grouping.
QLocale numberLocale() {
    QLocale l;
    l.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return l;
}

QString formatTenths(double v) {
    return numberLocale().toString(v, 'f', 1);
}

void setBackground(QLineEdit* edit, const QColor& c) {
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, c);
    edit->setPalette(p);
}

// Text placed by its top-left corner, as the canvas writes it.
void textOut(QPainter& c, int x, int y, const QString& s) {
    c.drawText(x, y + c.fontMetrics().ascent(), s);
}

// A horizontal or vertical line from (x0, y0) towards (x1, y1), the end
// point left out so joined lines do not touch a pixel twice (that would undo
// an XOR).
void lineTo(QPainter& c, int x0, int y0, int x1, int y1) {
    if (x0 == x1 && y0 == y1)
        return;
    const int dx = x1 > x0 ? 1 : (x1 < x0 ? -1 : 0);
    const int dy = y1 > y0 ? 1 : (y1 < y0 ? -1 : 0);
    c.drawLine(x0, y0, x1 - dx, y1 - dy);
}

bool intAxis(double v, int& out) {
    if (!std::isfinite(v) || std::fabs(v) > AxisLimit)
        return false;
    out = int(v);
    return true;
}

} // namespace

TfraAbsRH::TfraAbsRH(QWidget* parent, const TModuleContext& context) : TfraFunctionBase(parent, context) {
    setObjectName(QStringLiteral("fraAbsRH"));
    QFont f = font();
    f.setPixelSize(16);
    setFont(f);
    const QFontMetrics fm(f);
    const auto textWidth = [&fm](const QString& s) { return fm.horizontalAdvance(s) + 2; };

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Converter row.
    GroupBox1 = new QGroupBox(QStringLiteral("相对湿度-绝对湿度换算工具"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setFixedHeight(73);
    outer->addWidget(GroupBox1);
    {
        int x = 16;
        const int y = 32;
        auto edit = [&](const char* name, const QString& caption) {
            const int lw = textWidth(caption);
            x += lw + 3;
            auto* e = new TLabeledEdit(GroupBox1, name, caption, QRect(x, y, 80, 28), lw, 24);
            e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            x += 80;
            return e;
        };
        leT = edit("leT", QStringLiteral("温度"));
        leRH = edit("leRH", QStringLiteral("℃    相对湿度"));
        leAbsH = edit("leAbsH", QStringLiteral("%    绝对湿度"));
        Label1 = new QLabel(QStringLiteral("g/m³"), GroupBox1);
        Label1->setObjectName(QStringLiteral("Label1"));
        Label1->setGeometry(x + 3, y + 2, textWidth(Label1->text()), 24);
    }
    for (QLineEdit* e :
         {static_cast<QLineEdit*>(leT), static_cast<QLineEdit*>(leRH), static_cast<QLineEdit*>(leAbsH)})
        connect(e, &QLineEdit::textChanged, this, [this, e] { recalc(e); });

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    outer->addLayout(body, 1);

    // Saturation table.
    sg = new QTableWidget(this);
    sg->setObjectName(QStringLiteral("sg"));
    sg->setAccessibleName(QStringLiteral("饱和湿度表"));
    sg->setColumnCount(2);
    sg->verticalHeader()->hide();
    sg->setFrameShape(QFrame::Box);
    sg->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sg->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    {
        QFont cellFont = f;
        cellFont.setPixelSize(13);
        sg->setFont(cellFont);
        QFont titleFont = f;
        titleFont.setPixelSize(16);
        sg->horizontalHeader()->setFont(titleFont);
    }
    body->addWidget(sg);

    // Range chart.
    GroupBox2 = new QGroupBox(QStringLiteral("给定温湿度范围，查看绝对湿度范围"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    body->addWidget(GroupBox2, 1);
    auto* chartLayout = new QVBoxLayout(GroupBox2);
    chartLayout->setContentsMargins(2, 2, 2, 2);
    chartLayout->setSpacing(2);

    GroupBox3 = new QGroupBox(QStringLiteral("温湿度范围"), GroupBox2);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    GroupBox3->setFixedHeight(129);
    chartLayout->addWidget(GroupBox3);
    {
        const QString minCaptions[] = {QStringLiteral("温度范围"), QStringLiteral("相对湿度范围"),
                                       QStringLiteral("绝对湿度范围")};
        const QString tildes[] = {QStringLiteral("℃~"), QStringLiteral("%~"), QStringLiteral("g/m³~")};
        const QString units[] = {QStringLiteral("℃"), QStringLiteral("%"), QStringLiteral("g/m³")};
        int minLabelWidth = 0, tildeWidth = 0, unitWidth = 0;
        for (int i = 0; i < 3; ++i) {
            minLabelWidth = std::max(minLabelWidth, textWidth(minCaptions[i]));
            tildeWidth = std::max(tildeWidth, textWidth(tildes[i]));
            unitWidth = std::max(unitWidth, textWidth(units[i]));
        }
        const int xMin = 16 + minLabelWidth + 3;
        const int xTilde = xMin + 64 + 3;
        const int xMax = xTilde + tildeWidth + 3;
        const int rowY[] = {26, 60, 94};
        QLabel* tildeLabels[3];
        TLabeledEdit* edits[6];
        const char* minNames[] = {"leMinT", "leMinRH", "leMinAbsH"};
        const char* maxNames[] = {"leMaxT", "leMaxRH", "leMaxAbsH"};
        const char* tildeNames[] = {"Label2", "Label3", "Label4"};
        for (int i = 0; i < 3; ++i) {
            auto* lo = new TLabeledEdit(GroupBox3, minNames[i], minCaptions[i], QRect(xMin, rowY[i], 64, 28),
                                        minLabelWidth, 24);
            tildeLabels[i] = new QLabel(tildes[i], GroupBox3);
            tildeLabels[i]->setObjectName(QLatin1String(tildeNames[i]));
            tildeLabels[i]->setGeometry(xTilde, rowY[i] + 2, tildeWidth, 24);
            auto* hi = new TLabeledEdit(GroupBox3, maxNames[i], units[i], QRect(xMax, rowY[i], 64, 28),
                                        unitWidth, 24);
            hi->EditLabel()->move(xMax + 64 + 3, hi->EditLabel()->y());
            hi->EditLabel()->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            for (TLabeledEdit* e : {lo, hi}) {
                e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                setBackground(e,
                              i < 2 ? QColor(Qt::white) : QApplication::palette(e).color(QPalette::Button));
            }
            edits[2 * i] = lo;
            edits[2 * i + 1] = hi;
        }
        leMinT = edits[0];
        leMaxT = edits[1];
        leMinRH = edits[2];
        leMaxRH = edits[3];
        leMinAbsH = edits[4];
        leMaxAbsH = edits[5];
        Label2 = tildeLabels[0];
        Label3 = tildeLabels[1];
        Label4 = tildeLabels[2];
        for (TLabeledEdit* e : {leMinAbsH, leMaxAbsH}) {
            e->setReadOnly(true);
            e->setFocusPolicy(Qt::NoFocus); // not in the tab order
        }
        for (TLabeledEdit* e : {leMinT, leMaxT, leMinRH, leMaxRH})
            connect(e, &QLineEdit::editingFinished, this, &TfraAbsRH::rangeChanged);

        sbtRestoreDefault = new TSpeedButton(GroupBox3);
        sbtRestoreDefault->setObjectName(QStringLiteral("sbtRestoreDefault"));
        sbtRestoreDefault->setText(QStringLiteral("默认值"));
        sbtRestoreDefault->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
        sbtRestoreDefault->setIconSize(QSize(32, 32));
        sbtRestoreDefault->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        sbtRestoreDefault->setGeometry(xMax + 64 + 3 + unitWidth + 24, 30, 80, 72);
        connect(sbtRestoreDefault, &QToolButton::clicked, this, &TfraAbsRH::sbtRestoreDefaultClick);
    }

    pb = new TChartBox(GroupBox2);
    pb->setObjectName(QStringLiteral("pb"));
    pb->OnPaint = [this](QPainter& p) { pbPaint(p); };
    pb->OnMouseMove = [this](int x, int y) { pbMouseMove(x, y); };
    pb->OnMouseLeave = [this] { pbMouseLeave(); };
    chartLayout->addWidget(pb, 1);

    FUpdating = false;
    FChartDrawn = false;
    fillSaturationTable();
    sbtRestoreDefault->click();
}

TfraAbsRH::~TfraAbsRH() = default;

void TfraAbsRH::fillSaturationTable() {
    auto title = [this](int column, const QString& text) {
        auto* item = new QTableWidgetItem(QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
        item->setTextAlignment(Qt::AlignCenter);
        sg->setHorizontalHeaderItem(column, item);
    };
    title(0, QStringLiteral("温度\r\n(℃)"));
    title(1, QStringLiteral("饱和湿度\r\n(g/m³)"));
    sg->horizontalHeader()->setFixedHeight(sg->verticalHeader()->defaultSectionSize() * 18 / 10);
    sg->setColumnWidth(1, 80);
    sg->setColumnWidth(0, 148 - 80);
    sg->setRowCount(31);
    for (int T = 15; T <= 45; ++T) {
        const int row = T - 15;
        const QString cells[] = {QString::number(T), formatTenths(RHToAbsH(T, 100))};
        for (int c = 0; c < 2; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            sg->setItem(row, c, item);
        }
    }
    // The columns show whole, beside the scroll bar the 31 rows need.
    sg->setFixedWidth(sg->columnWidth(0) + sg->columnWidth(1) + 2 * sg->frameWidth() +
                      sg->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, sg));
}

// ------------------------------------------------------------------ converter

bool TfraAbsRH::ParseEdit(QLineEdit* edit, double& value) {
    bool ok = false;
    const double v = numberLocale().toDouble(edit->text().trimmed(), &ok);
    // Infinity and NaN are no numbers a user means; they would only spread.
    ok = ok && std::isfinite(v);
    if (ok)
        value = v;
    setBackground(edit, ok ? QColor(0xFF, 0xFF, 0xFF) : QColor(0xFF, 0x00, 0x00));
    return ok;
}

void TfraAbsRH::recalc(QLineEdit* sender) {
    if (FUpdating)
        return;
    FUpdating = true;
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{FUpdating};

    double T;
    if (!ParseEdit(leT, T))
        return;
    const QColor computed = QApplication::palette().color(QPalette::ToolTipBase);
    if (sender != leAbsH) {
        double RH;
        if (!ParseEdit(leRH, RH))
            return;
        leAbsH->setText(formatTenths(RHToAbsH(T, RH)));
        setBackground(leAbsH, computed);
    } else {
        double AbsH;
        if (!ParseEdit(leAbsH, AbsH))
            return;
        leRH->setText(formatTenths(AbsHToRH(T, AbsH)));
        setBackground(leRH, computed);
    }
}

// ---------------------------------------------------------------- range chart

void TfraAbsRH::sbtRestoreDefaultClick() {
    leMinT->setText(formatTenths(25));
    leMaxT->setText(formatTenths(35));
    leMinRH->setText(formatTenths(60));
    leMaxRH->setText(formatTenths(70));
    chartChanged();
}

void TfraAbsRH::rangeChanged() {
    chartChanged();
}

// The range is computed where it changes, not in the paint handler, so that
// painting never writes into the edits; the buffer is redrawn at the next paint.
void TfraAbsRH::chartChanged() {
    FChartDrawn = false;
    FRangeValid = ComputeRangeChart();
    FBufferStale = true;
    pb->update();
}

bool TfraAbsRH::ComputeRangeChart() {
    if (!ParseEdit(leMinT, FMinT) || !ParseEdit(leMaxT, FMaxT) || !ParseEdit(leMinRH, FMinRH) ||
        !ParseEdit(leMaxRH, FMaxRH))
        return false;
    // A reversed range has no sound chart: drawn like an invalid entry.
    if (FMinT > FMaxT || FMinRH > FMaxRH)
        return false;

    const double tm = (FMinT + FMaxT) * 0.5;
    const double low = RHToAbsH(tm, FMinRH);
    const double high = RHToAbsH(tm, FMaxRH);
    const double mid = RHToAbsH(tm, (FMinRH + FMaxRH) * 0.5);

    int tMin, tMax, rhMin, rhMax;
    if (!intAxis(std::floor(FMinT) - 1, tMin) || !intAxis(std::floor(FMaxT) + 1, tMax) ||
        !intAxis(std::floor(AbsHToRH(FMaxT, low) / 5) * 5 - 5, rhMin) ||
        !intAxis(std::floor(AbsHToRH(FMinT, high) / 5) * 5 + 5, rhMax))
        return false;

    FLowAbsH = low;
    FHighAbsH = high;
    FMidAbsH = mid;
    leMinAbsH->setText(formatTenths(FLowAbsH));
    leMaxAbsH->setText(formatTenths(FHighAbsH));
    FTAxisMin = tMin;
    FTAxisMax = tMax;
    FTAxisStep = 1;
    FRHAxisMin = rhMin;
    FRHAxisMax = rhMax;
    FRHAxisStep = 5;
    return true;
}

void TfraAbsRH::PrepareBuffer() {
    FChartDrawn = false;
    FAxesDrawn = false;
    FBuffer = QImage(pb->size(), QImage::Format_RGB32);
    FBuffer.fill(Qt::black);
    FChartRect.setCoords(80, 30, FBuffer.width() - 30, FBuffer.height() - 30);
}

double TfraAbsRH::ChartXToT(int x) const {
    return FTAxisMin + double(FTAxisMax - FTAxisMin) * double(x - FChartRect.left()) /
                           double(FChartRect.right() - FChartRect.left());
}

double TfraAbsRH::ChartYToRH(int y) const {
    return FRHAxisMin + double(FRHAxisMax - FRHAxisMin) * double(FChartRect.bottom() - y) /
                            double(FChartRect.bottom() - FChartRect.top());
}

double TfraAbsRH::ChartPointToAbsH(int x, int y) const {
    return RHToAbsH(ChartXToT(x), ChartYToRH(y));
}

int TfraAbsRH::ChartRHToY(double rh) const {
    const double y =
        std::floor(FChartRect.bottom() - double(FChartRect.bottom() - FChartRect.top()) * (rh - FRHAxisMin) /
                                             double(FRHAxisMax - FRHAxisMin));
    // Far off the chart (a curve where the saturation is tiny) clamp rather than overflow.
    return int(std::clamp(y, -1e6, 1e6));
}

int TfraAbsRH::ChartAbsHToY(double t, double a) const {
    return ChartRHToY(AbsHToRH(t, a));
}

void TfraAbsRH::DrawAxes(QPainter& canvas) {
    if (!FRangeValid)
        return;
    int L = FChartRect.left(), T = FChartRect.top(), R = FChartRect.right(), B = FChartRect.bottom();

    QFont font = canvas.font();
    font.setPointSize(12);
    canvas.setFont(font);
    const QFontMetrics fm = canvas.fontMetrics();

    // Step counts and sizes first: a range or box with no room for a step
    // draws nothing at all.
    const QString tTitle = QStringLiteral("温度");
    const QString rhTitle = QStringLiteral("相对湿度");
    const int n = (FTAxisMax - FTAxisMin) / FTAxisStep;
    const int m = (FRHAxisMax - FRHAxisMin) / FRHAxisStep;
    if (n <= 0 || m <= 0)
        return;
    const int p = ((R - L) - fm.horizontalAdvance(tTitle) - 10) / n;
    const int q = ((B - T) - fm.height() / 2 - 5) / m;
    if (p <= 0 || q <= 0)
        return;

    canvas.setPen(QPen(Qt::white, 0));
    canvas.setBrush(Qt::white);
    lineTo(canvas, L, T, L, B);
    lineTo(canvas, L, B, R, B);
    canvas.drawPolygon(QPolygon({QPoint(L, T), QPoint(L - 3, T + 8), QPoint(L + 3, T + 8)}));
    canvas.drawPolygon(QPolygon({QPoint(R, B), QPoint(R - 8, B - 3), QPoint(R - 8, B + 3)}));

    canvas.setBrush(Qt::NoBrush);
    textOut(canvas, R - fm.horizontalAdvance(tTitle) / 2, B + 4, tTitle);

    R = L + n * p;
    for (int v = FTAxisMin; v <= FTAxisMax; v += FTAxisStep) {
        const int x = L + (v - FTAxisMin) * p;
        lineTo(canvas, x, B, x, B - 6);
        const QString label = Fmt(QStringLiteral("%d℃"), v);
        textOut(canvas, x - fm.horizontalAdvance(label) / 2, B + 4, label);
    }

    textOut(canvas, L - fm.horizontalAdvance(rhTitle) - 6, T - fm.height() / 2, rhTitle);
    T = B - m * q;
    for (int v = FRHAxisMin; v <= FRHAxisMax; v += FRHAxisStep) {
        const int y = B - (v - FRHAxisMin) / 5 * q;
        lineTo(canvas, L, y, L + 6, y);
        const QString label = Fmt(QStringLiteral("%d%%"), v);
        textOut(canvas, L - fm.horizontalAdvance(label) - 3, y - fm.height() / 2, label);
    }

    canvas.setPen(QPen(BorderGrey, 0, Qt::SolidLine));
    lineTo(canvas, L, T, R, T);
    lineTo(canvas, R, T, R, B);
    FChartRect.setCoords(L, T, R, B);
    FAxesDrawn = true;
}

void TfraAbsRH::DrawRange(QPainter& canvas) {
    if (!FRangeValid)
        return;
    // Only a chart whose axes were drawn has a sound geometry.
    if (!FAxesDrawn)
        return;
    const int L = FChartRect.left(), T = FChartRect.top(), R = FChartRect.right();

    const auto pen = [&canvas](const QColor& c) { canvas.setPen(QPen(c, 0, Qt::SolidLine)); };
    const auto pixel = [&canvas](int x, int y, const QColor& c) {
        canvas.setPen(QPen(c, 0, Qt::SolidLine));
        canvas.drawPoint(x, y);
    };
    const int yMinRH = ChartRHToY(FMinRH), yMaxRH = ChartRHToY(FMaxRH);
    for (int x = L; x <= R; ++x) {
        const double t = ChartXToT(x);
        if (t < FMinT)
            continue;
        if (t > FMaxT)
            break;
        canvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        pen(RHRangeGreen);
        lineTo(canvas, x, yMinRH, x, yMaxRH);
        const int ya = ChartAbsHToY(t, FLowAbsH), yb = ChartAbsHToY(t, FHighAbsH);
        pen(AbsHRangeGreen);
        lineTo(canvas, x, ya, x, yb);
        // The curves keep their own colours, as in the legend: set, not mixed.
        canvas.setCompositionMode(QPainter::CompositionMode_Source);
        pixel(x, ya, LowLineBlue);
        pixel(x, ChartAbsHToY(t, FMidAbsH), MidLineYellow);
        pixel(x, yb, HighLineRed);
    }

    QFont font = canvas.font();
    font.setPointSize(12);
    canvas.setFont(font);
    const QFontMetrics fm = canvas.fontMetrics();
    const QString first = QStringLiteral("温度+相对湿度确定的范围");
    const int w = fm.horizontalAdvance(first), h = fm.height();
    const int x0 = R - w - 3 * h - 10;
    int y = T + 10;
    struct Entry {
        QColor Colour;
        bool Filled;
        QString Text;
    };
    const Entry entries[] = {
        {RHRangeGreen, true, first},
        {AbsHRangeGreen, true, QStringLiteral("温度+绝对湿度确定的范围")},
        {HighLineRed, false, Fmt(QStringLiteral("绝对湿度上限 %.1fg/m³"), FHighAbsH)},
        {MidLineYellow, false, Fmt(QStringLiteral("绝对湿度中值 %.1fg/m³"), FMidAbsH)},
        {LowLineBlue, false, Fmt(QStringLiteral("绝对湿度下限 %.1fg/m³"), FLowAbsH)},
    };
    for (const Entry& e : entries) {
        canvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        pen(e.Colour);
        if (e.Filled)
            canvas.fillRect(QRect(QPoint(x0, y), QPoint(x0 + 3 * h - 1, y + h - 1)), e.Colour);
        else
            lineTo(canvas, x0, y + h / 2, x0 + 3 * h, y + h / 2);
        canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
        textOut(canvas, x0 + 3 * h + 3, y, e.Text);
        y += h + 3;
    }
    canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
    FChartDrawn = true;
}

void TfraAbsRH::DrawHover(QPainter& canvas, const QPoint& point) {
    const int x = point.x(), y = point.y();
    if (!FChartDrawn || x < 0 || y < 0 || x > pb->width() || y > pb->height())
        return;
    canvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    canvas.setPen(QPen(CrosshairColour, 0, Qt::DotLine));
    lineTo(canvas, x, 0, x, pb->height());
    lineTo(canvas, 0, y, pb->width(), y);
    canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);

    if (!FChartRect.contains(point))
        return;
    const QString text =
        Fmt(QStringLiteral("%.1f℃，%.1f%%(%.1fg/m³)"), ChartXToT(x), ChartYToRH(y), ChartPointToAbsH(x, y));
    canvas.setFont(pb->font());
    const QFontMetrics fm = canvas.fontMetrics();
    const int w = fm.horizontalAdvance(text), h = fm.height();
    // The outline adds a pixel: the box covers x + 3 … x + w + 8.
    QRect box(QPoint(x + 3, y + 3), QPoint(x + w + 7, y + h + 7));
    // Near the right or bottom edge the box would be cut off and unreadable:
    // it turns to the other side of the point there.
    if (box.right() + 1 >= pb->width())
        box.moveRight(x - 4);
    if (box.bottom() + 1 >= pb->height())
        box.moveBottom(y - 4);
    canvas.setPen(QPen(ValueBoxGrey, 0, Qt::SolidLine));
    canvas.setBrush(ValueBoxGrey);
    canvas.drawRoundedRect(box, 3, 3);
    canvas.setPen(Qt::white);
    textOut(canvas, box.left() + 3, box.top() + 3, text);
}

void TfraAbsRH::pbPaint(QPainter& painter) {
    if (FBufferStale || FBuffer.size() != pb->size()) {
        FBufferStale = false;
        PrepareBuffer();
        if (!FBuffer.isNull()) {
            QPainter canvas(&FBuffer);
            canvas.setFont(pb->font());
            DrawAxes(canvas);
            DrawRange(canvas);
        }
    }
    if (FHovering && FChartDrawn) {
        QImage frame = FBuffer.copy();
        {
            QPainter canvas(&frame);
            DrawHover(canvas, FHoverPoint);
        }
        painter.drawImage(0, 0, frame);
    } else {
        painter.drawImage(0, 0, FBuffer);
    }
}

void TfraAbsRH::pbMouseMove(int X, int Y) {
    FHovering = true;
    FHoverPoint = QPoint(X, Y);
    pb->update();
}

void TfraAbsRH::pbMouseLeave() {
    FHovering = false;
    pb->update();
}
