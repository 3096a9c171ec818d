#include "platform/memory.h"

namespace Platform {

// Windows commits heap pages on demand without a fault per small page worth
// avoiding here; nothing to ask.
void PrepareForWrite(void*, std::size_t) {}

} // namespace Platform
