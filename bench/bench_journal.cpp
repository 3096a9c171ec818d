// 操作记录 over a large op_log: the time until the first page shows, against
// the first page's statement fetched by the mariadb client (--quick) in the
// same run, both the median of several runs. The table has no index but
// log_id, as the plant's may have.
#include "db/sql_connection.h"
#include "store/module_context.h"
#include "store/op_log_store.h"
#include "views/dlg_op_journal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QString env(const char* name) {
    return QString::fromLocal8Bit(qgetenv(name));
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The statement of the journal's first page, as the client runs it.
double clientFetchMs(int rows) {
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("MYSQL_PWD"), env("MEROLAN_BENCH_DB_PASSWORD"));
    p.setProcessEnvironment(e);
    p.setStandardOutputFile(QProcess::nullDevice());
    const QString sql = QStringLiteral("select log_id, op_time, operator, client, op_type, op_desc from op_log "
                                       "where log_id < 9223372036854775807 order by log_id desc limit %1")
                            .arg(rows);
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("mariadb"),
            {QStringLiteral("--no-defaults"), QStringLiteral("--quick"), QStringLiteral("--protocol=TCP"),
             QStringLiteral("-h"), env("MEROLAN_BENCH_DB_HOST"), QStringLiteral("-P"), env("MEROLAN_BENCH_DB_PORT"),
             QStringLiteral("-u"), env("MEROLAN_BENCH_DB_USER"), env("MEROLAN_BENCH_DB_NAME"), QStringLiteral("-e"),
             sql});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qFatal("mariadb: %s", p.readAllStandardError().constData());
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TSQLConnection db;
    db.HostName = env("MEROLAN_BENCH_DB_HOST");
    db.Port = quint16(env("MEROLAN_BENCH_DB_PORT").toUInt());
    db.UserName = env("MEROLAN_BENCH_DB_USER");
    db.Password = env("MEROLAN_BENCH_DB_PASSWORD");
    db.DatabaseName = env("MEROLAN_BENCH_DB_NAME");
    db.Open();
    const TOpLogStore store(&db);
    TModuleContext context;
    context.OpLog = &store;

    std::vector<double> journal, client;
    int shown = 0;
    for (int run = 0; run < 9; ++run) {
        // Side by side, so both see the same cache.
        client.push_back(clientFetchMs(TdlgOpJournal::PageRows));
        QElapsedTimer t;
        t.start();
        TdlgOpJournal dlg(context);
        dlg.show();
        dlg.btnQueryClick(); // the default range: the last 7 days
        QApplication::processEvents();
        journal.push_back(double(t.nsecsElapsed()) / 1e6);
        shown = dlg.findChild<QTableView*>(QStringLiteral("twJournal"))->model()->rowCount();
    }
    if (shown < TdlgOpJournal::PageRows)
        qFatal("the first page showed %d rows", shown);
    const double j = median(journal), c = median(client);
    std::printf("journal_open_ms %.1f ms\n", j);
    std::printf("journal_first_page_client_ms %.1f ms\n", c);
    std::printf("journal_open_ratio %.2f\n", j / c);
    return 0;
}
