#include "memory.h"

#include <cstdlib>
#include <cstring>

namespace scodl {

namespace {
// Larger than any block the filter asks for; a request above it is refused
// like any other allocation that the heap can't satisfy.
constexpr uint32_t kLargestBlock = 16u * 1024u * 1024u;
constexpr size_t kMostHandles = 0xFFFF;
} // namespace

MemoryBlocks::~MemoryBlocks() {
    for (Block& b : blocks_)
        std::free(b.data);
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
    // A block of 0 bytes still has an address, so that locking it succeeds.
    auto* data = static_cast<unsigned char*>(std::malloc(bytes == 0 ? 1 : bytes));
    if (data == nullptr) return 0;
    if (flags & GMEM_ZEROINIT) std::memset(data, 0, bytes == 0 ? 1 : bytes);
    blocks_[slot] = Block{data, bytes, 0, true};
    return static_cast<GlobalHandle>(slot + 1);
}

GlobalHandle MemoryBlocks::GlobalReAlloc(GlobalHandle h, uint32_t bytes, uint16_t flags) {
    Block* b = Find(h);
    if (b == nullptr) return 0;
    if (AllocationRefused() || bytes > kLargestBlock) return 0;
    // A locked block may not move; the filter always unlocks before it resizes.
    if (b->lockCount > 0 && !(flags & GMEM_MOVEABLE)) return 0;
    auto* data = static_cast<unsigned char*>(std::realloc(b->data, bytes == 0 ? 1 : bytes));
    if (data == nullptr) return 0;
    if ((flags & GMEM_ZEROINIT) && bytes > b->size) std::memset(data + b->size, 0, bytes - b->size);
    b->data = data;
    b->size = bytes;
    return h;
}

void* MemoryBlocks::GlobalLock(GlobalHandle h) {
    Block* b = Find(h);
    if (b == nullptr) return nullptr;
    ++locks_;
    if (failLockIn_ != 0 && --failLockIn_ == 0) return nullptr;
    ++b->lockCount;
    return b->data;
}

int MemoryBlocks::GlobalUnlock(GlobalHandle h) {
    Block* b = Find(h);
    if (b == nullptr || b->lockCount == 0) return 0;
    return --b->lockCount;
}

GlobalHandle MemoryBlocks::GlobalFree(GlobalHandle h) {
    Block* b = Find(h);
    if (b == nullptr) return h;
    std::free(b->data);
    *b = Block{};
    return 0;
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
