/*
 * Converts the peak working set from bytes to KiB; a failed query gives 0.
 */
#include "support/peak_memory.h"

#include <windows.h>
#include <psapi.h>

long PeakResidentKiB() {
    PROCESS_MEMORY_COUNTERS c{};
    c.cb = sizeof c;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c))
        return 0;
    return long(c.PeakWorkingSetSize / 1024);
}
