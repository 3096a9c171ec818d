#include "views/daily_report.h"

#include "base/exception.h"
#include "base/format.h"
#include "base/user_messages.h"
#include "plant/op_desc.h"
#include "plant/temperature_stats.h"
#include "plant/threshold_change.h"
#include "store/op_log_store.h"
#include "store/store_interfaces.h"
#include "views/env_chart.h"

#include <QFont>
#include <QFontMetricsF>
#include <QIODevice>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

#include <algorithm>

namespace {

constexpr int Dpi = 300;
// The chart is drawn as on a screen of this size: its margins and fonts are
// made for screen pixels, and the page shows it about as large as a window.
constexpr QSize ChartPixels(1000, 480);

double mm(double v) {
    return v / 25.4 * Dpi;
}

// The faces the program's forms use for Chinese text, then those that stand
// in for them; all TrueType, which the writer embeds.
QFont reportFont(double points, bool bold = false) {
    QFont f;
    f.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("AR PL UMing CN"),
                   QStringLiteral("WenQuanYi Zen Hei")});
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// The report laid out before anything is drawn, so every footer can say how
// many pages there are. Each page is a list of drawings, each placed at its
// top in page coordinates.
class TPages {
public:
    using TDraw = std::function<void(QPainter&)>;

    explicit TPages(const QRectF& body) : FBody(body), FY(body.top()) { FPages.emplace_back(); }
    double Width() const { return FBody.width(); }
    // Room for h more on this page, or a fresh page; a page that is still
    // empty takes whatever comes.
    void Need(double h) {
        if (FY + h > FBody.bottom() && FY > FBody.top())
            NewPage();
    }
    void NewPage() {
        FPages.emplace_back();
        FY = FBody.top();
    }
    // A drawing h high below what came before.
    void Add(double h, TDraw draw) {
        Need(h);
        FPages.back().push_back({FY, std::move(draw)});
        FY += h;
    }
    void Space(double h) { FY = std::min(FY + h, FBody.bottom()); }
    // What is left of this page, and what a fresh page holds.
    double Room() const { return FBody.bottom() - FY; }
    double Height() const { return FBody.height(); }

    struct TPlaced {
        double Top;
        TDraw Draw;
    };
    const std::vector<std::vector<TPlaced>>& Pages() const { return FPages; }

private:
    QRectF FBody;
    double FY;
    std::vector<std::vector<TPlaced>> FPages;
};

// A table of lines of text; a row of several lines ("\r\n" between them) grows.
// Rows flow onto the next page with the header again.
struct TTable {
    std::vector<double> Widths; // shares of the page's width
    std::vector<Qt::Alignment> Aligns;
    QStringList Header;
    struct TRow {
        QStringList Cells;
        bool Bold = false;
    };
    std::vector<TRow> Rows;
};

class TReportLayout {
public:
    TReportLayout(QPaintDevice* device, TPages& pages)
        : FDevice(device), FPages(pages), FText(reportFont(9)), FBold(reportFont(9, true)),
          FLine(QFontMetricsF(FText, device).lineSpacing()) {}

    void Text(const QFont& font, const QString& left, const QString& right = {}, bool centred = false) {
        const double h = QFontMetricsF(font, FDevice).lineSpacing();
        const double w = FPages.Width();
        FPages.Add(h, [=](QPainter& p) {
            p.setFont(font);
            p.setPen(Qt::black);
            p.drawText(QRectF(0, 0, w, h), (centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter,
                       left);
            if (!right.isEmpty())
                p.drawText(QRectF(0, 0, w, h), Qt::AlignRight | Qt::AlignVCenter, right);
        });
    }

    void Table(const TTable& t) {
        const double pad = mm(0.8);
        const auto heightOf = [&](qsizetype lines) { return double(lines) * FLine + 2 * pad; };
        const auto linesOf = [](const QStringList& cells) {
            qsizetype lines = 1;
            for (const QString& c : cells)
                lines = std::max(lines, c.count(QLatin1String("\r\n")) + 1);
            return lines;
        };
        const double header = heightOf(linesOf(t.Header));
        const auto headerHere = [&] { Row(t, t.Header, header, true, true); };
        bool headed = false;
        for (size_t r = 0; r <= t.Rows.size(); ++r) {
            const qsizetype lines = r < t.Rows.size() ? linesOf(t.Rows[r].Cells) : 0;
            const double h = lines ? heightOf(lines) : 0;
            if (!headed) {
                FPages.Need(header + std::min(h, heightOf(1)));
                headerHere();
                headed = true;
            }
            if (r == t.Rows.size())
                break;
            const TTable::TRow& row = t.Rows[r];
            if (h > FPages.Room() && h <= FPages.Height() - header) {
                // A row that fits a page is never split: it moves on whole.
                FPages.NewPage();
                headerHere();
            } else if (h > FPages.Room() && FPages.Room() < heightOf(3)) {
                // A row taller than a page starts where a few of its lines fit.
                FPages.NewPage();
                headerHere();
            }
            splitRow(t, row, lines, headerHere);
        }
    }

    void Space(double h) { FPages.Space(h); }
    TPages& Pages() { return FPages; }

private:
    // The row's lines in slices as high as each page allows (one slice when
    // it fits): a row taller than a page (a reading that held its extreme
    // for hours lists every time) flows on over as many pages as it needs,
    // the header again on each, and the footer's place is never drawn on.
    // Cells of a single line (the item and its value) stand beside every
    // slice.
    void splitRow(const TTable& t, const TTable::TRow& row, qsizetype lines,
                  const std::function<void()>& headerHere) {
        const double pad = mm(0.8);
        std::vector<QStringList> cells;
        for (const QString& c : row.Cells)
            cells.push_back(c.split(QStringLiteral("\r\n")));
        qsizetype from = 0;
        while (from < lines) {
            const qsizetype fit = std::max<qsizetype>(1, qsizetype((FPages.Room() - 2 * pad - 0.01) / FLine));
            const qsizetype n = std::min(fit, lines - from);
            QStringList slice;
            for (const QStringList& c : cells)
                slice.append(c.size() == 1 ? c.first() : c.mid(from, n).join(QStringLiteral("\r\n")));
            Row(t, slice, double(n) * FLine + 2 * pad, row.Bold, false);
            from += n;
            if (from < lines) {
                FPages.NewPage();
                headerHere();
            }
        }
    }

    void Row(const TTable& t, const QStringList& cells, double h, bool bold, bool isHeader) {
        const double w = FPages.Width(), pad = mm(0.8);
        const QFont font = bold ? FBold : FText;
        FPages.Add(h, [=, widths = t.Widths, aligns = t.Aligns](QPainter& p) {
            p.setFont(font);
            const QFontMetricsF fm(font, p.device());
            if (isHeader)
                p.fillRect(QRectF(0, 0, w, h), QColor(230, 230, 230));
            p.setPen(QPen(QColor(150, 150, 150), 0));
            p.drawLine(QPointF(0, h), QPointF(w, h));
            if (isHeader)
                p.drawLine(QPointF(0, 0), QPointF(w, 0));
            double x = 0;
            for (size_t c = 0; c < widths.size(); ++c) {
                const double cw = widths[c] * w;
                const QRectF cell(x + pad, pad, cw - 2 * pad, h - 2 * pad);
                QStringList lines = cells.value(qsizetype(c)).split(QStringLiteral("\r\n"));
                // A text wider than its column is cut short, never drawn over the next.
                for (QString& l : lines)
                    l = fm.elidedText(l, Qt::ElideRight, cell.width());
                p.setPen(Qt::black);
                p.drawText(cell, int(isHeader ? Qt::AlignHCenter : aligns[c]) | Qt::AlignTop,
                           lines.join(QLatin1Char('\n')));
                x += cw;
            }
        });
    }

    QPaintDevice* FDevice;
    TPages& FPages;
    QFont FText, FBold;
    double FLine;
};

QString limitsText(const TEnvLimits& l) {
    return Fmt(QStringLiteral("报警限：温度 %.1f～%.1f℃，相对湿度 %.1f～%.1f%%"), l.TempMin, l.TempMax, l.RHMin,
               l.RHMax);
}

// Hands the PDF writer's bytes on to the device and keeps the first refusal:
// the writer itself takes no notice of a failed write and would go on to
// the end as if the file were whole.
class TCheckedOutput : public QIODevice {
public:
    explicit TCheckedOutput(QIODevice* device) : FDevice(device) { open(WriteOnly | Unbuffered); }
    bool isSequential() const override { return true; }
    bool Failed() const { return FFailed; }
    // An EInOutError with the device's reason, once it has refused a write.
    void Check() const {
        if (FFailed)
            throw EInOutError(FDevice->errorString());
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        if (!FFailed && FDevice->write(data, size) != size)
            FFailed = true;
        return FFailed ? -1 : size;
    }

private:
    QIODevice* FDevice;
    bool FFailed = false;
};

void drawFooter(QPainter& p, const QRectF& footer, int page, int pages) {
    p.setPen(QPen(Qt::black, 0));
    p.drawLine(footer.topLeft(), footer.topRight());
    p.setFont(reportFont(9));
    const QRectF text = footer.adjusted(0, mm(1.5), 0, 0);
    p.drawText(text, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("审核签字：________  日期：________"));
    p.drawText(text, Qt::AlignRight | Qt::AlignTop,
               QStringLiteral("第 %1 页 / 共 %2 页").arg(page).arg(pages));
}

} // namespace

bool GatherDailyReport(TDailyReport& report, const IRecordsStore& recordsStore,
                       const IThresholdsStore& thresholdsStore, const QStringList& areaMachines,
                       const QStringList& machines, const std::function<bool(int machinesRead)>& progress) {
    const TDateTime from = DayStart(report.Day), to = DayEnd(report.Day);
    TMachineEnvRange range;
    std::map<QString, TEnvLimits> limits;
    {
        THourglass hourglass;
        // The extremes as the view's table finds them, over all the area's machines.
        if (!areaMachines.isEmpty())
            recordsStore.LoadRange(range, from, to, areaMachines);
        if (!machines.isEmpty())
            limits = thresholdsStore.ReadLimits(machines);
    }
    report.Extremes = RangeRowTexts(range);
    report.Machines.clear();
    for (int i = 0; i < int(machines.size()); ++i) {
        if (progress && !progress(i))
            return false;
        const QString& num = machines[i];
        auto records = std::make_shared<TMachineEnvRecords>();
        {
            THourglass hourglass;
            recordsStore.Load(*records, from, to, {num});
        }
        const auto found = limits.find(num);
        TDailyReportMachine m{num, records, found != limits.end() ? found->second : TEnvLimits{}, {}};
        m.Periods.Build(*records, {{num, m.Limits}}, from, to, {num});
        report.Machines.push_back(std::move(m));
    }
    return !progress || progress(int(machines.size()));
}

QStringList DailyActionTypes() {
    return {QStringLiteral("报警确认"), QStringLiteral("报警屏蔽"), QStringLiteral("报警屏蔽解除"),
            ThresholdChangeOpType};
}

void GatherDailyActions(TDailyReport& report, const IOpLogStore& opLog, const QStringList& areaMachines) {
    THourglass hourglass;
    TOpJournalFilter f;
    f.From = DayStart(report.Day);
    f.To = DayEnd(report.Day);
    TOpJournalWalk walk(f, OpLogStartBefore(opLog, f.To));
    const QStringList types = DailyActionTypes();
    QList<TOpLogRow> rows;
    for (const TOpLogRow& row : WalkOpLog(opLog, walk, 0))
        if (types.contains(row.Type) && areaMachines.contains(JournalColumns(row).Machine))
            rows.prepend(row); // the walk reads newest first
    report.Actions = rows;
}

QStringList DailyActionCells(const TOpLogRow& row) {
    const QString time = FormatDateTime(QStringLiteral("hh:nn:ss"), row.Time);
    if (row.Type == ThresholdChangeOpType) {
        if (const auto c = ParseThresholdChange(row.Desc)) {
            const auto change = [](const QString& name, double a, double b, double c2, double d) {
                return QStringLiteral("%1 %2 → %3").arg(name, RangeText(a, b), RangeText(c2, d));
            };
            const TEnvLimits& b = c->Before.Limits;
            const TEnvLimits& a = c->After.Limits;
            const QString what =
                QStringList{change(QStringLiteral("T"), b.TempMin, b.TempMax, a.TempMin, a.TempMax),
                            change(QStringLiteral("RH"), b.RHMin, b.RHMax, a.RHMin, a.RHMax),
                            change(QStringLiteral("AbsH"), c->Before.AbsHMin, c->Before.AbsHMax, c->After.AbsHMin,
                                   c->After.AbsHMax)}
                    .join(QStringLiteral("\r\n")) +
                (c->BeforeDefaults ? QStringLiteral("\r\n（原为默认值）") : QString());
            return {time, row.Type, c->Machine, what, c->Reason, row.Operator};
        }
    }
    const TJournalColumns c = JournalColumns(row);
    const std::optional<TOpDescFields> fields = ParseOpDesc(row.Desc);
    const QString kind = fields ? OpDescValue(*fields, QStringLiteral("kind")) : QString();
    QString note = fields ? OpDescValue(*fields, QStringLiteral("comment")) : row.Desc;
    if (fields && note.isEmpty())
        note = OpDescValue(*fields, QStringLiteral("reason"));
    return {time, row.Type, c.Machine, kind, note, row.Operator};
}

QString FileNamePart(const QString& text) {
    static const QRegularExpression bad(QStringLiteral("[\\\\/:*?\"<>|\\s]+"));
    QString part = text;
    part.replace(bad, QStringLiteral("_"));
    return part;
}

QString DailyReportFileName(const QString& areaTitle, const QDate& day) {
    return QStringLiteral("%1_日报_%2.pdf")
        .arg(FileNamePart(areaTitle), day.toString(QStringLiteral("yyyy-MM-dd")));
}

TDateTime DayStart(const QDate& day) {
    return ToDateTime(QDateTime(day, QTime(0, 0)));
}

TDateTime DayEnd(const QDate& day) {
    return DayStart(day.addDays(1));
}

bool WriteDailyReport(const TDailyReport& report, QIODevice* device,
                      const std::function<bool(int machinesDone)>& progress) {
    TCheckedOutput out(device);
    QPdfWriter writer(&out);
    writer.setResolution(Dpi);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(15, 12, 15, 12), QPageLayout::Millimeter));
    const QString day = report.Day.toString(QStringLiteral("yyyy-MM-dd"));
    writer.setTitle(QStringLiteral("%1 温湿度日报 %2").arg(report.AreaTitle, day));
    writer.setCreator(QStringLiteral("Merolan"));
    const QRectF paper = writer.pageLayout().paintRectPixels(Dpi).translated(
        -writer.pageLayout().paintRectPixels(Dpi).topLeft());
    const double footerHeight = mm(9);
    const QRectF footer(paper.left(), paper.bottom() - footerHeight + mm(2), paper.width(),
                        footerHeight - mm(2));
    TPages pages(QRectF(paper.left(), paper.top(), paper.width(), paper.height() - footerHeight));
    TReportLayout layout(&writer, pages);

    layout.Text(reportFont(16, true), QStringLiteral("【%1】温湿度日报").arg(report.AreaTitle), {}, true);
    layout.Space(mm(2));
    layout.Text(
        reportFont(10), QStringLiteral("日期：%1（00:00–24:00）").arg(day),
        QStringLiteral("生成时间 %1").arg(report.MadeAt.toString(QStringLiteral("yyyy-MM-dd hh:mm"))));
    layout.Space(mm(4));

    layout.Text(reportFont(12, true), QStringLiteral("全天温湿度范围"));
    layout.Space(mm(1));
    TTable extremes{
        {0.22, 0.18, 0.2, 0.4},
        {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter, Qt::AlignLeft},
        {QStringLiteral("项目"), QStringLiteral("值"), QStringLiteral("时间"), QStringLiteral("机台号")},
        {}};
    for (const TRangeRowText& r : report.Extremes)
        extremes.Rows.push_back(
            {{r.Item, r.Value, r.Times.join(QLatin1String("\r\n")), r.Machines.join(QLatin1String("\r\n"))}});
    layout.Table(extremes);

    layout.Space(mm(6));
    layout.Text(reportFont(12, true), QStringLiteral("报警与操作"));
    layout.Space(mm(1));
    TTable actions{{0.1, 0.12, 0.1, 0.34, 0.2, 0.14},
                   {Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft},
                   {QStringLiteral("时间"), QStringLiteral("类型"), QStringLiteral("机台号"), QStringLiteral("内容"),
                    QStringLiteral("备注/原因"), QStringLiteral("操作人")},
                   {}};
    for (const TOpLogRow& row : report.Actions)
        actions.Rows.push_back({DailyActionCells(row)});
    if (actions.Rows.empty())
        actions.Rows.push_back({{QString(), QStringLiteral("当日无报警确认、屏蔽或阈值修改"), QString(), QString(),
                                 QString(), QString()}});
    layout.Table(actions);
    layout.Space(mm(2));
    layout.Text(reportFont(10, true), QStringLiteral("当日超限时段"));
    layout.Space(mm(1));
    TTable excursions{
        {0.12, 0.2, 0.22, 0.22, 0.12, 0.12},
        {Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight},
        TOutOfLimitsTable::Header(),
        {}};
    for (const TDailyReportMachine& m : report.Machines)
        for (int r = 0; r < m.Periods.RowCount(); ++r)
            if (!m.Periods.IsTotal(r) && !m.Periods.Periods().empty())
                excursions.Rows.push_back({m.Periods.Row(r)});
    if (excursions.Rows.empty())
        excursions.Rows.push_back({{QString(), QStringLiteral("无"), QString(), QString(), QString(), QString()}});
    layout.Table(excursions);

    const double chartHeight = pages.Width() * ChartPixels.height() / ChartPixels.width();
    const QFont heading = reportFont(12, true);
    const double headingHeight = QFontMetricsF(heading, &writer).lineSpacing();
    int chartsDrawn = 0;
    const TDateTime from = DayStart(report.Day), to = DayEnd(report.Day);
    for (const TDailyReportMachine& m : report.Machines) {
        layout.Space(mm(6));
        // The machine's title and curves stay on one page.
        pages.Need(headingHeight + mm(1) + chartHeight);
        const QString title = QStringLiteral("机台 %1").arg(m.MachineNum);
        // The day's mean kinetic temperature beside the limits it is judged by.
        TTemperatureStats stats;
        if (m.Records) {
            const auto [first, last] = m.Records->FindMachine(m.MachineNum);
            stats = TemperatureStats(m.Records->Recs, first, last + 1, to);
        }
        const QString limits =
            limitsText(m.Limits) + QStringLiteral("　平均动力学温度 %1").arg(FormatMkt(stats.Mkt));
        const double w = pages.Width();
        pages.Add(headingHeight + mm(1), [=, &m](QPainter& p) {
            p.setPen(Qt::black);
            p.setFont(heading);
            p.drawText(QRectF(0, 0, w, headingHeight), Qt::AlignLeft | Qt::AlignVCenter, title);
            p.setFont(reportFont(9));
            p.drawText(QRectF(0, 0, w, headingHeight), Qt::AlignRight | Qt::AlignVCenter, limits);
        });
        pages.Add(chartHeight, [=, &m, &chartsDrawn](QPainter& p) {
            TEnvChartDrawing chart;
            chart.Model.Machines = {m.MachineNum};
            chart.Model.FromTime = from;
            chart.Model.ToTime = to;
            chart.Model.Limits = {{m.MachineNum, m.Limits}};
            chart.Model.TakeRecords(m.Records.get());
            QImage image(ChartPixels, QImage::Format_RGB32);
            chart.Paint(image);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRectF(0, 0, w, chartHeight), image);
            ++chartsDrawn;
        });
        layout.Space(mm(2));
        TTable periods{
            {0.12, 0.2, 0.22, 0.22, 0.12, 0.12},
            {Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight},
            TOutOfLimitsTable::Header(),
            {}};
        for (int r = 0; r < m.Periods.RowCount(); ++r)
            periods.Rows.push_back({m.Periods.Row(r), m.Periods.IsTotal(r)});
        layout.Table(periods);
    }

    QPainter p;
    if (!p.begin(&writer))
        throw EInOutError(QStringLiteral("无法生成 PDF"));
    const int count = int(pages.Pages().size());
    for (int n = 0; n < count; ++n) {
        if (n > 0)
            writer.newPage();
        // A refused write ends the report at the page it broke on, not
        // after drawing the rest for nothing.
        out.Check();
        for (const TPages::TPlaced& d : pages.Pages()[size_t(n)]) {
            p.save();
            p.translate(0, d.Top);
            d.Draw(p);
            p.restore();
            if (progress && !progress(chartsDrawn))
                return false;
        }
        drawFooter(p, footer, n + 1, count);
    }
    if (!p.end() && !out.Failed())
        throw EInOutError(QStringLiteral("无法生成 PDF"));
    out.Check();
    return true;
}
