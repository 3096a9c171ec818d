/*
 * Drives the operation journal dialog through its named widgets and compares what it shows and
 * exports with an answer worked out separately. fixtureRow builds row i from i alone: initTestCase
 * stores 1200 such rows in the in-memory log, and expected() builds and filters the same rows
 * again. A test fills the fields with setFilter, clicks btnQuery and reads Rows() or the table;
 * the export tests call ExportTo straight after setFilter, with no query before it. The log and
 * the session are shared by all tests, and the privilege test, which replaces the session, runs
 * last.
 */
#include "views/dlg_op_journal.h"

#include "plant/op_desc.h"
#include "plant/threshold_change.h"
#include "support/csv_reader.h"
#include "support/dialog_script.h"
#include "support/memory_login_fixture.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Rows and filter ranges are both counted from this midnight, so day numbers in the test data are
// offsets from it.
const QDateTime Base(QDate(2026, 12, 1), QTime(0, 0));
// The apostrophe in the last number is deliberate variety: it has to pass through descriptions and
// exports as plain text.
const QStringList Machines{"A1-01", "A1-02", "B-01", "B-02", "B'06"};
// Login and name stand in one string, so an operator filter can match either part.
const QStringList Operators{"user1(用户一)", "user2(用户二)", "admin(管理员)"};
constexpr int FixtureRows = 1200;

// Row i of the fixture: every type in turn, about every 12 minutes over ten
// days; every 50th row written a little before the one it follows, as a
// desk's late commit does.
TMemoryOpLogRow fixtureRow(int i) {
    // Nothing here may depend on anything but i: expected() calls this again and must get the very
    // row that initTestCase stored.
    const QString machine = Machines[i % Machines.size()];
    const QString type = JournalOpTypes()[i % JournalOpTypes().size()];
    QString desc;
    // Types without a branch in this chain keep an empty description.
    if (type == ThresholdChangeOpType)
        desc = ThresholdChangeDesc({machine, {}, {{20 + i % 5, 30, 50, 70}, 9.0, 21.3}, i % 2 == 0, "换季"});
    else if (type == SignatureFailedOpType)
        desc = SignatureFailedDesc(machine, false, QStringLiteral("密码错误"));
    else if (type == QStringLiteral("报警确认"))
        desc = FormatOpDesc({{"machine", machine}, {"kind", "T"}, {"comment", "已通知维修"}}).Text;
    else if (type == QStringLiteral("报警屏蔽"))
        desc = FormatOpDesc({{"machine", machine}, {"kind", "RH"}, {"reason", "检修 2 小时"}}).Text;
    else if (type == QStringLiteral("报警屏蔽解除"))
        desc = FormatOpDesc({{"machine", machine}, {"kind", "RH"}}).Text;
    else if (type == QStringLiteral("登录失败"))
        desc = i % 3 == 0 ? QStringLiteral("=HYPERLINK(\"x\")") : QStringLiteral("密码错误");
    double minutes = i * 12.0;
    // Makes time order and log_id order differ. Row 49 would fall at minute 588 but is put at 568,
    // before row 48 (576) and after row 47 (564), though its log_id, 50, is the highest of the
    // three. A journal sorted by time would therefore not match expected().
    if (i % 50 == 49)
        minutes -= 20;
    // log_id is i + 1, so ids run from 1 to 1200. The single arg() fills both places in the client
    // string, and the last field marks a row whose description is empty.
    return {i + 1,
            ToDateTime(Base.addSecs(qint64(minutes * 60))),
            Operators[i % Operators.size()],
            QStringLiteral("pc%1(10.0.0.%1)").arg(i % 4),
            type,
            desc,
            desc.isEmpty()};
}
} // namespace

// Qt Test runs the private slots in the order they are declared, on this one object, so whatever a
// test changes in F is still changed for the next; only the message boxes are cleared in between.
class tst_dlg_op_journal : public QObject {
    Q_OBJECT
    MemoryLoginFixture F;
    // Holds the exported files and is deleted with its contents when the test object goes.
    QTemporaryDir FDir;

    template <typename W> static W* child(QWidget& w, const char* name) {
        auto* c = w.findChild<W*>(QLatin1String(name));
        // Aborts the whole run on a wrong name, so callers use the result without a null check.
        if (!c)
            qFatal("no widget %s", name);
        return c;
    }
    // The fixture's rows that the filter takes, newest (highest log_id) first:
    // the journal's answer, worked out here field by field.
    QList<TOpLogRow> expected(const QDateTime& from, const QDateTime& to, const QString& type,
                              const QString& op, const QString& text) {
        QList<TOpLogRow> rows;
        // Counting down from the last row gives falling log_ids without a sort.
        for (int i = FixtureRows - 1; i >= 0; --i) {
            const TMemoryOpLogRow r = fixtureRow(i);
            const QDateTime t = FromDateTime(r.Time);
            // The range is half open: a row exactly at from is taken, one exactly at to is not.
            // The type must match in full, while the operator needs only to contain the text, in
            // the same case.
            if (t < from || t >= to || (!type.isEmpty() && r.Type != type) ||
                (!op.isEmpty() && !r.Operator.contains(op)))
                continue;
            // The text is looked for in the description alone and ignores case.
            if (!text.isEmpty() && !r.Desc.contains(text, Qt::CaseInsensitive))
                continue;
            rows.append({r.LogID, r.Time, r.Operator, r.Client, r.Type, r.Desc});
        }
        return rows;
    }
    void setFilter(TdlgOpJournal& dlg, const QDateTime& from, const QDateTime& to, const QString& type,
                   const QString& op, const QString& text) {
        child<QDateTimeEdit>(dlg, "dtFrom")->setDateTime(from);
        child<QDateTimeEdit>(dlg, "dtTo")->setDateTime(to);
        auto* cb = child<QComboBox>(dlg, "cbType");
        // Index 0 stands for no type filter. A type missing from the list would make findText
        // return -1, which clears the selection.
        cb->setCurrentIndex(type.isEmpty() ? 0 : cb->findText(type));
        child<QLineEdit>(dlg, "leOperator")->setText(op);
        child<QLineEdit>(dlg, "leText")->setText(text);
    }
    // Every page from the first on, as 下一页 shows them.
    QList<TOpLogRow> allPages(TdlgOpJournal& dlg, int* pages) {
        child<QPushButton>(dlg, "btnQuery")->click();
        // Read directly after the click, so the dialog has to load its rows before click()
        // returns.
        QList<TOpLogRow> rows = dlg.Rows();
        *pages = 1;
        auto* next = child<QPushButton>(dlg, "btnNextPage");
        // Ends only because the button is disabled on the last page. The count starts at 1, so an
        // empty result still counts as one page.
        while (next->isEnabled()) {
            next->click();
            rows += dlg.Rows();
            ++*pages;
        }
        return rows;
    }
    static QString run(const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        // A program that fails or takes over 60 seconds yields a marker text instead of output,
        // which then fails the caller's checks on the content and shows up in their messages.
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return QStringLiteral("<%1 failed>").arg(program);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

private slots:
    void initTestCase() {
        F.SetUp();
        // Drops whatever SetUp logged, so that the log holds the generated rows and nothing else.
        F.Employees.OpLog.clear();
        for (int i = 0; i < FixtureRows; ++i)
            F.Employees.OpLog.append(fixtureRow(i));
    }
    void cleanupTestCase() { F.TearDown(); }
    // Tests that count message boxes rely on starting from zero.
    void init() { F.Boxes.clear(); }

    // Newest first, the filters as asked, over every page; each page read in
    // statements of their own.
    void filtersAndOrder_data() {
        QTest::addColumn<int>("fromDay");
        QTest::addColumn<int>("toDay");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pages");
        // The last row lies just short of day 10, so 0 to 11 takes in all 1200. Three pages hold
        // only while PageRows is between 400 and 599; a change of page size needs a new count
        // here.
        QTest::newRow("everything") << 0 << 11 << ""
                                    << ""
                                    << "" << 3;
        // Three days at a row every 12 minutes are 360 rows, i from 240 to 599, which fit on one
        // page.
        QTest::newRow("three days") << 2 << 5 << ""
                                    << ""
                                    << "" << 1;
        // The dialog is given no machine field here: the machine is found as text within the
        // description.
        QTest::newRow("limit changes of one machine") << 0 << 11 << "阈值修改"
                                                      << ""
                                                      << "A1-02" << 1;
        // Eight days hold 960 rows and every third is this operator's, which makes 320.
        QTest::newRow("operator by name") << 1 << 9 << ""
                                          << "用户二"
                                          << "" << 1;
        QTest::newRow("operator by login, one type") << 0 << 11 << "报警确认"
                                                     << "admin"
                                                     << "" << 1;
        QTest::newRow("text in a comment") << 0 << 11 << ""
                                           << ""
                                           << "已通知" << 1;
        // No description contains this text, so the result is empty and the page count stays 1.
        QTest::newRow("nothing") << 0 << 11 << "签名失败"
                                 << ""
                                 << "未有的文字" << 1;
        QTest::newRow("a range before every row") << -5 << -1 << ""
                                                  << ""
                                                  << "" << 1;
    }
    void filtersAndOrder() {
        QFETCH(int, fromDay);
        QFETCH(int, toDay);
        QFETCH(QString, type);
        QFETCH(QString, op);
        QFETCH(QString, text);
        QFETCH(int, pages);
        TdlgOpJournal dlg(F.Context());
        const QDateTime from = Base.addDays(fromDay), to = Base.addDays(toDay);
        setFilter(dlg, from, to, type, op, text);
        int shown = 0;
        const QList<TOpLogRow> rows = allPages(dlg, &shown);
        const QList<TOpLogRow> want = expected(from, to, type, op, text);
        QCOMPARE(rows.size(), want.size());
        QCOMPARE(rows, want);
        QCOMPARE(shown, pages);
        // Strictly falling ids also across the page joints: no row may appear on two pages.
        for (qsizetype i = 1; i < rows.size(); ++i)
            QVERIFY(rows[i - 1].LogID > rows[i].LogID);
    }

    // The table: limit changes with their ranges in columns, acknowledgements
    // and shelvings with machine and comment.
    void columns() {
        TdlgOpJournal dlg(F.Context());
        setFilter(dlg, Base, Base.addDays(11), QString(), QString(), QString());
        child<QPushButton>(dlg, "btnQuery")->click();
        const QAbstractItemModel* table = child<QTableView>(dlg, "twJournal")->model();
        QCOMPARE(table->rowCount(), int(dlg.Rows().size()));
        QStringList header;
        for (int c = 0; c < table->columnCount(); ++c)
            header << table->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(header, JournalHeader());
        QMap<QString, QStringList> byType;
        for (int r = 0; r < table->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < table->columnCount(); ++c)
                cells << table->index(r, c).data().toString();
            // Each insert replaces the one before, so what remains for a type is its last row in
            // the table, the oldest on the first page.
            byType.insert(cells[3], cells);
        }
        const QStringList change = byType.value(QStringLiteral("阈值修改"));
        // Also guards the indexing below: with no such row on the page, value() gives an empty
        // list and the test stops here.
        QCOMPARE(change.size(), 8);
        QVERIFY(Machines.contains(change[4]));
        // Column 5 belongs to the limits that fixtureRow leaves as {}, column 6 to the ones it
        // spells out.
        QVERIFY2(change[5].startsWith(QStringLiteral("T 25~35 / RH 60~70 / AbsH 13.8~27.6")),
                 qPrintable(change[5]));
        // The lower temperature is 20 + i % 5, anything from 20 to 24 depending on the row, so the
        // comparison starts after it.
        QVERIFY2(change[6].contains(QStringLiteral("~30 / RH 50~70 / AbsH 9~21.3")), qPrintable(change[6]));
        QCOMPARE(change[7], QStringLiteral("换季"));
        // mid(6) takes the last two of the eight cells: no limits, then the kind and the comment
        // joined in one text.
        QCOMPARE(byType.value(QStringLiteral("报警确认")).mid(6), (QStringList{"", "T：已通知维修"}));
        QCOMPARE(byType.value(QStringLiteral("报警屏蔽")).mid(6), (QStringList{"", "RH：检修 2 小时"}));
        QVERIFY(Machines.contains(byType.value(QStringLiteral("报警屏蔽"))[4]));
    }

    // 上一页 shows the page before again, as it was.
    void previousPage() {
        TdlgOpJournal dlg(F.Context());
        setFilter(dlg, Base, Base.addDays(11), QString(), QString(), QString());
        child<QPushButton>(dlg, "btnQuery")->click();
        // A copy, since the dialog's own rows change with the page.
        const QList<TOpLogRow> first = dlg.Rows();
        QCOMPARE(first.size(), TdlgOpJournal::PageRows);
        child<QPushButton>(dlg, "btnNextPage")->click();
        // The newest row of the second page must be older than the oldest of the first.
        QVERIFY(dlg.Rows().front().LogID < first.back().LogID);
        QVERIFY(child<QPushButton>(dlg, "btnPrevPage")->isEnabled());
        child<QPushButton>(dlg, "btnPrevPage")->click();
        QCOMPARE(dlg.Rows(), first);
        QVERIFY(!child<QPushButton>(dlg, "btnPrevPage")->isEnabled());
    }

    // The whole range as filtered, not just the page; texts that a
    // spreadsheet would run as formulas are made harmless.
    void csvReadsBack() {
        TdlgOpJournal dlg(F.Context());
        setFilter(dlg, Base, Base.addDays(11), QStringLiteral("登录失败"), QString(), QString());
        const QString file = FDir.filePath(QStringLiteral("journal.csv"));
        // The second argument picks the format: false writes CSV, true PDF.
        QVERIFY(dlg.ExportTo(file, false));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray data = f.readAll();
        QVERIFY(data.startsWith(CsvBom));
        // The byte order mark is cut off first, or it would become part of the first header cell.
        const QList<QStringList> csv = ParseCsv(data.mid(CsvBom.size()));
        const QList<TOpLogRow> want = expected(Base, Base.addDays(11), QStringLiteral("登录失败"), {}, {});
        QCOMPARE(csv.size(), want.size() + 1);
        QCOMPARE(csv[0], JournalHeader());
        bool neutralised = false;
        for (qsizetype i = 0; i < want.size(); ++i) {
            QStringList cells = JournalCells(want[i]);
            // A description starting with = is expected in the file with an apostrophe before it
            // and otherwise unchanged; all other cells must equal JournalCells exactly.
            if (cells[7].startsWith(QLatin1Char('='))) {
                cells[7].prepend(QLatin1Char('\''));
                neutralised = true;
            }
            QCOMPARE(csv[i + 1], cells);
        }
        // Fails if the filtered rows held no formula text, as the loop would then have checked
        // nothing of that rule.
        QVERIFY(neutralised);
    }

    void pdfReadsBack() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is needed to read the PDF back");
        TdlgOpJournal dlg(F.Context());
        setFilter(dlg, Base, Base.addDays(11), QStringLiteral("阈值修改"), QString(), QStringLiteral("B-01"));
        const QString file = FDir.filePath(QStringLiteral("journal.pdf"));
        QVERIFY(dlg.ExportTo(file, true));
        // With - as its output file pdftotext writes to standard output, where run() picks it up.
        const QString text =
            run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
        QVERIFY2(text.contains(QStringLiteral("操作记录")), qPrintable(text.left(400)));
        QVERIFY(text.contains(QStringLiteral("类型：阈值修改")));
        QVERIFY(text.contains(QStringLiteral("审核人签名")));
        // pdftotext ends each page with a form feed, so their number is the page count that the
        // footer must state.
        const int pages = text.count(QLatin1Char('\f'));
        QVERIFY(pages >= 1);
        QVERIFY2(text.contains(QStringLiteral("第 1 页，共 %1 页").arg(pages)), qPrintable(text.right(300)));
        const QList<TOpLogRow> want =
            expected(Base, Base.addDays(11), QStringLiteral("阈值修改"), {}, QStringLiteral("B-01"));
        QVERIFY(!want.isEmpty());
        // Every limit change carries this comment once, so counting it counts the printed rows.
        QCOMPARE(text.count(QStringLiteral("换季")), want.size());
        QVERIFY(!text.contains(QStringLiteral("A1-02")));
    }

    // Only a person with the module's privilege opens it.
    void privilege() {
        // Without a session the call must show one message box and no dialog.
        F.Sessions->End(QString());
        ShowOpJournal(F.Context(), nullptr);
        QCOMPARE(F.Boxes.size(), 1);
        QCOMPARE(F.Boxes[0].Text, QStringLiteral("没有查看操作记录的权限"));

        auto e = std::make_unique<TOrgEmployee>();
        QVERIFY(F.Employees.LoadByLoginID(*e, QStringLiteral("user1")));
        // The session holder takes over the employee; e is empty afterwards.
        F.Sessions->Start(std::move(e));
        DialogScript script;
        // Stays -1 unless the script's handler runs, so the check at the end also proves that the
        // dialog opened.
        int rows = -1;
        script.On(QStringLiteral("dlgOpJournal"), [&rows](QWidget* w) {
            rows = w->findChild<QTableView*>(QStringLiteral("twJournal"))->model()->rowCount();
            // Closes the dialog from within the script, so that ShowOpJournal can return.
            Click(w, "btnClose");
        });
        ShowOpJournal(F.Context(), nullptr);
        QVERIFY(script.Done());
        // Still the one box from the refused attempt: the permitted one adds none.
        QCOMPARE(F.Boxes.size(), 1);
        QVERIFY(rows >= 0); // the fixture lies in the past: the last 7 days show only the login
    }
};

QTEST_MAIN(tst_dlg_op_journal)
#include "tst_dlg_op_journal.moc"
