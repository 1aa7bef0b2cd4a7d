// The ten points that stand for one cubic segment of a path, marked as
// curve points, worked out plainly and with SSE2 where there is SSE2.
#pragma once

#include <cstdint>

#include "path.h"

namespace scodl {

constexpr int kCurvePoints = 10;

// The segment from `start` through the controls (x1, y1), (x2, y2) to
// (x3, y3): point i at parameter k / 32 with k = 32 i / 9, each coordinate
// the Bernstein-weighted sum of its four controls divided by 32,768 and
// truncated toward zero. Curve points carry a mark: the lowest bit of x
// set, of y clear, and the lowest bit of the last point's y set.
void CurvePoints(PathPoint start, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3,
                 int16_t y3, PathPoint out[kCurvePoints]);
// The same points one coordinate at a time: the reference for the tests.
void CurvePointsPlain(PathPoint start, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3,
                      int16_t y3, PathPoint out[kCurvePoints]);

} // namespace scodl
