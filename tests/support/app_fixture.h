#pragma once

#include "base/user_messages.h"
#include "db/DM.h"
#include "plant/machine_latest_status.h"
#include "store/alarm_store.h"
#include "store/app_database.h"
#include "store/employee_store.h"
#include "store/layout_store.h"
#include "store/op_log_store.h"
#include "store/module_context.h"
#include "store/records_store.h"
#include "store/session_holder.h"
#include "store/thresholds_store.h"
#include "support/box_recorder.h"
#include "support/test_db.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <deque>
#include <memory>

// What a GUI test against the database needs: a private per-user folder,
// a fresh database with schema and fixture, the global configuration, the
// data module connected to it with the machine status list and the user
// session, and message boxes recorded and answered.
class AppFixture {
public:
    using Box = RecordedBox;
    struct OpLogRow {
        QString Operator, Client, Type, Desc;
        bool DescNull;
    };

    // Returns false (after QFAIL-style message in Error) when the server is missing.
    bool SetUp(const QString& database, bool loadFixture = true);
    void TearDown();
    // Reloads schema and fixture, reconnects.
    void Reset();

    // (Re)installs the recording message-box handler.
    void RecordBoxes();
    // Answers for the next confirmation boxes (true = OK); without one, OK.
    void AnswerNext(bool ok) { FAnswers.push_back(ok); }

    // Starts the user session of the person with that login id, as a login would.
    void StartSession(const QString& loginID);

    QList<OpLogRow> OpLog() const;
    std::unique_ptr<TSQLConnection> Observer() const { return Server.Connect(Database); }
    // A connection of the test's own that sees only committed data, opened
    // on first use and dropped by Reset.
    TSQLConnection& Obs();
    void Exec(const QString& sql) { Obs().ExecuteDirect(sql.toUtf8()); }
    QString Scalar(const QString& sql) { return ScalarQuery(Obs(), sql); }

    // The module's parts as start-up makes them, connected to the test
    // database, and the context that hands them to models and views.
    std::unique_ptr<TfmDM> DM;
    std::unique_ptr<TServerAppDatabase> AppDatabase;
    std::unique_ptr<TLayoutStore> Layout;
    std::unique_ptr<TRecordsStore> Records;
    std::unique_ptr<TThresholdsStore> Thresholds;
    std::unique_ptr<TEmployeeStore> Employees;
    std::unique_ptr<TAlarmStore> Alarms;
    std::unique_ptr<TOpLogStore> OpLogReader;
    std::unique_ptr<TAllMachinesStatus> Statuses;
    std::unique_ptr<TSessionHolder> Sessions;
    // The configuration as it is now (a test may have read it anew).
    TModuleContext Context() const;
    // Every machine's status read afresh from the server's layout store.
    void LoadStatuses() { Statuses->Replace(Layout->ReadLatestStatuses()); }

    TestServer Server = TestServer::FromEnvironment();
    QString Database;
    QString Error;
    QList<Box> Boxes;

private:
    std::unique_ptr<QTemporaryDir> FHome;
    std::unique_ptr<TSQLConnection> FObs;
    std::deque<bool> FAnswers;
    bool FLoadFixture = true;
};
