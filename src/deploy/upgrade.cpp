#include "deploy/upgrade.h"

// Self-upgrade is not part of this build yet; no process ever hands one over.
bool HandleUpgradeOptions() {
    return false;
}

// Until releases are read from the database, every build counts as equal to
// the stored one: no upgrade and no upload is offered.
int CompareWithDBVersion() {
    return 0;
}
