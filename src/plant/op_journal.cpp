/*
 * Selects operation log rows and lays them out for display and export. A walk is fed pages of rows
 * from the newest down, passes each row through the filter and decides when to stop.
 * JournalColumns interprets a row's description, and both the text filter and the cells rely on
 * it, so a search for a machine finds what the machine column shows. The CSV is built from the
 * same header and cells.
 */
#include "plant/op_journal.h"

#include "base/exception.h"
#include "plant/op_desc.h"
#include "plant/records_export.h"
#include "plant/threshold_change.h"

#include <QIODevice>

// Matches compares the type exactly, so these strings must be spelled as the rows store them.
QStringList JournalOpTypes() {
    return {QStringLiteral("阈值修改"), QStringLiteral("签名失败"),     QStringLiteral("报警确认"),
            QStringLiteral("报警屏蔽"), QStringLiteral("报警屏蔽解除"), QStringLiteral("登录成功"),
            QStringLiteral("登录注销"), QStringLiteral("登录失败")};
}

namespace {

bool operatorMatches(const QString& op, const QString& wanted) {
    if (op.compare(wanted, Qt::CaseInsensitive) == 0)
        return true;
    // "login_id(name)", as the login rows name a person.
    const qsizetype open = op.indexOf(QLatin1Char('('));
    // At least one character must stand before the bracket. Splitting at the first "(" lets the
    // name hold brackets itself: "a1(B (C))" gives "a1" and "B (C)".
    if (open > 0 && op.endsWith(QLatin1Char(')')))
        return op.left(open).compare(wanted, Qt::CaseInsensitive) == 0 ||
               op.mid(open + 1, op.size() - open - 2).compare(wanted, Qt::CaseInsensitive) == 0;
    return false;
}

} // namespace

bool TOpJournalFilter::Matches(const TOpLogRow& row) const {
    if (row.Time < From || row.Time >= To)
        return false;
    if (!Type.isEmpty() && row.Type != Type)
        return false;
    if (!Operator.trimmed().isEmpty() && !operatorMatches(row.Operator, Operator.trimmed()))
        return false;
    // The text comes last because it may need the description parsed; the cheaper tests drop most
    // rows' worth of that work when they fail.
    const QString text = Text.trimmed();
    if (text.isEmpty())
        return true;
    return JournalColumns(row).Machine.contains(text, Qt::CaseInsensitive) ||
           row.Desc.contains(text, Qt::CaseInsensitive);
}

QList<TOpLogRow> TOpJournalWalk::Take(const QList<TOpLogRow>& page, int pageRows) {
    QList<TOpLogRow> matched;
    if (FDone)
        return matched;
    FRead += page.size();
    for (const TOpLogRow& row : page) {
        if (FFilter.Matches(row))
            matched.append(row);
        // Moves on for rows that do not match as well, otherwise the next page would start too
        // high and read them again.
        FBefore = row.LogID;
        FReached = qMin(FReached, row.Time);
    }
    // pageRows must be the number of rows asked for, as a smaller page is taken for the end of the
    // log. The empty test guards back(). With a range from 08:00, the walk stops once a page's
    // last row is earlier than 07:00.
    if (page.size() < pageRows || page.isEmpty() || page.back().Time < FFilter.From - JournalTimeMarginDays)
        FDone = true;
    return matched;
}

TJournalColumns JournalColumns(const TOpLogRow& row) {
    TJournalColumns c;
    // A limit change whose description does not parse falls through to the general reading below.
    if (row.Type == ThresholdChangeOpType) {
        if (const auto change = ParseThresholdChange(row.Desc)) {
            const auto ranges = [](const TEnvThresholds& t) {
                return QStringLiteral("T %1 / RH %2 / AbsH %3")
                    .arg(RangeText(t.Limits.TempMin, t.Limits.TempMax),
                         RangeText(t.Limits.RHMin, t.Limits.RHMax), RangeText(t.AbsHMin, t.AbsHMax));
            };
            c.Machine = change->Machine;
            c.Before =
                ranges(change->Before) + (change->BeforeDefaults ? QStringLiteral(" (默认)") : QString());
            c.After = ranges(change->After);
            c.Comment = change->Reason;
            return c;
        }
    }
    const std::optional<TOpDescFields> fields = ParseOpDesc(row.Desc);
    if (!fields) {
        c.Comment = row.Desc;
        return c;
    }
    c.Machine = OpDescValue(*fields, QStringLiteral("machine"));
    const QString kind = OpDescValue(*fields, QStringLiteral("kind"));
    QStringList parts;
    if (!kind.isEmpty())
        parts << kind;
    for (const char* key : {"comment", "reason"})
        if (const QString v = OpDescValue(*fields, QLatin1String(key)); !v.isEmpty())
            parts << v;
    // Fields kind=ack and comment=ok give "ack：ok"; when none of the three has a value, the whole
    // description is shown so that nothing is hidden.
    c.Comment = parts.isEmpty() ? row.Desc : parts.join(QStringLiteral("："));
    return c;
}

QStringList JournalHeader() {
    return {QStringLiteral("时间"),   QStringLiteral("操作人"), QStringLiteral("客户端"),
            QStringLiteral("类型"),   QStringLiteral("机台"),   QStringLiteral("修改前"),
            QStringLiteral("修改后"), QStringLiteral("说明")};
}

// The order must stay that of JournalHeader, since cells and headings are matched by position
// alone.
QStringList JournalCells(const TOpLogRow& row) {
    const TJournalColumns c = JournalColumns(row);
    return {FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), row.Time),
            row.Operator,
            row.Client,
            row.Type,
            c.Machine,
            c.Before,
            c.After,
            c.Comment};
}

// The whole file is gathered in memory and written in one call, so a single comparison catches
// both an error (-1) and a short write.
void ExportJournalCsv(const QList<TOpLogRow>& rows, QIODevice* device) {
    QByteArray out = QByteArrayLiteral("\xEF\xBB\xBF");
    const auto line = [&out](const QStringList& cells) {
        for (qsizetype i = 0; i < cells.size(); ++i) {
            if (i > 0)
                out += ',';
            out += CsvTextField(cells[i].toUtf8());
        }
        out += "\r\n";
    };
    line(JournalHeader());
    for (const TOpLogRow& row : rows)
        line(JournalCells(row));
    if (device->write(out) != out.size())
        throw EInOutError(device->errorString());
}
