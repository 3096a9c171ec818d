#pragma once

// The transaction unit. Its header is also the query layer as the stores
// use it: the query, its parameters and fields, and the cursor.
#include "db/sql_query.h"

#include <functional>

// Server errors after which only running the whole transaction again helps:
// a deadlock, or on a cluster a certification failure against a change that
// another node committed first (both 1213).
constexpr int ER_LOCK_DEADLOCK = 1213;

// Runs body as one transaction, on a query of its own, and commits it. When
// a statement or the commit fails with 1213, the server has rolled the whole
// transaction back; the unit then runs again from the start, a few times
// with a short growing pause, before the error reaches the caller. No other
// error is retried, and no statement is ever run again inside a transaction.
// body must do nothing outside the database that a second run would repeat.
void RunTransactionUnit(TSQLConnection* db, const std::function<void(TSQLQueryEx&)>& body);

// For tests: called with the attempt number (1, 2, …) after a unit's body
// and before its commit.
void SetTransactionUnitCommitHook(std::function<void(int attempt)> hook);
