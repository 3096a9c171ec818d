// Prints what a status refresh costs on a three-node Galera cluster against
// one server holding the same data (the 2,000-machine area that
// bench_status_map fills), measured side by side in one run:
//   cluster_refresh_ratio     the module's refresh through the cluster list / on one server (medians)
//   clients_refresh_p95_ms    50 clients, each its own connection, refreshing at once (one server)
//   clients_refresh_p95_cluster_ms   the same through the cluster, the clients spread over the nodes
// Environment: MEROLAN_BENCH_DB_{HOST,PORT,USER,PASSWORD,NAME} for the one
// server, MEROLAN_BENCH_CLUSTER_SERVERS ("host:port,…") for the cluster
// holding the same database under the same name and account.

#include "db/DM.h"
#include "db/trans_query.h"
#include "plant/factory_layout.h"
#include "plant/machine_latest_status.h"
#include "store/employee_store.h"
#include "store/layout_store.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

void figure(const char* name, double value, const char* unit) {
    std::printf("%s %.3f %s\n", name, value, unit);
    std::fflush(stdout);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double percentile95(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(double(v.size()) * 0.95))];
}

void configure(TSQLConnection& db, const QString& hosts) {
    db.HostName = hosts;
    db.Port = quint16(qEnvironmentVariableIntValue("MEROLAN_BENCH_DB_PORT"));
    db.UserName = qEnvironmentVariable("MEROLAN_BENCH_DB_USER");
    db.Password = qEnvironmentVariable("MEROLAN_BENCH_DB_PASSWORD");
    db.DatabaseName = qEnvironmentVariable("MEROLAN_BENCH_DB_NAME");
}

// The statements of one refresh of the 2,000-machine area, as the status
// view runs them, on a connection of the client's own.
void refreshStatements(TSQLConnection& db) {
    TSQLQueryEx q(&db);
    q.SetSQL(QStringLiteral("select * from vwMachineLatestStatus"));
    q.Open();
    while (!q.Eof())
        q.Next();
    q.SetSQL(QStringLiteral(
        "select node_id, node_title from sys_trees where (parent_id=:parent_id) order by `ord`"));
    q.ParamByName(QStringLiteral("parent_id")).SetAsInteger(2);
    q.Open();
    q.SetSQL(
        QStringLiteral("select * from vwMachineLatestStatus where (machine_location=:m_location) order by "
                       "`machine_class`, `machine_num`"));
    q.ParamByName(QStringLiteral("m_location")).SetAsString(QStringLiteral("车间0"));
    q.Open();
    while (!q.Eof())
        q.Next();
    q.Free();
}

// 50 clients connect, then refresh at the same moment; answers each one's time.
std::vector<double> clientsAtOnce(const QStringList& hostsPerClient) {
    const size_t n = size_t(hostsPerClient.size());
    std::vector<std::unique_ptr<TSQLConnection>> conns;
    for (const QString& hosts : hostsPerClient) {
        conns.push_back(std::make_unique<TSQLConnection>());
        configure(*conns.back(), hosts);
        conns.back()->Open();
    }
    std::vector<double> ms(n);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (size_t i = 0; i < n; ++i)
        threads.emplace_back([&, i] {
            ++ready;
            while (ready.load() < int(n))
                std::this_thread::yield();
            QElapsedTimer t;
            t.start();
            refreshStatements(*conns[i]);
            ms[i] = double(t.nsecsElapsed()) / 1e6;
        });
    for (auto& t : threads)
        t.join();
    return ms;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString single = qEnvironmentVariable("MEROLAN_BENCH_DB_HOST");
    const QString cluster = qEnvironmentVariable("MEROLAN_BENCH_CLUSTER_SERVERS");
    if (single.isEmpty() || cluster.isEmpty()) {
        std::fprintf(stderr, "cluster: skipped (set MEROLAN_BENCH_DB_* and MEROLAN_BENCH_CLUSTER_SERVERS)\n");
        return 0;
    }
    try {
        TfmDM dm;
        dm.ReadClientHost = &TEmployeeStore::ReadClientHost;
        TAllMachinesStatus statuses;
        TSQLConnection& db = *dm.AppDB;
        // The module's own refresh, alternating between the two so both see
        // the same machine load; the first round of each warms up.
        std::vector<double> one, many;
        TArea area(&statuses);
        for (int round = 0; round < 16; ++round) {
            for (const QString& hosts : {single, cluster}) {
                db.Close();
                configure(db, hosts);
                db.Open();
                if (round == 0) {
                    TLayoutStore(dm.AppDB.get()).LoadArea(area, 2);
                    continue;
                }
                QElapsedTimer t;
                t.start();
                TLayoutStore(dm.AppDB.get()).ReloadArea(area);
                (hosts == single ? one : many).push_back(double(t.nsecsElapsed()) / 1e6);
            }
        }
        std::fprintf(stderr, "refresh: one server %.2f ms, cluster %.2f ms (medians); area machines: %zu\n",
                     median(one), median(many), area.FChildren.size());
        figure("cluster_refresh_ratio", median(many) / median(one), "x");

        QStringList onOne, onCluster;
        const QStringList nodes = cluster.split(QLatin1Char(','));
        for (int i = 0; i < 50; ++i) {
            onOne << single;
            const int first = i % int(nodes.size());
            onCluster << (nodes.mid(first) + nodes.mid(0, first)).join(QLatin1Char(','));
        }
        std::vector<double> p1, pc;
        for (int round = 0; round < 3; ++round) { // alternating; the p95 of each round, median over rounds
            p1.push_back(percentile95(clientsAtOnce(onOne)));
            pc.push_back(percentile95(clientsAtOnce(onCluster)));
        }
        figure("clients_refresh_p95_ms", median(p1), "ms");
        figure("clients_refresh_p95_cluster_ms", median(pc), "ms");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
