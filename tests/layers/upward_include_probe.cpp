// Built only by the test upward_include_fails, with the include roots of the
// database layer: a view's header must not be found from there.
#include "db/trans_query.h"
#include "views/fra_status.h"

int main() { return 0; }
