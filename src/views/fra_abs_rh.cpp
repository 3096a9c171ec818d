/*
 * Two calculators share this view: a converter that recalculates on each text change, and a range
 * panel that recomputes once an edit is finished. The converter writes its answer into another of
 * its own edits, so FUpdating keeps that write from starting a second calculation. The range panel
 * passes its four numbers to the model inside the chart drawing, writes the resulting limits back
 * and has the chart box redraw. ParseEdit reads the numbers for both and turns an unreadable edit
 * red. The constructor ends by clicking the default button, which needs the edits and the chart to
 * exist.
 */
#include "views/fra_abs_rh.h"

#include "base/format.h"
#include "plant/humidity.h"
#include "views/abs_h_chart.h"
#include "widgets/chart_box.h"
#include "widgets/labeled_edit.h"
#include "widgets/speed_button.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {


// Numbers as the user's locale writes them, without thousands grouping.
QLocale numberLocale() {
    QLocale l;
    // Rejecting separators matters when reading: where the comma groups thousands, "1,234" fails
    // to parse instead of quietly becoming 1234.
    l.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return l;
}

// The edits hold this rounded text, and later calculations parse it back, so a computed value is
// carried on with one decimal only.
QString formatTenths(double v) {
    return numberLocale().toString(v, 'f', 1);
}

void setBackground(QLineEdit* edit, const QColor& c) {
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, c);
    edit->setPalette(p);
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
        // x runs along the row: each call to edit moves it past the caption and a gap of 3, places
        // the 80 pixel box there and moves it past the box. The order of the three calls is
        // therefore the order on screen, and a caption also carries the unit of the box before it.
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
    // textChanged fires for setText as well as for typing, so the value recalc writes comes back
    // here; FUpdating makes that second call return at once.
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
        // The widest text of each kind sets its column's width, so the three rows line up whatever
        // font is in use.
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
            // The upper edit's label holds the unit, so it is moved from its own place to 3 pixels
            // right of the 64 pixel box.
            hi->EditLabel()->move(xMax + 64 + 3, hi->EditLabel()->y());
            hi->EditLabel()->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            for (TLabeledEdit* e : {lo, hi}) {
                e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                setBackground(e,
                              i < 2 ? QColor(Qt::white) : QApplication::palette(e).color(QPalette::Button));
            }
            // Lower bounds take the even places and upper bounds the odd ones: row 1, relative
            // humidity, fills edits[2] and edits[3]. The assignments after the loop depend on this
            // order.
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
        // editingFinished comes on Enter or loss of focus, so a half-typed number does not redraw
        // the chart. It is not emitted for setText, which is why sbtRestoreDefaultClick calls
        // chartChanged itself.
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

    auto chart = std::make_unique<TAbsHChartDrawing>();
    // The plain pointer is taken before the move, since the unique_ptr is empty afterwards; it
    // stays valid as long as pb, which owns the drawing.
    FChart = chart.get();
    pb = new TChartBox(std::move(chart), GroupBox2);
    pb->setObjectName(QStringLiteral("pb"));
    // The crosshair stands in for the mouse cursor.
    pb->setCursor(Qt::BlankCursor);
    pb->Prepare = [this] { FChart->Font = pb->font(); };
    chartLayout->addWidget(pb, 1);

    FUpdating = false;
    fillSaturationTable();
    // click() runs the slot at once, giving the four edits their values and the chart its first
    // range. It has to follow the creation of pb and FChart, both of which chartChanged uses.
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
    // The titles have two lines, so the heading is 1.8 times a row's height: rows of 30 pixels
    // give 54.
    sg->horizontalHeader()->setFixedHeight(sg->verticalHeader()->defaultSectionSize() * 18 / 10);
    sg->setColumnWidth(1, 80);
    sg->setColumnWidth(0, 148 - 80);
    sg->setRowCount(31);
    for (int T = 15; T <= 45; ++T) {
        // The row is the temperature less 15, so 20 ℃ stands in row 5 and 45 ℃ in row 30, the last
        // of the 31.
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
    // value is written only on success, so callers may pass an uninitialised variable as long as
    // they use it only after true. Success paints the edit white, which also removes an earlier
    // red or the colour of a computed result.
    bool ok = false;
    const double v = numberLocale().toDouble(edit->text().trimmed(), &ok);
    // Infinity and NaN are no numbers a user means; they would only spread.
    ok = ok && std::isfinite(v);
    if (ok)
        value = v;
    setBackground(edit, ok ? QColor(0xFF, 0xFF, 0xFF) : QColor(0xFF, 0x00, 0x00));
    return ok;
}

// The edit that changed picks the direction: a new absolute humidity gives a new relative one,
// while a change of temperature or relative humidity gives a new absolute one. If an input cannot
// be read, the other side keeps its last text.
void TfraAbsRH::recalc(QLineEdit* sender) {
    if (FUpdating)
        return;
    FUpdating = true;
    // The destructor lowers the flag on each way out, including the early returns for unreadable
    // input; left raised, it would silence the converter for good.
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{FUpdating};

    double T;
    if (!ParseEdit(leT, T))
        return;
    // This colour marks the edit that holds the result. When the direction turns round, ParseEdit
    // whitens that edit as it becomes an input, and the mark goes to the other one.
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
// painting never writes into the edits; the chart is redrawn at the next paint.
void TfraAbsRH::chartChanged() {
    // The result is not needed here: the box is redrawn after a failure too, so the chart does not
    // go on showing the range before.
    ComputeRangeChart();
    pb->Invalidate();
}

bool TfraAbsRH::ComputeRangeChart() {
    double minT, maxT, minRH, maxRH;
    // The test stops at the first edit that cannot be read, so those after it are neither parsed
    // nor recoloured. The model is then invalidated, while the two result edits keep their text.
    if (!ParseEdit(leMinT, minT) || !ParseEdit(leMaxT, maxT) || !ParseEdit(leMinRH, minRH) ||
        !ParseEdit(leMaxRH, maxRH)) {
        FChart->Model.Invalidate();
        return false;
    }
    TAbsHChartModel& m = FChart->Model;
    // The result edits are written only after the model accepts the range, because LowAbsH and
    // HighAbsH are read from it.
    if (!m.SetRange(minT, maxT, minRH, maxRH))
        return false;
    leMinAbsH->setText(formatTenths(m.LowAbsH));
    leMaxAbsH->setText(formatTenths(m.HighAbsH));
    return true;
}
