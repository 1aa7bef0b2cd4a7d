// The moveable memory on Windows: the global heap, each block moveable and
// locked for as long as its address is used.
#include "system_blocks.h"

#include <windows.h>

namespace scodl {

SystemBlock SystemAlloc(uint32_t bytes, bool zero) {
    // A moveable block of 0 bytes would be discarded, and locking it fails.
    return ::GlobalAlloc(GMEM_MOVEABLE | (zero ? GMEM_ZEROINIT : 0), bytes == 0 ? 1 : bytes);
}

SystemBlock SystemReAlloc(SystemBlock b, uint32_t, uint32_t bytes, bool zero) {
    // A moveable block keeps its handle when it moves; zeroing covers the
    // bytes it grows by.
    return ::GlobalReAlloc(b, bytes == 0 ? 1 : bytes, GMEM_MOVEABLE | (zero ? GMEM_ZEROINIT : 0));
}

void* SystemLock(SystemBlock b) {
    return ::GlobalLock(b);
}

void SystemUnlock(SystemBlock b) {
    ::GlobalUnlock(b);
}

void SystemFree(SystemBlock b) {
    ::GlobalFree(b);
}

} // namespace scodl
