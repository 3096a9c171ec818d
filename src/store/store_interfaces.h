#pragma once

#include "base/date_time.h"
#include "plant/alarm_board.h"
#include "plant/alarm_log.h"
#include "plant/env_thresholds.h"
#include "plant/factory_layout.h"
#include "plant/machine_latest_status.h"
#include "plant/machine_running_env.h"
#include "plant/month_overview.h"
#include "plant/op_journal.h"
#include "plant/sys_tree.h"
#include "plant/temperature_stats.h"
#include "plant/threshold_change.h"
#include "users/org_employees.h"
#include "users/user_session.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

// What the views and the session ask of the stores, in model objects only:
// start-up hands out the stores against the server (the T*Store classes,
// whose comments say what each call does), the views' tests stores held in
// memory. Nothing here names a connection or a statement.

// The application database as the login asks of it: there, or connected now.
class IAppDatabase {
public:
    virtual ~IAppDatabase() = default;
    // True when connected, or connected now (with the connecting splash
    // unless noSplash); false once the failure has been shown.
    virtual bool EnsureConnected(bool noSplash) const = 0;
    // This desk as the operation log names it.
    virtual QString ClientID() const = 0;
};

class ILayoutStore {
public:
    virtual ~ILayoutStore() = default;
    virtual qint32 EnsureRoot(TSysTree& tree) const = 0;
    virtual QList<TSysTreeNode> ReadNodes(TSysTree& tree) const = 0;
    // Takes the tree as const, so unlike ReadNodes it cannot change the caller's tree.
    virtual QList<TSysTreeNode> ReadExistingNodes(const TSysTree& tree) const = 0;
    virtual void LoadArea(TArea& area, qint32 nodeID) const = 0;
    virtual void ReloadArea(TArea& area) const = 0;
    virtual std::vector<std::shared_ptr<TMStatus>> ReadLatestStatuses() const = 0;
};

class IRecordsStore {
public:
    virtual ~IRecordsStore() = default;
    virtual void Load(TMachineEnvRecords& records, TDateTime fromTime, TDateTime toTime,
                      const QStringList& machineNums) const = 0;
    // Default arguments follow the static type of the call, so an override must repeat the nullptr
    // for direct callers to get it as well.
    virtual int LoadRange(TMachineEnvRange& range, TDateTime fromTime, TDateTime toTime,
                          const QStringList& machineNums,
                          std::map<QString, TTemperatureStats>* stats = nullptr) const = 0;
    virtual qint64 LoadMonthOverview(TMonthOverview& overview, const QDate& day,
                                     const QStringList& machineNums,
                                     const std::map<QString, TEnvLimits>& limits) const = 0;
};

class IThresholdsStore {
public:
    virtual ~IThresholdsStore() = default;
    virtual TEnvThresholds Read(const QString& machineNum) const = 0;
    virtual std::map<QString, TEnvThresholds> Read(const QStringList& machineNums) const = 0;
    virtual std::map<QString, TEnvLimits> ReadLimits(const QStringList& machineNums) const = 0;
    virtual void Save(const QString& machineNum, const TEnvThresholds& t) const = 0;
    virtual void SaveAll(const TEnvThresholds& t) const = 0;
    // A save with its operation log rows, in one transaction: rows is given
    // the limits before the save of every machine the save changes (one, or
    // all), read inside it, and answers the rows to write with it. When the
    // update or a row fails, nothing is written. rows may run more than once
    // (a transaction run again after a conflict), so it only computes.
    using TLogRows = std::function<QList<TOpLogEntry>(const std::map<QString, TStoredThresholds>& before)>;
    virtual void SaveLogged(const QString& machineNum, const TEnvThresholds& t, const TLogRows& rows) const = 0;
    virtual void SaveAllLogged(const TEnvThresholds& t, const TLogRows& rows) const = 0;
};

// op_log as the journal and the daily report read it: short statements by
// log_id, its only index.
class IOpLogStore {
public:
    virtual ~IOpLogStore() = default;
    // Up to rows rows below the log_id, newest (highest log_id) first.
    virtual QList<TOpLogRow> ReadPage(qint64 before, int rows) const = 0;
    // The row with the highest log_id not above id; LogID 0 when none.
    virtual TOpLogRow RowAtOrBelow(qint64 id) const = 0;
};

class IEmployeeStore {
public:
    virtual ~IEmployeeStore() = default;
    virtual bool LoadByLoginID(TOrgEmployee& e, const QString& loginID) const = 0;
    virtual bool LoadByCardNo(TOrgEmployee& e, const QString& cardNo) const = 0;
    virtual bool HasPrivilege(const TOrgEmployee& e, qint32 deptID, qint32 privID) const = 0;
    // Shorthand that passes department 0. It is not virtual, so implementers override only the
    // three-argument form. That override hides this one when called on the implementing class
    // itself, but not through the interface.
    bool HasPrivilege(const TOrgEmployee& e, qint32 privID) const { return HasPrivilege(e, 0, privID); }
    virtual void SetPassword(TOrgEmployee& e, const QString& newPassword) const = 0;
    virtual qint64 AddOpLog(const TOpLogEntry& entry) const = 0;
    // The session is not const here, so a store can write into it what EndSession later needs.
    virtual void StartSession(TUserSession& session) const = 0;
    virtual void EndSession(const TUserSession& session) const = 0;
};

// One read of the alarm rows: the rows of the alarm kinds above a log_id,
// with the server's time and the highest log_id it had then.
struct TAlarmLogRead {
    TDateTime ServerNow = 0;
    qint64 MaxLogID = 0;
    std::vector<TAlarmLogRow> Rows; // by log_id
};
// One page of the alarm rows by key, read back from the newest.
struct TAlarmLogPage {
    std::vector<TAlarmLogRow> Rows; // by log_id
    TDateTime FirstTime = 0;        // op_time of the page's first row of any kind; 0 when it has none
};

class IAlarmStore {
public:
    virtual ~IAlarmStore() = default;
    virtual TAlarmLogRead ReadAlarmRows(qint64 afterID) const = 0;
    virtual TAlarmLogPage ReadAlarmPage(qint64 afterID, qint64 toID) const = 0;
    virtual std::map<QString, TDateTime> ReadLatestReadingTimes(const QString& location) const = 0;
    virtual TAlarmReadings ReadReadings(const QStringList& machineNums, TDateTime fromTime) const = 0;
    virtual std::vector<qint64> WriteAlarmRows(const QString& operatorName, const QString& client,
                                               const std::vector<TAlarmLogWrite>& rows) const = 0;
};
