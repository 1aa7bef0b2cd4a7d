// The path builder: points of the shape under construction, in host units,
// and the polygon records written when it is painted.
#pragma once

#include <cstdint>

#include "../platform/memory.h"
#include "../platform/status.h"

namespace scodl {

struct PathPoint {
    int16_t x = 0;
    int16_t y = 0;
};

struct PathBuffer {
    GlobalHandle block = 0;      // 0 = none
    PathPoint* points = nullptr; // the block while it is locked
    int16_t Capacity = 0;
    int16_t Count = 0;
    PathPoint CurrentPoint;
    uint16_t Closed = 0;
};

struct ScodlWriter;

// Whether the point buffer must grow before one more line: it keeps room
// for the closing point and a margin of four. A curve's sixteen points ask
// the same of fifteen.
constexpr bool LineNeedsRoom(const PathBuffer& p) {
    return p.Capacity - 5 < p.Count;
}
constexpr bool CurveNeedsRoom(const PathBuffer& p) {
    return p.Count + 15 > p.Capacity;
}

// Starts a new subpath: the points so far are dropped, the block kept.
// Inline, for the conversion loop.
[[nodiscard]] inline Status MoveTo(PathBuffer& path, int16_t x, int16_t y) {
    path.Count = 0;
    path.CurrentPoint = PathPoint{x, y};
    return 1;
}
[[nodiscard]] Status MoveTo(ScodlWriter& w, int16_t x, int16_t y);
[[nodiscard]] Status LineTo(ScodlWriter& w, int16_t x, int16_t y);
// LineTo where the point fits the path's block as it stands, w.path being
// `path`: inline for the conversion loop. A first point, no block yet or a
// full one go to LineTo.
[[nodiscard]] inline Status LineToInPlace(ScodlWriter& w, PathBuffer& path, int16_t x, int16_t y) {
    if (path.block == 0 || path.Count == 0 || LineNeedsRoom(path)) return LineTo(w, x, y);
    path.points[path.Count++] = PathPoint{x, y};
    path.CurrentPoint = PathPoint{x, y};
    return 1;
}
[[nodiscard]] Status CurveTo(ScodlWriter& w, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                             int16_t x3, int16_t y3);
[[nodiscard]] Status ClosePath(ScodlWriter& w);
[[nodiscard]] Status PaintPath(ScodlWriter& w);
[[nodiscard]] Status AddRectangle(ScodlWriter& w, int16_t cx, int16_t cy, int16_t width,
                                  int16_t height);
[[nodiscard]] Status AddEllipse(ScodlWriter& w);
[[nodiscard]] Status FlushPath(ScodlWriter& w);
// Releases the point buffer; the common failure exit of the writer, so it
// always returns 0 (a caller that resets for the effect alone drops it).
uint16_t ResetPath(PathBuffer& path, MemoryBlocks& memory);
uint16_t ResetPath(ScodlWriter& w);

} // namespace scodl
