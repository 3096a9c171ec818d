#pragma once

#include <QString>

// A shortcut on the desktop and an autostart entry, both starting the
// per-user copy of the program in ModuleConfigDir, which is refreshed from
// the running program first. Each answers the link file written. A copy or
// link that cannot be written raises an error: a link to a missing or stale
// program must not be reported as made.
QString CreateDesktopShortcut();
QString CreateAutostartLink();
// Deletes the autostart entry; a missing one is no error.
void RemoveAutostartLink();

// The per-user copy the links start.
QString LocalProgramCopy();
