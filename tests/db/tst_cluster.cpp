#include "config/app_cfg.h"
#include "config/log.h"
#include "db/DM.h"
#include "config/module_consts.h"
#include "db/trans_query.h"
#include "deploy/module_registration.h"
#include "deploy/release_signature.h"
#include "deploy/upgrade.h"
#include "plant/factory_layout.h"
#include "plant/machine_latest_status.h"
#include "support/frame_host.h"
#include "support/gui_fixture.h"
#include "support/status_machine.h"
#include "store/session_holder.h"
#include "views/dlg_env_thresholds.h"
#include "views/dlg_thresholds_signature.h"
#include "views/dlg_user_login.h"
#include "views/fra_status.h"

#include <QFile>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

// The program on a three-node Galera cluster: a node that dies under it and
// two clients that change the same row through two nodes at once.
class tst_cluster : public QObject {
    Q_OBJECT
    GuiAppFixture F;
    FrameHost FHost;
    std::unique_ptr<TMachineArea> FMachine;

    static QString clusterScript() {
        return qEnvironmentVariable("MEROLAN_SCRIPTS_DIR") + QStringLiteral("/galera_local.sh");
    }
    bool cluster(const QStringList& args) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("GALERA_ROOT_PASSWORD"), F.Server.Password);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("bash"),
                QStringList{clusterScript(), args[0], qEnvironmentVariable("MEROLAN_TEST_CLUSTER_DIR")} +
                    args.mid(1));
        return p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    // Node number of "host:port" (SQL ports are ten apart from the first node's).
    int nodeOf(const QString& hostPort) const {
        return (hostPort.section(QLatin1Char(':'), -1).toInt() - int(F.Server.Port)) / 10;
    }
    // A connection of the test's own to one node only.
    std::unique_ptr<TSQLConnection> connectNode(int node) const {
        auto db = std::make_unique<TSQLConnection>();
        F.Server.Configure(*db, F.Database);
        db->HostName = QStringLiteral("127.0.0.1");
        db->Port = quint16(F.Server.Port + 10 * node);
        db->Open();
        // A node applies what another one committed a moment later; the
        // checks read only after it has caught up.
        db->ExecuteDirect("set session wsrep_sync_wait=1");
        return db;
    }
    TMachineArea* machine(const QString& num) {
        FMachine = StatusMachine(*F.Statuses, num);
        return FMachine.get();
    }
    static QString thresholds(TSQLConnection& db, const QString& num) {
        return ScalarQuery(db, QStringLiteral("select concat_ws('/', json_value(j_attr, '$.range.T.min'), "
                                              "json_value(j_attr, '$.range.T.max'), json_value(j_attr, "
                                              "'$.range.RH.min'), json_value(j_attr, '$.range.RH.max')) "
                                              "from machines where machine_num='%1'")
                                   .arg(num));
    }
    // The thresholds dialog's context without its signature prompt: these
    // saves are about the connection, and a prompt would wait for a person.
    TModuleContext unsignedContext() {
        TModuleContext c = F.Context();
        c.Configuration().SetValue(ThresholdsSignatureKey, QStringLiteral("0"));
        return c;
    }
    void saveThresholds(const QString& num, const QStringList& values) {
        TdlgEnvThresholds dlg(unsignedContext());
        dlg.SetMachine(machine(num));
        const char* edits[] = {"leTRangeMin", "leTRangeMax", "leRHMin", "leRHMax"};
        for (int i = 0; i < 4; ++i)
            NamedChild<QLineEdit>(&dlg, edits[i])->setText(values[i]);
        NamedChild<QPushButton>(&dlg, "btnSetCurMachine")->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }

private slots:
    void initTestCase() { QVERIFY2(F.SetUp(QStringLiteral("merolan_t_cluster")), qPrintable(F.Error)); }
    void cleanupTestCase() {
        SetTransactionUnitCommitHook(nullptr);
        FHost.Close();
        F.Sessions->End(QString());
        F.TearDown();
        cluster({QStringLiteral("start"), QString::number(F.Server.Port), QStringLiteral("3")});
    }
    void init() {
        // Every node up, the program connected through the list.
        QVERIFY(cluster({QStringLiteral("start"), QString::number(F.Server.Port), QStringLiteral("3")}));
        F.Sessions->End(QString());
        F.Reset();
        // The fixture went in through the first node; the program may sit on
        // another one, which must have applied it before the test reads.
        F.DM->AppDB->ExecuteDirect("set session wsrep_sync_wait=1");
        F.LoadStatuses();
        QVERIFY(F.DM->AppDB->Connected());
    }

    // The node the program works on is killed. The next action works on
    // another node (one error box at most), and every row written before
    // the kill is on the survivors.
    void nodeKilledDuringUse_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("status refresh") << "refresh";
        QTest::newRow("login") << "login";
        QTest::newRow("thresholds save") << "save";
    }
    void nodeKilledDuringUse() {
        QFETCH(QString, action);
        saveThresholds(QStringLiteral("A1-01"), {"11", "31", "41", "61"});
        F.StartSession(QStringLiteral("user1"));
        F.Sessions->End(QStringLiteral("测试"));
        const QString before = F.DM->AppDB->ConnectedNode();
        const int dead = nodeOf(before);
        QVERIFY(cluster({QStringLiteral("kill"), QString::number(dead)}));
        F.Boxes.clear();

        if (action == QLatin1String("refresh")) {
            QVERIFY(FHost.Open(F.Context(), QSize(1200, 700)));
            auto* view = FHost.View<TfraStatus>("fraStatus");
            auto* time = view->findChild<QLabel*>(QStringLiteral("lbRefreshTime"));
            time->setText(QString());
            view->findChild<QToolButton*>(QStringLiteral("sbtRefresh"))->click();
            if (F.Boxes.size() == 1) // the one allowed report of the loss; the next one works
                view->findChild<QToolButton*>(QStringLiteral("sbtRefresh"))->click();
            QVERIFY(time->text().endsWith(QStringLiteral(" 刷新")));
            FHost.Close();
        } else if (action == QLatin1String("login")) {
            TdlgUserLogin d(F.Context());
            d.show();
            d.findChild<QLineEdit*>(QStringLiteral("leLoginID"))->setText(QStringLiteral("user1"));
            d.findChild<QLineEdit*>(QStringLiteral("lePasswd"))->setText(QStringLiteral("pw1"));
            d.findChild<QPushButton*>(QStringLiteral("bbtOK"))->click();
            if (d.result() != QDialog::Accepted && F.Boxes.size() == 1)
                d.findChild<QPushButton*>(QStringLiteral("bbtOK"))->click();
            QCOMPARE(d.result(), int(QDialog::Accepted));
        } else {
            TdlgEnvThresholds dlg(unsignedContext());
            dlg.SetMachine(machine(QStringLiteral("A1-01")));
            NamedChild<QLineEdit>(&dlg, "leTRangeMin")->setText(QStringLiteral("12"));
            NamedChild<QPushButton>(&dlg, "btnSetCurMachine")->click();
            if (dlg.result() != QDialog::Accepted && F.Boxes.size() == 1)
                NamedChild<QPushButton>(&dlg, "btnSetCurMachine")->click();
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
        }
        qInfo("%s after the kill of node %d: %d error box(es), now on %s", qPrintable(action), dead,
              int(F.Boxes.size()), qPrintable(F.DM->AppDB->ConnectedNode()));
        QVERIFY2(F.Boxes.size() <= 1, qPrintable(F.Boxes.isEmpty() ? QString() : F.Boxes.last().Text));
        QVERIFY(F.DM->AppDB->Connected());
        QVERIFY(nodeOf(F.DM->AppDB->ConnectedNode()) != dead);

        // Written before the kill, read on each survivor.
        for (int node = 0; node < 3; ++node) {
            if (node == dead)
                continue;
            auto db = connectNode(node);
            QCOMPARE(thresholds(*db, QStringLiteral("A1-01")).section(QLatin1Char('/'), 1),
                     QStringLiteral("31.0000/41.0000/61.0000"));
            QVERIFY(ScalarQuery(*db, QStringLiteral("select count(*) from op_log where op_type='登录注销' "
                                                    "and op_desc='测试'"))
                        .toInt() >= 1);
        }
    }

    // Two clients save the thresholds of one machine through two nodes at
    // the same moment: the other client commits between this one's UPDATE
    // and its COMMIT, the cluster refuses this commit (1213), and the save
    // runs again as a whole. Both end with success; the row holds exactly
    // one client's values, never a mix.
    void concurrentSavesThroughTwoNodes() {
        const int mine = nodeOf(F.DM->AppDB->ConnectedNode());
        auto other = connectNode((mine + 1) % 3);
        int attempts = 0;
        SetTransactionUnitCommitHook([&](int attempt) {
            attempts = attempt;
            if (attempt != 1)
                return;
            TSQLQueryEx q(other.get());
            q.SetSQL(QStringLiteral(
                "update machines set j_attr=json_set(ifnull(j_attr, '{}'), '$.range', json_object("
                "'T', json_object('min', 1, 'max', 2), 'RH', json_object('min', 3, 'max', 4), "
                "'absH', json_object('min', 5, 'max', 6))) where machine_num='A1-01'"));
            q.Execute();
            q.Free();
        });
        saveThresholds(QStringLiteral("A1-01"), {"21", "29", "40", "60"});
        SetTransactionUnitCommitHook(nullptr);
        QVERIFY(F.Boxes.isEmpty());
        QCOMPARE(attempts, 2);
        for (int node = 0; node < 3; ++node) {
            auto db = connectNode(node);
            QCOMPARE(thresholds(*db, QStringLiteral("A1-01")), QStringLiteral("21.0000/29.0000/40.0000/60.0000"));
        }
        QFile log(LogFileName());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(log.readAll()).contains(QStringLiteral("事务与其他客户端的更改冲突，第 1 次重新执行")));
    }

    // An upload (module row, release parts, permission tree) whose node is
    // killed half-way: the survivors hold wholly the old state, the error is
    // reported, and the next upload goes through another node and stores
    // wholly the new one.
    void uploadWithNodeKilled() {
        QTemporaryDir dir;
        const auto keys = ReleaseSignature::GenerateKeyPair();
        SetTrustedPublicKey(keys.Public);
        QByteArray program;
        for (int i = 0; i < 600000; ++i) // several release parts
            program.append(char((i * 31) ^ (i >> 7)));
        program = ReleaseSignature::Sign(program, keys.Secret, ReleaseSignature::OwnIdentity());
        TRegistrationSource source;
        source.ExePath = dir.filePath(QStringLiteral("merolan-new"));
        QFile f(source.ExePath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(program);
        f.close();

        auto snapshot = [&](TSQLConnection& db) {
            return ScalarQuery(db, QStringLiteral("select concat_ws('|', (select group_concat(concat_ws(',', "
                                                  "module_name, v64)) from desktop_app_modules), (select "
                                                  "group_concat(concat_ws(',', app_ver, part_no, md5(file_data)) "
                                                  "order by part_no) from desktop_app_files), (select count(*) "
                                                  "from sys_trees where tree_name='系统权限'))"));
        };
        auto observer = connectNode(0);
        const QString oldSnap = snapshot(*observer);

        TSQLConnection db;
        F.Server.Configure(db, F.Database);
        db.Open();
        const int dead = nodeOf(db.ConnectedNode());
        int count = 0;
        bool killed = false;
        db.OnLog = [&](const QString& kind, const QString&) {
            // Half-way: after the module row and the first parts went in.
            if (kind == QLatin1String("Execute") && ++count == 6 && !killed) {
                killed = true;
                QVERIFY(cluster({QStringLiteral("kill"), QString::number(dead)}));
            }
        };
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, RegisterModule(&db, source));
        QVERIFY(killed);
        db.OnLog = nullptr;
        for (int node = 0; node < 3; ++node) {
            if (node == dead)
                continue;
            auto survivor = connectNode(node);
            QCOMPARE(snapshot(*survivor), oldSnap);
        }

        RegisterModule(&db, source); // through another node
        QVERIFY(nodeOf(db.ConnectedNode()) != dead);
        QString newSnap;
        for (int node = 0; node < 3; ++node) {
            if (node == dead)
                continue;
            auto survivor = connectNode(node);
            newSnap = snapshot(*survivor);
            QVERIFY(newSnap != oldSnap);
            QVERIFY2(newSnap.contains(ModuleVersion), qPrintable(newSnap));
            QCOMPARE(UnpackRelease(LoadReleaseStream(survivor.get(), nullptr, ModulePath, TargetOS)), program);
        }
    }

    // A conflict that never clears ends with the usual error box after a few
    // runs, and nothing of the save is stored.
    void conflictThatPersistsEndsWithError() {
        const int mine = nodeOf(F.DM->AppDB->ConnectedNode());
        auto other = connectNode((mine + 1) % 3);
        const QString stored = thresholds(*other, QStringLiteral("A1-01"));
        int attempts = 0;
        int n = 0;
        SetTransactionUnitCommitHook([&](int attempt) {
            attempts = attempt;
            TSQLQueryEx q(other.get());
            q.SetSQL(QStringLiteral("update machines set machine_class=:c where machine_num='A1-01'"));
            q.ParamByName(QStringLiteral("c")).SetAsString(QStringLiteral("c%1").arg(++n));
            q.Execute();
            q.Free();
        });
        TdlgEnvThresholds dlg(unsignedContext());
        dlg.SetMachine(machine(QStringLiteral("A1-01")));
        NamedChild<QLineEdit>(&dlg, "leTRangeMin")->setText(QStringLiteral("22"));
        NamedChild<QPushButton>(&dlg, "btnSetCurMachine")->click();
        SetTransactionUnitCommitHook(nullptr);
        QVERIFY(dlg.result() != QDialog::Accepted);
        QCOMPARE(F.Boxes.size(), 1);
        QVERIFY2(F.Boxes[0].Text.contains(QStringLiteral("Deadlock")), qPrintable(F.Boxes[0].Text));
        QCOMPARE(attempts, 4);
        QCOMPARE(thresholds(*other, QStringLiteral("A1-01")), stored);
    }
};

QTEST_MAIN(tst_cluster)
#include "tst_cluster.moc"
