/*
 * Reads the operation log through resumable walks and shows it by pages or exports it. The fields
 * become a filter, btnQueryClick makes a starting walk of it, and showPage advances a copy,
 * keeping the start in FPageStarts and the advanced copy in FNext; the page buttons go back and
 * forward from these two. An export leaves the pages alone: ReadAll walks the range again from its
 * end, and ExportTo then writes the rows. A query has to run before there is a page to leave,
 * which ShowOpJournal sees to when it opens the dialog.
 */
#include "views/dlg_op_journal.h"

#include "base/exception.h"
#include "base/save_file.h"
#include "base/user_messages.h"
#include "store/op_log_store.h"
#include "store/session_holder.h"
#include "users/org_employees.h"
#include "views/daily_report.h"
#include "views/op_journal_model.h"
#include "views/op_journal_pdf.h"
#include "widgets/file_dialogs.h"
#include "widgets/message_box.h"
#include "widgets/worker_progress.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Serves as the first entry of the type box and as the heading's word for an unfiltered type.
// Filter() knows the entry by its index 0, not by this text.
const QString AllTypes = QStringLiteral("全部");
const QString CsvFilter = QStringLiteral("CSV 文件 (*.csv)");
const QString PdfFilter = QStringLiteral("PDF 文件 (*.pdf)");
// A pattern for FormatDateTime, where nn stands for minutes. The date fields take Qt's notation
// instead, with MM for months and mm for minutes, so the two strings cannot be exchanged.
const QString TimePattern = QStringLiteral("yyyy-mm-dd hh:nn");
} // namespace

// FStore is a reference taken from the context, so the store must outlive the dialog.
TdlgOpJournal::TdlgOpJournal(const TModuleContext& context, QWidget* parent)
    : QDialog(parent), FContext(context), FStore(context.OpLogStore()) {
    setObjectName(QStringLiteral("dlgOpJournal"));
    setWindowTitle(QStringLiteral("操作记录"));
    resize(1100, 640);

    const QDateTime now = QDateTime::currentDateTime();
    dtFrom = new QDateTimeEdit(now.addDays(-7), this);
    dtFrom->setObjectName(QStringLiteral("dtFrom"));
    // To the end of today: rows written while the journal is open still fall in.
    dtTo = new QDateTimeEdit(QDateTime(now.date().addDays(1), QTime(0, 0)), this);
    dtTo->setObjectName(QStringLiteral("dtTo"));
    for (QDateTimeEdit* e : {dtFrom, dtTo}) {
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
        e->setCalendarPopup(true);
    }
    cbType = new QComboBox(this);
    cbType->setObjectName(QStringLiteral("cbType"));
    // Must stay the first entry: Filter() takes index 0 as no restriction on the type.
    cbType->addItem(AllTypes);
    cbType->addItems(JournalOpTypes());
    leOperator = new QLineEdit(this);
    leOperator->setObjectName(QStringLiteral("leOperator"));
    leOperator->setPlaceholderText(QStringLiteral("操作人"));
    leText = new QLineEdit(this);
    leText->setObjectName(QStringLiteral("leText"));
    leText->setPlaceholderText(QStringLiteral("机台或说明"));
    btnQuery = new QPushButton(QStringLiteral("查询"), this);
    btnQuery->setObjectName(QStringLiteral("btnQuery"));
    btnQuery->setDefault(true);

    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("从"), this));
    filters->addWidget(dtFrom);
    filters->addWidget(new QLabel(QStringLiteral("到"), this));
    filters->addWidget(dtTo);
    filters->addWidget(new QLabel(QStringLiteral("类型"), this));
    filters->addWidget(cbType);
    filters->addWidget(leOperator);
    filters->addWidget(leText, 1);
    filters->addWidget(btnQuery);

    FModel = new TOpJournalModel(this);
    twJournal = new QTableView(this);
    twJournal->setObjectName(QStringLiteral("twJournal"));
    twJournal->setModel(FModel);
    twJournal->setWordWrap(false);
    twJournal->setEditTriggers(QAbstractItemView::NoEditTriggers);
    twJournal->setSelectionBehavior(QAbstractItemView::SelectRows);
    twJournal->verticalHeader()->hide();
    twJournal->horizontalHeader()->setStretchLastSection(true);
    // One width per column, and the loop's 7 is the length of this array: change both together
    // when the model gains or loses a column.
    const int widths[] = {130, 110, 130, 80, 70, 220, 220};
    for (int c = 0; c < 7; ++c)
        twJournal->setColumnWidth(c, widths[c]);

    btnPrevPage = new QPushButton(QStringLiteral("上一页"), this);
    btnPrevPage->setObjectName(QStringLiteral("btnPrevPage"));
    btnNextPage = new QPushButton(QStringLiteral("下一页"), this);
    btnNextPage->setObjectName(QStringLiteral("btnNextPage"));
    lbPage = new QLabel(this);
    lbPage->setObjectName(QStringLiteral("lbPage"));
    btnExportCsv = new QPushButton(QStringLiteral("导出CSV"), this);
    btnExportCsv->setObjectName(QStringLiteral("btnExportCsv"));
    btnExportPdf = new QPushButton(QStringLiteral("导出PDF"), this);
    btnExportPdf->setObjectName(QStringLiteral("btnExportPdf"));
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Push buttons in a dialog are auto-default, and one with the focus would take Enter away from
    // btnQuery. Switched off, Enter in a filter field runs the query.
    for (QPushButton* b : {btnPrevPage, btnNextPage, btnExportCsv, btnExportPdf, btnClose})
        b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnPrevPage);
    buttons->addWidget(btnNextPage);
    buttons->addWidget(lbPage, 1);
    buttons->addWidget(btnExportCsv);
    buttons->addWidget(btnExportPdf);
    buttons->addWidget(btnClose);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(twJournal, 1);
    layout->addLayout(buttons);

    connect(btnQuery, &QPushButton::clicked, this, &TdlgOpJournal::btnQueryClick);
    connect(btnNextPage, &QPushButton::clicked, this, &TdlgOpJournal::btnNextPageClick);
    connect(btnPrevPage, &QPushButton::clicked, this, &TdlgOpJournal::btnPrevPageClick);
    connect(btnExportCsv, &QPushButton::clicked, this, &TdlgOpJournal::btnExportCsvClick);
    connect(btnExportPdf, &QPushButton::clicked, this, &TdlgOpJournal::btnExportPdfClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // There is no page yet; fillTable() sets both buttons once the first one has been read.
    btnPrevPage->setEnabled(false);
    btnNextPage->setEnabled(false);
}

// Reads the fields afresh at each call. An empty type, operator or text means no restriction, and
// blanks around the typed values do not count.
TOpJournalFilter TdlgOpJournal::Filter() const {
    TOpJournalFilter f;
    f.From = ToDateTime(dtFrom->dateTime());
    f.To = ToDateTime(dtTo->dateTime());
    f.Type = cbType->currentIndex() > 0 ? cbType->currentText() : QString();
    f.Operator = leOperator->text().trimmed();
    f.Text = leText->text().trimmed();
    return f;
}

// The range and the type are always named, operator and text only when filled in: with just a type
// chosen, the heading has two parts.
QString TdlgOpJournal::Heading() const {
    const TOpJournalFilter f = Filter();
    QStringList parts{QStringLiteral("%1 至 %2")
                          .arg(FormatDateTime(TimePattern, f.From), FormatDateTime(TimePattern, f.To))};
    parts << QStringLiteral("类型：") + (f.Type.isEmpty() ? AllTypes : f.Type);
    if (!f.Operator.isEmpty())
        parts << QStringLiteral("操作人：") + f.Operator;
    if (!f.Text.isEmpty())
        parts << QStringLiteral("包含：") + f.Text;
    return parts.join(QStringLiteral("  "));
}

void TdlgOpJournal::btnQueryClick() {
    RunGuarded(this, [this] {
        // Forgetting the old starts makes the page read next number 1.
        FPageStarts.clear();
        const TOpJournalFilter f = Filter();
        // The walk runs from newest to oldest, so it begins at the end of the range, at the place
        // in the log found for f.To.
        TOpJournalWalk start(f, OpLogStartBefore(FStore, f.To));
        showPage(start);
    });
}

// Reads one page from the given start. The walk carries the filter it was built with, so fields
// edited since the query do not change which rows are read; the filter taken here only scales the
// progress.
void TdlgOpJournal::showPage(const TOpJournalWalk& start) {
    const TOpJournalFilter f = Filter();
    // A copy, because reading advances the walk while the start is still needed for going back to
    // this page.
    TOpJournalWalk walk = start;
    QList<TOpLogRow> rows;
    {
        THourglass hourglass;
        // Counted in minutes from the range's end down to its start.
        const qint64 total = qMax<qint64>(1, std::llround((f.To - f.From) * 24 * 60));
        // Date differences count in days, so a range of 7 days makes 7 * 24 * 60 = 10080 steps. An
        // empty or reversed range is raised to 1, which keeps the bounds given to qBound in order.
        TWorkProgress progress(
            this,
            {QStringLiteral("pdOpJournal"), QStringLiteral("操作记录"), QStringLiteral("正在读取操作记录……")},
            total);
        // No stopped flag is passed, unlike in ReadAll: if the read is cut short, the rows read so
        // far become the page, and FNext goes on from where the walk had got to.
        rows = WalkOpLog(FStore, walk, PageRows, [&](const TOpJournalWalk& w) {
            return progress.Step(qBound<qint64>(0, std::llround((f.To - w.Reached()) * 24 * 60), total));
        });
    }
    // The start has to be stored before FNext is overwritten: btnNextPageClick passes FNext
    // itself, so start refers to it and would otherwise record the page's end. Coming after the
    // read, these lines leave the table as it was when the read throws.
    FPageStarts.push_back(start);
    FNext = walk;
    FModel->SetRows(std::move(rows));
    fillTable();
}

const QList<TOpLogRow>& TdlgOpJournal::Rows() const {
    return FModel->Rows();
}

// The last entry of FPageStarts belongs to the page shown, so their number is the page number.
// Call it after FPageStarts, FNext and the model have been set.
void TdlgOpJournal::fillTable() {
    twJournal->scrollToTop();
    lbPage->setText(QStringLiteral("第 %1 页，本页 %2 条%3")
                        .arg(FPageStarts.size())
                        .arg(Rows().size())
                        .arg(FNext.Done() ? QStringLiteral("（已到范围起点）") : QString()));
    btnPrevPage->setEnabled(FPageStarts.size() > 1);
    btnNextPage->setEnabled(!FNext.Done());
}

void TdlgOpJournal::btnNextPageClick() {
    if (FNext.Done())
        return;
    RunGuarded(this, [this] { showPage(FNext); });
}

void TdlgOpJournal::btnPrevPageClick() {
    if (FPageStarts.size() < 2)
        return;
    // showPage() stores the start it is given, so both the current page and the one before are
    // taken off first. With starts A, B, C on page 3, C and B go, B is read and stored again, and
    // A, B remain: page 2. The start is copied because pop_back() destroys the element it came
    // from.
    RunGuarded(this, [this] {
        FPageStarts.pop_back();
        const TOpJournalWalk start = FPageStarts.back();
        FPageStarts.pop_back();
        showPage(start);
    });
}

// Walks on its own from the end of the range, leaving FPageStarts, FNext and the table untouched.
// The rows are held in memory all at once.
bool TdlgOpJournal::ReadAll(QList<TOpLogRow>& rows) {
    const TOpJournalFilter f = Filter();
    TOpJournalWalk walk(f, OpLogStartBefore(FStore, f.To));
    THourglass hourglass;
    const qint64 total = qMax<qint64>(1, std::llround((f.To - f.From) * 24 * 60));
    TWorkProgress progress(
        this,
        {QStringLiteral("pdOpJournalExport"), QStringLiteral("导出"), QStringLiteral("正在读取操作记录……")},
        total);
    bool stopped = false;
    // The limit 0 reads on to the start of the range instead of ending at a page. The stopped flag
    // tells a cancelled walk from a finished one, so that a partial result is not exported.
    rows = WalkOpLog(
        FStore, walk, 0,
        [&](const TOpJournalWalk& w) {
            return progress.Step(qBound<qint64>(0, std::llround((f.To - w.Reached()) * 24 * 60), total));
        },
        &stopped);
    return !stopped;
}

// All rows are read before the file is opened for writing, so a cancelled read does not touch an
// existing file. The heading goes into the PDF only; the CSV is written from the rows alone.
bool TdlgOpJournal::ExportTo(const QString& fileName, bool pdf) {
    QList<TOpLogRow> rows;
    if (!ReadAll(rows))
        return false;
    const QString heading = Heading();
    return SaveFile(fileName, [&](QIODevice& out) {
        if (pdf)
            WriteJournalPdf(rows, heading, &out);
        else
            ExportJournalCsv(rows, &out);
        return true;
    });
}

void TdlgOpJournal::exportAs(bool pdf) {
    const TOpJournalFilter f = Filter();
    const QString suffix = pdf ? QStringLiteral("pdf") : QStringLiteral("csv");
    // The name carries the dates of the range without the times. With the range set at opening,
    // the second date is tomorrow's, as the range ends at the coming midnight.
    const QString proposed = QStringLiteral("操作记录_%1-%2.%3")
                                 .arg(FormatDateTime(QStringLiteral("yyyy-mm-dd"), f.From),
                                      FormatDateTime(QStringLiteral("yyyy-mm-dd"), f.To), suffix);
    // The dialog has added the kind's suffix before it asked about replacing.
    const QString fileName =
        FileDialogs::AskSaveFileName(this, QStringLiteral("导出"), proposed, pdf ? PdfFilter : CsvFilter);
    if (fileName.isEmpty())
        return;
    // A cancelled export ends without a message, since ExportTo() then returns false.
    RunGuarded(this, [&] {
        if (ExportTo(fileName, pdf))
            MessageBox::ShowInfo(QStringLiteral("导出成功：%1").arg(fileName), this);
    });
}

void TdlgOpJournal::btnExportCsvClick() {
    exportAs(false);
}

void TdlgOpJournal::btnExportPdfClick() {
    exportAs(true);
}

void ShowOpJournal(const TModuleContext& context, QWidget* parent) {
    RunGuarded(parent, [&] {
        // Checked at each opening, before the dialog is built: without a session, or with a
        // session that has no employee, the journal is refused just as without the privilege.
        const TUserSession* session = context.CurrentSession().Current();
        if (!session || !session->Employee ||
            !context.EmployeeStore().HasPrivilege(*session->Employee, ModulePrivilegeID)) {
            MessageBox::ShowError(QStringLiteral("没有查看操作记录的权限"), parent);
            return;
        }
        TdlgOpJournal dlg(context, parent);
        dlg.setModal(true); // modal from the start: exec() would not make a shown dialog modal
        dlg.show();
        dlg.btnQueryClick(); // the first page, with the dialog already on the screen
        dlg.exec();
    });
}
