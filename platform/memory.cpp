// The table of moveable blocks named by 16-bit handles, with the faults that
// tests inject; the blocks themselves come from the system (system_blocks.h).
#include "memory.h"

#include "system_blocks.h"

namespace scodl {

namespace {
// Larger than any block the filter asks for; a request above it is refused
// like any other allocation that the heap can't satisfy.
constexpr uint32_t kLargestBlock = 16u * 1024u * 1024u;
constexpr size_t kMostHandles = 0xFFFF;
// The largest block kept for reuse: a path's block at its largest.
constexpr uint32_t kLargestSpare = 32 * 1024;
} // namespace

MemoryBlocks::~MemoryBlocks() {
    for (Block& b : blocks_)
        if (b.live) SystemFree(b.block);
    if (spare_ != nullptr) SystemFree(spare_);
}

bool MemoryBlocks::AllocationRefused() {
    ++allocations_;
    if (failAllocIn_ == 0) return false;
    return --failAllocIn_ == 0;
}

MemoryBlocks::Block* MemoryBlocks::Find(GlobalHandle h) {
    if (h == 0 || h > blocks_.size()) return nullptr;
    Block& b = blocks_[h - 1u];
    return b.live ? &b : nullptr;
}

const MemoryBlocks::Block* MemoryBlocks::Find(GlobalHandle h) const {
    if (h == 0 || h > blocks_.size()) return nullptr;
    const Block& b = blocks_[h - 1u];
    return b.live ? &b : nullptr;
}

GlobalHandle MemoryBlocks::GlobalAlloc(uint16_t flags, uint32_t bytes) {
    if (AllocationRefused() || bytes > kLargestBlock) return 0;
    size_t slot = 0;
    while (slot < blocks_.size() && blocks_[slot].live)
        ++slot;
    if (slot == blocks_.size()) {
        if (blocks_.size() >= kMostHandles) return 0;
        blocks_.push_back(Block{});
    }
    const bool zero = (flags & GMEM_ZEROINIT) != 0;
    SystemBlock block = nullptr;
    if (spare_ != nullptr && spareSize_ == bytes && !zero) {
        block = spare_;
        spare_ = nullptr;
    } else {
        block = SystemAlloc(bytes, zero);
    }
    if (block == nullptr) return 0;
    blocks_[slot] = Block{block, bytes, 0, true};
    return static_cast<GlobalHandle>(slot + 1);
}

GlobalHandle MemoryBlocks::GlobalReAlloc(GlobalHandle h, uint32_t bytes, uint16_t flags) {
    Block* b = Find(h);
    if (b == nullptr) return 0;
    if (AllocationRefused() || bytes > kLargestBlock) return 0;
    // A locked block may not move; the filter always unlocks before it resizes.
    if (b->lockCount > 0 && !(flags & GMEM_MOVEABLE)) return 0;
    SystemBlock block = SystemReAlloc(b->block, b->size, bytes, (flags & GMEM_ZEROINIT) != 0);
    if (block == nullptr) return 0;
    b->block = block;
    b->size = bytes;
    return h;
}

void* MemoryBlocks::GlobalLock(GlobalHandle h) {
    Block* b = Find(h);
    if (b == nullptr) return nullptr;
    if (failLockIn_ != 0 && --failLockIn_ == 0) return nullptr;
    void* data = SystemLock(b->block);
    if (data == nullptr) return nullptr;
    ++b->lockCount;
    return data;
}

int MemoryBlocks::GlobalUnlock(GlobalHandle h) {
    Block* b = Find(h);
    if (b == nullptr || b->lockCount == 0) return 0;
    SystemUnlock(b->block);
    return --b->lockCount;
}

GlobalHandle MemoryBlocks::GlobalFree(GlobalHandle h) {
    Block* b = Find(h);
    if (b == nullptr) return h;
    if (b->size <= kLargestSpare && b->lockCount == 0) {
        if (spare_ != nullptr) SystemFree(spare_);
        spare_ = b->block;
        spareSize_ = b->size;
    } else {
        SystemFree(b->block);
    }
    *b = Block{};
    return 0;
}

bool MemoryBlocks::CountBlockLife(uint32_t bytes) {
    // The allocation and the lock that the next requests would refuse, and a
    // table of handles too full to tell at once, take the calls themselves.
    if (failAllocIn_ == 1 || failLockIn_ == 1 || spare_ == nullptr || spareSize_ != bytes ||
        blocks_.size() >= kMostHandles)
        return false;
    ++allocations_;
    if (failAllocIn_ != 0) --failAllocIn_;
    if (failLockIn_ != 0) --failLockIn_;
    return true;
}

uint32_t MemoryBlocks::LiveBlocks() const {
    uint32_t n = 0;
    for (const Block& b : blocks_)
        n += b.live ? 1u : 0u;
    return n;
}

uint32_t MemoryBlocks::SizeOf(GlobalHandle h) const {
    const Block* b = Find(h);
    return b ? b->size : 0;
}

int MemoryBlocks::LockCount(GlobalHandle h) const {
    const Block* b = Find(h);
    return b ? b->lockCount : 0;
}

} // namespace scodl
