#pragma once

#include "plant/op_journal.h"
#include "store/module_context.h"

#include <QDialog>

#include <vector>

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TOpJournalModel;

// "操作记录": the operation log of a time range (the last 7 days at first),
// newest first, filtered by type, operator and a text in the machine or the
// description, a page at a time; to CSV or PDF. It only reads: each page is
// walked in short statements by log_id, so the module's connection is free
// between them and the status view refreshes meanwhile.
class TdlgOpJournal : public QDialog {
    Q_OBJECT
public:
    // At least this many matching rows per page (a page ends with the
    // statement that reached them).
    static constexpr int PageRows = 500;

    TdlgOpJournal(const TModuleContext& context, QWidget* parent = nullptr);

    // The filter the fields say now.
    TOpJournalFilter Filter() const;
    // The rows the page shows.
    const QList<TOpLogRow>& Rows() const;
    // The whole range as filtered, for the exports: walked to its end, with
    // the progress; false when cancelled.
    bool ReadAll(QList<TOpLogRow>& rows);
    // What the exports' header says of the rows.
    QString Heading() const;
    // Writes the range's rows to the file; false when cancelled.
    bool ExportTo(const QString& fileName, bool pdf);

public slots:
    void btnQueryClick();
    void btnNextPageClick();
    void btnPrevPageClick();
    void btnExportCsvClick();
    void btnExportPdfClick();

private:
    void showPage(const TOpJournalWalk& start);
    void fillTable();
    void exportAs(bool pdf);

    TModuleContext FContext;
    const IOpLogStore& FStore;
    QDateTimeEdit* dtFrom;
    QDateTimeEdit* dtTo;
    QComboBox* cbType;
    QLineEdit* leOperator;
    QLineEdit* leText;
    QPushButton* btnQuery;
    QTableView* twJournal;
    TOpJournalModel* FModel;
    QPushButton* btnPrevPage;
    QPushButton* btnNextPage;
    QLabel* lbPage;
    QPushButton* btnExportCsv;
    QPushButton* btnExportPdf;
    QPushButton* btnClose;

    // Where each page shown so far began, and where the next one begins.
    std::vector<TOpJournalWalk> FPageStarts;
    TOpJournalWalk FNext{TOpJournalFilter{}};
};

// Opens the journal for the person at the desk, who must hold the module's
// privilege.
void ShowOpJournal(const TModuleContext& context, QWidget* parent);
