/*
 * Runs a body of statements as one transaction and starts it over on a fresh query when it ends in
 * a deadlock error.
 */
#include "db/trans_query.h"

#include "config/log.h"

#include <QThread>

namespace {
std::function<void(int)> g_unitCommitHook;
} // namespace

void SetTransactionUnitCommitHook(std::function<void(int attempt)> hook) {
    g_unitCommitHook = std::move(hook);
}

void RunTransactionUnit(TSQLConnection* db, const std::function<void(TSQLQueryEx&)>& body) {
    constexpr int Attempts = 4;
    for (int attempt = 1;; ++attempt) {
        try {
            TSQLQueryEx q(db);
            body(q);
            if (g_unitCommitHook)
                g_unitCommitHook(attempt);
            // Commits inside the try, so a deadlock reported only by the commit is retried too.
            q.Free();
            return;
        } catch (const ESQLDatabaseError& e) {
            // The query's destructor has rolled back what was left.
            if (e.ErrorCode != ER_LOCK_DEADLOCK || attempt >= Attempts)
                throw;
            LogInfo(QStringLiteral("事务与其他客户端的更改冲突，第 %1 次重新执行").arg(attempt));
            // Waits 50, 100 and 200 ms after attempts 1 to 3.
            QThread::msleep(unsigned(50 << (attempt - 1)));
        }
    }
}
