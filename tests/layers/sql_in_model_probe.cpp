// Built only by the tests sql_in_plant_fails and sql_in_users_fails, with the
// include roots of a model library: a statement written in the model must
// not find the query class.
#include "db/trans_query.h"

int main() {
    TSQLQueryEx q(nullptr);
    q.SetSQL(QStringLiteral("select 1"));
    return 0;
}
