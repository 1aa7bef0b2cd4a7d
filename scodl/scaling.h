// Coordinate scaling: ScaleFactor maps the larger side of the header's box
// onto 65,532 SCODL units; PutCoord writes one scaled, clamped and flagged
// coordinate, PutPoints the points of a polygon record.
#pragma once

#include <cstdint>

namespace scodl {

struct PathPoint;
struct ScodlWriter;

double ComputeScaleFactor(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// v times the scale factor in extended precision, truncated toward zero.
int32_t ScaleValue(double scale, int16_t v);

// The scale factor taken apart for the integer product: scale =
// mantissa / 2^shift. A shift of 0 leaves every product to ScaleValue.
struct CoordScale {
    double factor = 0.0;
    uint64_t mantissa = 0;
    int shift = 0;
};
CoordScale PrepareScale(double scale);
// The same value as ScaleValue(s.factor, v): the exact product, truncated,
// where rounding it to 64 bits cannot move it across an integer, and the
// extended-precision product where it could.
int32_t ScaledCoord(const CoordScale& s, int16_t v);

uint16_t PutCoord(ScodlWriter& w, int16_t c, uint16_t flag);
uint16_t PutPoint(ScodlWriter& w, PathPoint point, uint16_t last);
// The points of a polygon record, the y of the last one flagged: the same
// bytes, the same clamp count and the same failure, at the same coordinate,
// as a PutPoint for each.
uint16_t PutPoints(ScodlWriter& w, const PathPoint* points, int16_t count);

} // namespace scodl
