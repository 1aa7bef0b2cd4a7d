// Moveable global memory blocks: the stand-in for the kernel's global heap.
// A block is named by a 16-bit handle (0 = none); its address is only valid
// while it is locked. Tests can make the n-th allocation or the n-th lock
// fail, so that every out-of-memory path can be reached.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "system_blocks.h"

namespace scodl {

using GlobalHandle = uint16_t;

constexpr uint16_t GMEM_MOVEABLE = 0x0002;
constexpr uint16_t GMEM_ZEROINIT = 0x0040;

class MemoryBlocks {
  public:
    MemoryBlocks() = default;
    MemoryBlocks(const MemoryBlocks&) = delete;
    MemoryBlocks& operator=(const MemoryBlocks&) = delete;
    ~MemoryBlocks();

    // Returns 0 when the block can't be had.
    GlobalHandle GlobalAlloc(uint16_t flags, uint32_t bytes);
    // Returns the handle (unchanged) on success, 0 on failure; on failure
    // the block and its contents stay as they were.
    GlobalHandle GlobalReAlloc(GlobalHandle h, uint32_t bytes, uint16_t flags);
    // Returns the block's address, or null when it can't be locked.
    void* GlobalLock(GlobalHandle h);
    // Returns nonzero while the block is still locked.
    int GlobalUnlock(GlobalHandle h);
    // Returns 0 on success, the handle when it was not a block.
    GlobalHandle GlobalFree(GlobalHandle h);

    // A block of `bytes` allocated, locked, unlocked and freed with nothing
    // kept in it between, as the path of a rectangle takes one: where the
    // spare block would serve the allocation and neither request is to be
    // refused, the two requests are counted as GlobalAlloc and GlobalLock
    // count them and true is returned, with nothing taken from the system
    // (a spare block's lock does not fail). Otherwise nothing is counted,
    // and the caller makes the four calls.
    bool CountBlockLife(uint32_t bytes);

    // Fault injection: the n-th allocation or reallocation (1 = the next)
    // from now fails; 0 turns it off. Likewise for locks.
    void FailAllocation(uint32_t n) { failAllocIn_ = n; }
    void FailLock(uint32_t n) { failLockIn_ = n; }

    // Bookkeeping for tests.
    uint32_t LiveBlocks() const;
    uint32_t Allocations() const { return allocations_; }
    uint32_t SizeOf(GlobalHandle h) const;
    int LockCount(GlobalHandle h) const;

  private:
    struct Block {
        void* block = nullptr; // the system's block (system_blocks.h)
        uint32_t size = 0;
        int lockCount = 0;
        bool live = false;
    };
    Block* Find(GlobalHandle h);
    const Block* Find(GlobalHandle h) const;
    bool AllocationRefused();

    std::vector<Block> blocks_; // handle h names blocks_[h - 1]
    // The block freed last, kept for the next allocation of its size: a
    // drawing's paths each take a block of the same size and free it, so
    // most of them take this one. Blocks up to a path's largest only, so
    // that no large image buffer stays.
    SystemBlock spare_ = nullptr;
    uint32_t spareSize_ = 0;
    uint32_t failAllocIn_ = 0;
    uint32_t failLockIn_ = 0;
    uint32_t allocations_ = 0;
};

} // namespace scodl
