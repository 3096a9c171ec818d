#include "users/pipes_child_stdout.h"

#include <windows.h>

namespace {
bool g_broken = false;
}

bool BreakStdout() {
    HANDLE r = nullptr, w = nullptr;
    if (!CreatePipe(&r, &w, nullptr, 0))
        return false;
    CloseHandle(r);
    g_broken = SetStdHandle(STD_OUTPUT_HANDLE, w);
    return g_broken;
}

// A pipe cannot be asked whether its reader is gone without writing to it;
// this one's reader was closed here, by BreakStdout.
bool StdoutBroken() {
    return g_broken;
}
