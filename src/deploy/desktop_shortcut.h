#pragma once

#include <QString>

// A shortcut on the desktop and an autostart entry, both starting the
// per-user copy of the program in ModuleConfigDir, which is refreshed from
// the running program first. Each answers the link file written. A copy that
// fails keeps the existing copy and is logged, and the link is made; a link
// that cannot be written raises an error.
QString CreateDesktopShortcut();
QString CreateAutostartLink();
// Deletes the autostart entry; a missing one is no error.
void RemoveAutostartLink();

// The per-user copy the links start.
QString LocalProgramCopy();
// Copies the running program over the per-user copy (not when it is that
// copy); false, logged, when the copy failed and the old one stays.
bool RefreshLocalProgramCopy();
