#pragma once

// Finishes an upgrade hand-off given on the command line; true when this
// process has done its part and must end without a window.
bool HandleUpgradeOptions();

// Compares this build's version with the release stored in the database:
// negative when the database holds a newer release, positive when this build
// is newer or none is stored, zero when equal.
int CompareWithDBVersion();
