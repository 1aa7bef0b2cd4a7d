// The path builder: moves, lines, curves, closes and rectangles, painted as polygon records.
#include "path.h"

#include "../filter/messages.h"
#include "curve_points.h"
#include "writer.h"

namespace scodl {

namespace {

// The block's byte size is a signed 16-bit quantity.
constexpr int32_t kLargestPathBytes = 32767;
constexpr int16_t kFirstCapacity = 100;
// A rectangle's five points fit a first block without its growing.
static_assert(!LineNeedsRoom(PathBuffer{0, nullptr, kFirstCapacity, 4, {}, 0}));

// The out-of-memory places of one growing operation.
struct RoomPlaces {
    uint16_t alloc, lock, grow, relock;
};
constexpr RoomPlaces kLinePlaces{852, 859, 873, 880};
constexpr RoomPlaces kCurvePlaces{771, 778, 792, 799};

// The path is dropped; where the conversion goes on (a closing line, a
// rectangle), the drawing has lost it.
uint16_t OutOfMemory(ScodlWriter& w, uint16_t condition, uint16_t place, bool atLimit = false) {
    Losses& lost = w.report.losses;
    if (atLimit) {
        w.report.Fail(Outcome::PathPointLimit);
        ++lost.pathsAtPointLimit;
    } else {
        w.report.Fail(Outcome::PathMemory);
        ++lost.pathsWithoutMemory;
    }
    ShowOutOfMemory(*w.platform, condition, "SCODL", place);
    return ResetPath(w);
}

// Makes sure the block exists and, when `grow` says so for the count, adds
// `step` points to it.
template <typename GrowthTest>
uint16_t MakeRoom(ScodlWriter& w, GrowthTest grow, int16_t step, const RoomPlaces& places) {
    PathBuffer& p = w.path;
    MemoryBlocks& m = w.memory();
    if (p.block == 0) {
        p.Capacity = kFirstCapacity;
        p.block = m.GlobalAlloc(GMEM_MOVEABLE, kFirstCapacity * 4);
        if (p.block == 0) return OutOfMemory(w, ConditionAlloc, places.alloc);
        p.points = static_cast<PathPoint*>(m.GlobalLock(p.block));
        if (p.points == nullptr) return OutOfMemory(w, ConditionLock, places.lock);
        p.Count = 0;
    }
    if (grow(p)) {
        m.GlobalUnlock(p.block);
        p.points = nullptr;
        const int32_t capacity = int32_t{p.Capacity} + step;
        // Too large a block fails like a refused allocation; the old block
        // stays valid until the reset frees it.
        if (capacity * 4 > kLargestPathBytes)
            return OutOfMemory(w, ConditionAlloc, places.grow, true);
        if (m.GlobalReAlloc(p.block, static_cast<uint32_t>(capacity * 4), GMEM_MOVEABLE) == 0)
            return OutOfMemory(w, ConditionAlloc, places.grow);
        p.Capacity = static_cast<int16_t>(capacity);
        p.points = static_cast<PathPoint*>(m.GlobalLock(p.block));
        if (p.points == nullptr) return OutOfMemory(w, ConditionLock, places.relock);
    }
    return 1;
}

} // namespace

Status MoveTo(ScodlWriter& w, int16_t x, int16_t y) {
    return MoveTo(w.path, x, y);
}

Status LineTo(ScodlWriter& w, int16_t x, int16_t y) {
    if (!MakeRoom(w, LineNeedsRoom, 100, kLinePlaces)) return 0;
    PathBuffer& p = w.path;
    if (p.Count == 0) p.points[p.Count++] = p.CurrentPoint;
    p.points[p.Count++] = PathPoint{x, y};
    p.CurrentPoint = PathPoint{x, y};
    return 1;
}

Status CurveTo(ScodlWriter& w, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3,
               int16_t y3) {
    if (!MakeRoom(w, CurveNeedsRoom, 10, kCurvePlaces)) return 0;
    PathBuffer& p = w.path;
    CurvePoints(p.CurrentPoint, x1, y1, x2, y2, x3, y3, p.points + p.Count);
    p.Count = static_cast<int16_t>(p.Count + kCurvePoints);
    p.CurrentPoint = PathPoint{x3, y3};
    return 1;
}

Status ClosePath(ScodlWriter& w) {
    PathBuffer& p = w.path;
    if (p.Count > 0) {
        const PathPoint first = p.points[0];
        const PathPoint last = p.points[p.Count - 1];
        // A failed closing line has shown its box and dropped the path.
        if (last.x != first.x || last.y != first.y) (void)LineTo(w, first.x, first.y);
    }
    p.Closed = 1;
    return 1;
}

Status PaintPath(ScodlWriter& w) {
    uint16_t status = 1;
    if (w.path.block != 0 && w.path.Count >= 2) status = FlushPath(w);
    ResetPath(w);
    return status;
}

namespace {

// The polygon record that the path's points follow, filled where the path
// is closed and the fill is on; a failed write resets the path.
Status WritePolygonRecord(ScodlWriter& w) {
    PathBuffer& p = w.path;
    const DrawState& d = w.draw;
    uint8_t* s = w.out.RecordScratch;
    uint16_t ok;
    if (p.Closed && !d.FillOff) {
        s[0] = Low8(d.OutlineIndex);
        s[1] = 0;
        s[2] = Low8(d.FillIndex);
        ok = WriteRecord(w, Opcode::FilledPolygon, s, PayloadLength(Opcode::FilledPolygon), nullptr,
                         0);
    } else {
        s[0] = Low8(d.OutlineIndex);
        ok = WriteRecord(w, Opcode::OutlinePolygon, s, PayloadLength(Opcode::OutlinePolygon),
                         nullptr, 0);
    }
    if (!ok) return ResetPath(w);
    p.Closed = 0;
    return 1;
}

} // namespace

Status FlushPath(ScodlWriter& w) {
    const PathBuffer& p = w.path;
    if (p.block == 0) return 1;
    if (!WritePolygonRecord(w)) return 0;
    return PutPoints(w, p.points, p.Count);
}

Status AddRectangle(ScodlWriter& w, int16_t cx, int16_t cy, int16_t width, int16_t height) {
    const int16_t x0 = Sub16(cx, Div16(width, 2));
    const int16_t x1 = Add16(x0, width);
    const int16_t y0 = Sub16(cy, Div16(height, 2));
    const int16_t y1 = Add16(y0, height);
    // A pending path is written first, as a record of its own. A failing
    // step has shown its message and reset the path; the rectangle goes on.
    (void)PaintPath(w);
    (void)MoveTo(w, x0, y0);
    PathBuffer& p = w.path;
    // The rectangle's path alone, its points known at once: its block's
    // requests are counted, and the record written from its corners, as
    // the steps below write it.
    if (p.block == 0 && w.memory().CountBlockLife(kFirstCapacity * 4)) {
        p.CurrentPoint = PathPoint{x0, y0};
        p.Closed = 1;
        if (WritePolygonRecord(w)) (void)PutRectangle(w, PathPoint{x0, y0}, PathPoint{x1, y1});
        ResetPath(w);
        return 1;
    }
    if (!LineTo(w, x0, y1)) {
        // No block for the first side: the other steps go on one by one.
        (void)LineTo(w, x1, y1);
        (void)LineTo(w, x1, y0);
        (void)ClosePath(w);
        (void)PaintPath(w);
        return 1;
    }
    // The block holds the first two corners and has room for the rest: the
    // other sides and the closing line go straight in, as LineTo and
    // ClosePath would put them. The closing line is left out where the last
    // corner is the first (no width).
    p.points[p.Count++] = PathPoint{x1, y1};
    p.points[p.Count++] = PathPoint{x1, y0};
    if (x1 != x0) p.points[p.Count++] = PathPoint{x0, y0};
    p.CurrentPoint = PathPoint{x0, y0};
    p.Closed = 1;
    (void)PaintPath(w);
    return 1;
}

Status AddEllipse(ScodlWriter&) {
    return 1;
}

uint16_t ResetPath(ScodlWriter& w) {
    return ResetPath(w.path, w.memory());
}

uint16_t ResetPath(PathBuffer& path, MemoryBlocks& memory) {
    if (path.points != nullptr) {
        memory.GlobalUnlock(path.block);
        path.points = nullptr;
    }
    if (path.block != 0) {
        memory.GlobalFree(path.block);
        path.block = 0;
    }
    path.Capacity = 0;
    path.Count = 0;
    return 0;
}

} // namespace scodl
