// The system's moveable memory behind MemoryBlocks: the C heap on POSIX, the
// global heap (GlobalAlloc and its kin, GMEM_MOVEABLE) on Windows. One
// implementation per platform, chosen when the library is built.
#pragma once

#include <cstdint>

namespace scodl {

// A block of the system heap; null: none.
using SystemBlock = void*;

// A block of at least one byte (so that locking one of 0 bytes succeeds),
// zeroed when asked; null when the heap can't give it.
SystemBlock SystemAlloc(uint32_t bytes, bool zero);
// The block grown or shrunk to `bytes` from `oldBytes`, the added bytes
// zeroed when asked; it may move. Null on failure, and the block stays as it
// was.
SystemBlock SystemReAlloc(SystemBlock b, uint32_t oldBytes, uint32_t bytes, bool zero);
// The block's address until the matching unlock; null when it can't be had.
void* SystemLock(SystemBlock b);
void SystemUnlock(SystemBlock b);
void SystemFree(SystemBlock b);

} // namespace scodl
