// The moveable memory on POSIX: the C heap, where a block's address is the
// block itself.
#include "system_blocks.h"

#include <cstdlib>
#include <cstring>

namespace scodl {

SystemBlock SystemAlloc(uint32_t bytes, bool zero) {
    const size_t size = bytes == 0 ? 1 : bytes;
    void* data = std::malloc(size);
    if (data != nullptr && zero) std::memset(data, 0, size);
    return data;
}

SystemBlock SystemReAlloc(SystemBlock b, uint32_t oldBytes, uint32_t bytes, bool zero) {
    auto* data = static_cast<unsigned char*>(std::realloc(b, bytes == 0 ? 1 : bytes));
    if (data != nullptr && zero && bytes > oldBytes)
        std::memset(data + oldBytes, 0, bytes - oldBytes);
    return data;
}

void* SystemLock(SystemBlock b) {
    return b;
}

void SystemUnlock(SystemBlock) {}

void SystemFree(SystemBlock b) {
    std::free(b);
}

} // namespace scodl
