/*
 * Builds the program's data layer around a throwaway home folder and a test database, and takes it
 * down again. SetUp() creates the configuration, the data module and the stores, then leaves the
 * database itself to Reset(), which tests can call again for fresh data. The stores work through
 * the data module's one connection, while Obs() and OpLog() look at the database through
 * connections of their own.
 */
#include "support/app_fixture.h"

#include "config/app_cfg.h"
#include "config/log.h"
#include "config/module_consts.h"
#include "db/DM.h"
#include "store/employee_store.h"
#include "store/layout_store.h"

bool AppFixture::SetUp(const QString& database, bool loadFixture) {
    // On this path DM and the stores stay null, so Reset() and StartSession() must not follow a
    // false return.
    if (!Server.Available()) {
        Error = QStringLiteral("MEROLAN_TEST_DB_PORT is not set: run the tests through ctest");
        return false;
    }
    Database = database;
    FLoadFixture = loadFixture;
    FHome = std::make_unique<QTemporaryDir>();
    qputenv("XDG_DATA_HOME", FHome->path().toUtf8());
    SetVendorName(VendorNameConst);
    SetApplicationName(ApplicationNameConst);
    EnsureModuleConfigDir();
    // Installed before the configuration and data module are built, so that a box raised there is
    // not shown; the Reset() below then clears it from Boxes.
    RecordBoxes();
    Server.WriteGlobalConfig(GetFamilyConfigDir(), database, Server.Password);
    GlobalConfig = new TGlobalConfig();
    DM = std::make_unique<TfmDM>();
    DM->ReadClientHost = &TEmployeeStore::ReadClientHost;
    Statuses = std::make_unique<TAllMachinesStatus>();
    AppDatabase = std::make_unique<TServerAppDatabase>(*DM);
    Layout = std::make_unique<TLayoutStore>(DM->AppDB.get());
    Records = std::make_unique<TRecordsStore>(DM->AppDB.get());
    Thresholds = std::make_unique<TThresholdsStore>(DM->AppDB.get());
    Employees = std::make_unique<TEmployeeStore>(DM->AppDB.get());
    Alarms = std::make_unique<TAlarmStore>(DM->AppDB.get());
    OpLogReader = std::make_unique<TOpLogStore>(DM->AppDB.get());
    Sessions = std::make_unique<TSessionHolder>(*Employees);
    Reset();
    return true;
}

TModuleContext AppFixture::Context() const {
    return {.DM = DM.get(),
            .Statuses = Statuses.get(),
            .Config = GlobalConfig,
            .Session = Sessions.get(),
            .Database = AppDatabase.get(),
            .Layout = Layout.get(),
            .Records = Records.get(),
            .Thresholds = Thresholds.get(),
            .Employees = Employees.get(),
            .Alarms = Alarms.get(),
            .OpLog = OpLogReader.get()};
}

void AppFixture::RecordBoxes() {
    RecordBoxesInto(Boxes, FAnswers);
}

TSQLConnection& AppFixture::Obs() {
    if (!FObs)
        FObs = Observer();
    return *FObs;
}

void AppFixture::Reset() {
    // Both of the fixture's lasting connections are closed before the database is recreated.
    // Sessions and Statuses are left alone: a started session and loaded statuses outlive a
    // Reset().
    FObs.reset();
    DM->AppDB->Close();
    Server.CreateAppDatabase(Database, FLoadFixture);
    DM->ConnectAppDB(true);
    Boxes.clear();
    FAnswers.clear();
}

void AppFixture::TearDown() {
    FObs.reset();
    // Users go before what they point to: Sessions refers to Employees, and the stores hold plain
    // pointers into DM.
    Sessions.reset();
    Alarms.reset();
    OpLogReader.reset();
    Employees.reset();
    Thresholds.reset();
    Records.reset();
    Layout.reset();
    AppDatabase.reset();
    Statuses.reset();
    DM.reset();
    delete GlobalConfig;
    GlobalConfig = nullptr;
    // The handler refers to Boxes and FAnswers, so it must not outlive the fixture.
    MessageBox::SetHandler(nullptr);
    LogClose();
}

void AppFixture::StartSession(const QString& loginID) {
    auto person = std::make_unique<TOrgEmployee>();
    TEmployeeStore(DM->AppDB.get()).LoadByLoginID(*person, loginID);
    Sessions->Start(std::move(person));
}

QList<AppFixture::OpLogRow> AppFixture::OpLog() const {
    auto db = Observer();
    TResultSet rs;
    db->ExecuteDirect("select operator, client, op_type, op_desc from op_log order by log_id", &rs);
    QList<OpLogRow> rows;
    // A NULL column reads as an empty string; for op_desc, DescNull tells the two apart.
    for (const auto& r : rs.Rows)
        rows.append({QString::fromUtf8(r[0].value_or(QByteArray())),
                     QString::fromUtf8(r[1].value_or(QByteArray())),
                     QString::fromUtf8(r[2].value_or(QByteArray())),
                     QString::fromUtf8(r[3].value_or(QByteArray())), !r[3].has_value()});
    return rows;
}
