#pragma once

#include <cstddef>

namespace Platform {

// A large buffer that is about to be written in full: asks the system to
// back it with large pages and to map all of it at once, instead of one
// page fault per small page on first write. Advice only; small buffers and
// systems without it are left as they are.
void PrepareForWrite(void* data, std::size_t bytes);

} // namespace Platform
