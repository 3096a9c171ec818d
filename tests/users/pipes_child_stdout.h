#pragma once

// The child's standard output made a pipe whose reading end is gone, as when
// the launcher stopped reading; and whether it is so now.
bool BreakStdout();
bool StdoutBroken();
