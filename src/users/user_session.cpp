#include "users/user_session.h"

#include "config/log.h"
#include "db/DM.h"
#include "db/trans_query.h"

TUserSession* CurrentSession = nullptr;

qint64 AddOpLog(TSQLConnection* database, TSQLTransaction* transaction, const QString& op, const QString& client,
                const QString& opType, const QString& opDesc) {
    TSQLQueryEx q(database, transaction);
    q.SetSQL(QStringLiteral("insert into op_log(op_time, operator, client, op_type, op_desc) values(NOW(), "
                            ":operator, :client, :op_type, :op_desc)"));
    q.ParamByName(QStringLiteral("operator")).SetAsString(op);
    q.ParamByName(QStringLiteral("client")).SetAsString(client);
    q.ParamByName(QStringLiteral("op_type")).SetAsString(opType);
    if (opDesc.isEmpty())
        q.ParamByName(QStringLiteral("op_desc")).Clear();
    else
        q.ParamByName(QStringLiteral("op_desc")).SetAsString(opDesc);
    q.Execute();
    const qint64 id = q.LastInsertID();
    q.Free();
    return id;
}

TUserSession::TUserSession(TSQLConnection* database, const QString& loginID)
    : Database(database), Employee(std::make_unique<TOrgEmployee>(database, loginID)) {
    {
        TSQLQueryEx q(Database);
        q.SetParamCheck(false);
        q.SetSQL(QStringLiteral("select Left(host, POSITION(':' IN host) - 1) as host_ip, NOW() from "
                                "INFORMATION_SCHEMA.PROCESSLIST where ID=connection_id()"));
        q.Open();
        ClientID = QStringLiteral("%1(%2)").arg(GetLocalComputerName(),
                                                q.Eof() ? QString() : q.Fields(0).AsString());
        StartTime = q.Eof() ? 0 : q.Fields(1).AsDateTime();
        q.Free();
    }
    RunTransactionUnit(Database, [&](TSQLQueryEx& q) {
        const qint64 logID = AddOpLog(Database, q.QueryTransaction(), Employee->DisplayName(), ClientID,
                                      QStringLiteral("登录成功"), QString());
        q.SetSQL(QStringLiteral("update org_employees E, op_log L set E.last_login_time=L.op_time, "
                                "E.last_login_client=L.client where E.emp_id=:emp_id and L.log_id=:log_id"));
        q.ParamByName(QStringLiteral("emp_id")).SetAsLargeInt(Employee->emp_id);
        q.ParamByName(QStringLiteral("log_id")).SetAsLargeInt(logID);
        q.Execute();
    });
}

void TUserSession::End() {
    if (FEnded)
        return;
    FEnded = true;
    AddOpLog(Database, nullptr, Employee->DisplayName(), ClientID, QStringLiteral("登录注销"), EndReason);
}

TUserSession::~TUserSession() {
    try {
        End();
    } catch (const std::exception& e) {
        LogError(QStringLiteral("写入登录注销记录失败：%1").arg(QString::fromUtf8(e.what())));
    }
}

void StartSession(TSQLConnection* database, const QString& loginID) {
    EndSession(QString());
    CurrentSession = new TUserSession(database, loginID);
}

void EndSession(const QString& reason) {
    if (!CurrentSession)
        return;
    std::unique_ptr<TUserSession> session(CurrentSession);
    CurrentSession = nullptr;
    session->EndReason = reason;
    // The session is gone whatever happens; a failed log entry is raised.
    session->End();
}
