/*
 * Holds at most one session, taking it over only once the store has written its start and letting
 * go of it before the store writes its end.
 */
#include "store/session_holder.h"

#include "config/log.h"
#include "store/store_interfaces.h"

#include <exception>

TSessionHolder::~TSessionHolder() {
    try {
        // An exception must not leave a destructor, as that would terminate the program.
        End(QString());
    } catch (const std::exception& e) {
        LogError(QStringLiteral("写入登录注销记录失败：%1").arg(QString::fromUtf8(e.what())));
    }
}

QString TSessionHolder::LoginID() const {
    return FSession && FSession->Employee ? FSession->Employee->login_id : QString();
}

void TSessionHolder::Start(std::unique_ptr<TOrgEmployee> employee) {
    End(QString());
    auto session = std::make_unique<TUserSession>();
    session->Employee = std::move(employee);
    FStore.StartSession(*session);
    FSession = std::move(session);
}

void TSessionHolder::End(const QString& reason) {
    if (!FSession)
        return;
    // Emptying FSession first means a failed EndSession is not repeated by the destructor.
    const std::unique_ptr<TUserSession> session = std::move(FSession);
    session->EndReason = reason;
    FStore.EndSession(*session);
}
