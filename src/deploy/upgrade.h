#pragma once

// Finishes an upgrade hand-off given on the command line; true when this
// process has done its part and must end without a window.
bool HandleUpgradeOptions();
