/*
 * Asks getrusage, whose ru_maxrss is already in KiB on Linux.
 */
#include "support/peak_memory.h"

#include <sys/resource.h>

long PeakResidentKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}
