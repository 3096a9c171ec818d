#include "views/fra_env_rec.h"

#include "base/date_time.h"
#include "plant/humidity.h"
#include "support/csv_reader.h"
#include "support/frame_host.h"
#include "support/gui_fixture.h"
#include "support/test_files.h"
#include "widgets/file_dialogs.h"
#include "widgets/sys_tree_view.h"

#include <QDateTime>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <cmath>
#include <limits>

namespace {

constexpr double NullRH = std::numeric_limits<double>::quiet_NaN();

// A reading as the test puts it into machine_running_rec.
struct Reading {
    QString Num;
    QDateTime Time;
    double T;
    double RH; // NaN: NULL
};

QString sqlValue(double v) {
    return std::isnan(v) ? QStringLiteral("NULL") : QString::number(v, 'f', 2);
}

} // namespace

// End to end on the test server: the records view in the module frame reads
// the rows of machine_running_rec through the program's own store and query
// layer, and 导出 writes them to a CSV file, which is read back here against
// the rows the test inserted.
class tst_e2e_records_export : public QObject {
    Q_OBJECT
    GuiAppFixture F;
    FrameHost FHost;

    void insert(const Reading& r) {
        F.Exec(QStringLiteral("insert into machine_running_rec values ('%1', '%2', %3, %4)")
                   .arg(QString(r.Num).replace(QLatin1String("'"), QLatin1String("''")),
                        r.Time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), sqlValue(r.T),
                        sqlValue(r.RH)));
    }

private slots:
    void initTestCase() { QVERIFY2(F.SetUp(QStringLiteral("merolan_t_e2e_records")), qPrintable(F.Error)); }
    void cleanupTestCase() {
        FHost.Close();
        F.TearDown();
    }

    void loadedRowsExportedAsCsv() {
        // Whole minutes before now, within the last day that 最近一天 loads.
        QDateTime base = QDateTime::currentDateTime().addSecs(-3600);
        base.setTime(QTime(base.time().hour(), base.time().minute()));
        const QList<Reading> expected{
            {QStringLiteral("B'06"), base.addSecs(-120), 27.25, 63.5},
            {QStringLiteral("B-01"), base.addSecs(-600), 24.96, 60.04},
            {QStringLiteral("B-01"), base.addSecs(-60), 26.5, NullRH},
            {QStringLiteral("B-01"), base, 49.9, 70.0},
            {QStringLiteral("B-02"), base.addSecs(-300), -3.25, 99.95},
        };
        // Inserted out of order; beside them what no load shows: too hot,
        // no temperature, older than a day, and a machine not checked.
        for (int i : {3, 0, 4, 1, 2})
            insert(expected[i]);
        F.Exec(QStringLiteral("insert into machine_running_rec values "
                              "('B-01', '%1', 50, 65), ('B-02', '%1', NULL, 65), ('B-03', '%1', 25, 65), "
                              "('B-01', '%2', 25, 65)")
                   .arg(base.addSecs(-30).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                        base.addDays(-2).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));

        QVERIFY(FHost.Open(F.Context(), QSize(1400, 800), "sbtViewEnvRec"));
        auto* view = FHost.View<TfraEnvRec>("fraEnvRec");
        QVERIFY(view->isVisible());
        auto* tree = NamedChild<QTreeWidget>(view, "tvLayouts");
        tree->setCurrentItem(FindNodeByID(tree, 5)); // 车间B
        auto* sensors = NamedChild<QListWidget>(view, "clbMachinesOfArea");
        for (const char* num : {"B-01", "B-02", "B'06"}) {
            const auto items = sensors->findItems(QString::fromUtf8(num), Qt::MatchExactly);
            QCOMPARE(items.size(), 1);
            items[0]->setCheckState(Qt::Checked);
        }
        NamedChild<QToolButton>(view, "sbtRefresh")->click();
        QVERIFY(F.Boxes.isEmpty());
        QCOMPARE(view->Records().Count(), int(expected.size()));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("records.csv"));
        QString proposed;
        FileDialogs::SetSaveHandler([&](const QString& name, const QString&) {
            proposed = name;
            return path;
        });
        NamedChild<QToolButton>(view, "sbtExport")->click();
        FileDialogs::SetSaveHandler(nullptr);
        QVERIFY(F.Boxes.isEmpty());
        QVERIFY2(proposed.startsWith(QStringLiteral("车间B_")) && proposed.endsWith(QStringLiteral(".csv")),
                 qPrintable(proposed));

        const QByteArray data = ReadWholeFile(path);
        QVERIFY(data.startsWith(CsvBom));
        const QList<QStringList> rows = ParseCsv(data.mid(CsvBom.size()));
        QCOMPARE(rows.size(), int(expected.size()) + 1);
        QCOMPARE(rows[0],
                 (QStringList{QStringLiteral("机台号"), QStringLiteral("时间"), QStringLiteral("温度(℃)"),
                              QStringLiteral("相对湿度(%)"), QStringLiteral("绝对湿度(g/m³)")}));
        // By machine number as the server orders it, then by time.
        for (int i = 0; i < int(expected.size()); ++i) {
            const Reading& r = expected[i];
            const QStringList want{r.Num, r.Time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                   CsvOneDecimal(r.T), CsvOneDecimal(r.RH),
                                   std::isnan(r.RH) ? QString() : CsvOneDecimal(RHToAbsH(r.T, r.RH))};
            QCOMPARE(rows[i + 1], want);
        }
    }
};

QTEST_MAIN(tst_e2e_records_export)
#include "tst_e2e_records_export.moc"
