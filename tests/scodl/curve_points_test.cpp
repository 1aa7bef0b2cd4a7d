// The curve points worked out eight at a time are those of the plain sums,
// for random controls and the extremes of 16 bits.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "scodl/curve_points.h"
#include "support/oracle_scale.h"

namespace scodl::test {
namespace {

void ExpectSamePoints(PathPoint start, const int16_t c[6]) {
    PathPoint fast[kCurvePoints], plain[kCurvePoints];
    CurvePoints(start, c[0], c[1], c[2], c[3], c[4], c[5], fast);
    CurvePointsPlain(start, c[0], c[1], c[2], c[3], c[4], c[5], plain);
    for (int i = 0; i < kCurvePoints; ++i) {
        ASSERT_EQ(fast[i].x, plain[i].x) << "point " << i << " from " << start.x << "," << start.y;
        ASSERT_EQ(fast[i].y, plain[i].y) << "point " << i << " from " << start.x << "," << start.y;
    }
}

TEST(CurvePoints, AreThoseOfThePlainSums) {
    // The extremes: every control at either end of 16 bits, and at the
    // values about 0 where truncation toward zero differs from a shift.
    const int16_t edges[] = {-32768, -32767, -1, 0, 1, 32766, 32767};
    for (int16_t a : edges)
        for (int16_t b : edges)
            for (int16_t c : edges) {
                const int16_t controls[6] = {b, c, a, b, c, a};
                ExpectSamePoints(PathPoint{a, c}, controls);
            }
    std::mt19937 rng(12);
    for (int i = 0; i < Scaled(200000); ++i) {
        int16_t c[6];
        // Half the curves within a drawing's usual box, half anywhere.
        const bool small = (i & 1) != 0;
        for (int16_t& v : c)
            v = static_cast<int16_t>(small ? static_cast<int>(rng() % 4001) - 2000
                                           : static_cast<int>(rng() & 0xFFFF) - 32768);
        ExpectSamePoints(PathPoint{c[4], c[1]}, c);
    }
}

} // namespace
} // namespace scodl::test
