#include "platform/memory.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace Platform {

void PrepareForWrite(void* data, std::size_t bytes) {
    constexpr std::size_t worthIt = std::size_t(2) << 20;
    if (!data || bytes < worthIt)
        return;
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    // Whole pages inside the buffer only: the ones at its ends may hold
    // other allocations.
    const std::uintptr_t begin = (std::uintptr_t(data) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (std::uintptr_t(data) + bytes) & ~(page - 1);
    if (end <= begin)
        return;
    void* p = reinterpret_cast<void*>(begin);
    const std::size_t n = end - begin;
    // Failures only cost the speed-up.
#ifdef MADV_HUGEPAGE
    (void)madvise(p, n, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
    (void)madvise(p, n, MADV_POPULATE_WRITE);
#endif
}

} // namespace Platform
