// Text records: orientation, attribute, character size, position and the
// text string, written as one group for each text command.
#pragma once

#include <cstdint>

#include "../platform/status.h"

namespace scodl {

struct ScodlWriter;

[[nodiscard]] Status WriteText(ScodlWriter& w, int16_t x, int16_t y, int16_t size, int16_t angle,
                               int16_t code, int16_t attrsize, int16_t seventh, int16_t eighth,
                               const char* text);
[[nodiscard]] Status WriteBaselineText(ScodlWriter& w, int16_t x1, int16_t y1, int16_t x2,
                                       int16_t y2, int16_t fifth, int16_t y3, int16_t seventh,
                                       int16_t eighth, const char* text);
[[nodiscard]] Status WriteChar(ScodlWriter& w, int16_t x, int16_t y, int16_t size, int16_t angle,
                               int16_t charcode);
[[nodiscard]] Status SetFont(ScodlWriter& w, const char* name, int16_t a, int16_t b, int16_t c);
// atan2(y, x) in radians, as the double nearest it. The arctangent is not
// taken for a baseline shorter than the single-precision 1e-8 in both
// directions, which in whole host units is one of no length: its angle is 0.
double TextAngle(int32_t y, int32_t x);

} // namespace scodl
