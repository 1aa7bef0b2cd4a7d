#include "scaling.h"

#include "writer.h"

namespace scodl {

namespace {
constexpr int32_t kCoordLimit = 32766;
constexpr long double kScodlSpan = 65532.0L;
} // namespace

double ComputeScaleFactor(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    // The sides are taken in 32 bits, so a side of 32,768 or more is not
    // wrapped into a negative one; a box of no size at all counts as 1 unit.
    int32_t width = int32_t{x2} - int32_t{x1};
    int32_t height = int32_t{y1} - int32_t{y2};
    if (width < 0) width = -width;
    if (height < 0) height = -height;
    int32_t m = height >= width ? height : width;
    if (m == 0) m = 1;
    return static_cast<double>(kScodlSpan / static_cast<long double>(m));
}

int32_t ScaleValue(double scale, int16_t v) {
    long double p = static_cast<long double>(v) * static_cast<long double>(scale);
    // |v| <= 32,768 and scale <= 65,532 keep p inside 32 bits.
    return static_cast<int32_t>(p);
}

uint16_t PutCoord(ScodlWriter& w, int16_t c, uint16_t flag) {
    int32_t n = ScaleValue(w.ScaleFactor, c);
    if (n < -kCoordLimit || n > kCoordLimit) {
        n = n < 0 ? -kCoordLimit : kCoordLimit;
        ++w.report.losses.clampedCoordinates;
    }
    uint16_t bits = static_cast<uint16_t>(n);
    bits = flag != 0 ? static_cast<uint16_t>(bits | 1u) : static_cast<uint16_t>(bits & ~1u);
    if (!PutByte(w, High8(bits))) return 0;
    if (!PutByte(w, Low8(bits))) return 0;
    return 1;
}

uint16_t PutPoint(ScodlWriter& w, PathPoint point, uint16_t last) {
    if (!PutCoord(w, point.x, 0)) return 0;
    return PutCoord(w, point.y, last);
}

} // namespace scodl
