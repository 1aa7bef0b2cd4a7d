// Coordinate scaling: ScaleFactor maps the larger side of the header's box
// onto 65,532 SCODL units; PutCoord writes one scaled, clamped and flagged
// coordinate, PutPoints the points of a polygon record.
#pragma once

#include <cstdint>

#include "../platform/status.h"

namespace scodl {

struct PathPoint;
struct ScodlWriter;

// 65532 over the larger side of the box, rounded as the extended-precision
// quotient stored in a double is: to 64 significant bits, then to 53.
double ComputeScaleFactor(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// The scale factor taken apart for the integer product: |factor| =
// mantissa / 2^shift. Zero, subnormal and non-finite factors have a
// mantissa of 0.
struct CoordScale {
    double factor = 0.0;
    uint64_t mantissa = 0;
    int shift = 0;
    bool negative = false;
};
CoordScale PrepareScale(double scale);
// A factor below 2^16 (every factor a header gives: at most 65,532) keeps
// the product of any 16-bit value inside 31 bits.
constexpr bool EveryProductFits32(const CoordScale& s) {
    return s.mantissa == 0 || s.shift >= 37;
}
// v times the factor as the extended-precision product gives it: the exact
// product rounded to 64 significant bits, ties to even, then truncated
// toward zero; a product past 32 bits, which no header's factor gives, is
// held at the 32-bit limit. Integers only, so no floating-point state of
// the host plays a part.
int32_t ScaledCoord(const CoordScale& s, int16_t v);
// The same for a factor not yet taken apart.
int32_t ScaleValue(double scale, int16_t v);
// The writer's ScaleFactor taken apart, once for each factor it is given.
const CoordScale& CurrentScale(ScodlWriter& w);
// v times the writer's ScaleFactor, as ScaledCoord gives it.
int32_t Scaled(ScodlWriter& w, int16_t v);
// Four values scaled as Scaled scales each: a text's place and sizes.
void ScaledFour(ScodlWriter& w, const int16_t v[4], int32_t out[4]);

// The largest host value whose product with the writer's ScaleFactor is
// written unclamped, and so is its negation: from 0 to 32,768, the last
// when no 16-bit value is clamped.
int32_t UnclampedReach(ScodlWriter& w);

[[nodiscard]] Status PutCoord(ScodlWriter& w, int16_t c, uint16_t flag);
[[nodiscard]] Status PutPoint(ScodlWriter& w, PathPoint point, uint16_t last);
// The points of a polygon record, the y of the last one flagged: the same
// bytes, the same clamp count and the same failure, at the same coordinate,
// as a PutPoint for each.
[[nodiscard]] Status PutPoints(ScodlWriter& w, const PathPoint* points, int16_t count);
// The points of a rectangle's polygon record from its corners a and b:
// (a.x, a.y), (a.x, b.y), (b.x, b.y), (b.x, a.y) and, unless b.x is a.x,
// (a.x, a.y) again: PutPoints of those points, which it is.
[[nodiscard]] Status PutRectangle(ScodlWriter& w, PathPoint a, PathPoint b);

} // namespace scodl
