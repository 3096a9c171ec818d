#include "deploy/upgrade.h"

// Self-upgrade is not part of this build yet; no process ever hands one over.
bool HandleUpgradeOptions() { return false; }
