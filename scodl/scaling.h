// Coordinate scaling: ScaleFactor maps the larger side of the header's box
// onto 65,532 SCODL units; PutCoord writes one scaled, clamped and flagged
// coordinate.
#pragma once

#include <cstdint>

namespace scodl {

struct PathPoint;
struct ScodlWriter;

double ComputeScaleFactor(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// v times the scale factor in extended precision, truncated toward zero.
int32_t ScaleValue(double scale, int16_t v);
uint16_t PutCoord(ScodlWriter& w, int16_t c, uint16_t flag);
uint16_t PutPoint(ScodlWriter& w, PathPoint point, uint16_t last);

} // namespace scodl
