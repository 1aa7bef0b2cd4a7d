// The unit vectors of text orientation records against the functions of
// the platform's library in long double, rounded to doubles: for every
// whole degree and for baselines of every kind of direction, under every
// x87 precision control; and the per-load cache against the computation.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "scodl/orientation.h"
#include "scodl/text.h"
#include "support/oracle_scale.h"
#include "support/precision_control.h"

namespace scodl::test {
namespace {

constexpr double kRadiansPerDegree = 0.01745329277777778;

// The double nearest a long double result of the platform's library,
// which has more bits than a double (64 on x86, 113 on aarch64 and s390x);
// where it lies too close to a midpoint between two doubles for its own
// error to tell, the library's double function decides.
double Nearest(long double value, double fallback) {
    const double d = static_cast<double>(value);
    if (d == 0.0) return d;
    const long double off = std::fabs(value - static_cast<long double>(d));
    const long double half = std::ldexp(1.0L, std::ilogb(d) - DBL_MANT_DIG);
    const long double error = std::ldexp(2.0L, std::ilogb(d) - LDBL_MANT_DIG);
    return std::fabs(off - half) <= error ? fallback : d;
}

// trunc(c * 32766) in double arithmetic.
int16_t Component(double c) {
    return static_cast<int16_t>(static_cast<int32_t>(c * 32766.0));
}

UnitVector Reference(double angle) {
    const long double a = angle;
    return UnitVector{Component(Nearest(std::cos(a), std::cos(angle))),
                      Component(Nearest(std::sin(a), std::sin(angle)))};
}

// Whether double arithmetic here is IEEE double, as the reference needs.
constexpr bool kDoublesAreDoubles = FLT_EVAL_METHOD == 0 && LDBL_MANT_DIG > DBL_MANT_DIG;

void ExpectSame(UnitVector got, UnitVector wanted) {
    EXPECT_EQ(got.cosine, wanted.cosine);
    EXPECT_EQ(got.sine, wanted.sine);
}

TEST(Orientation, OfEveryWholeDegreeIsTheCorrectlyRoundedOne) {
    std::vector<UnitVector> wanted;
    for (int d = -3276; d <= 3276; ++d)
        wanted.push_back(Reference(d * kRadiansPerDegree));
    for (const PrecisionControl& pc : PrecisionControls()) {
        SCOPED_TRACE(pc.name);
        ControlWordScope scope(pc.word);
        for (int d = -3276; d <= 3276; ++d) {
            SCOPED_TRACE(d);
            const UnitVector u = DegreeOrientation(static_cast<int16_t>(d));
            if (kDoublesAreDoubles) ExpectSame(u, wanted[static_cast<size_t>(d + 3276)]);
            if (::testing::Test::HasFailure()) return;
        }
    }
}

// Every direction that 16-bit differences can give is y / x in lowest
// terms; these sample it along both axes, the diagonals, the longest runs
// and at random.
std::vector<std::pair<int32_t, int32_t>> BaselineSample() {
    std::vector<std::pair<int32_t, int32_t>> s;
    for (int32_t x : {0, 1, 2, 3, 7, 1000, 32767, 32768})
        for (int32_t y = -32768; y <= 32767; y += 3)
            s.emplace_back(y, x);
    for (int32_t y : {0, 1, -1, 2, 5, -1000, 32767, -32768})
        for (int32_t x = 0; x <= 32768; x += 3)
            s.emplace_back(y, x);
    for (int32_t v = 1; v <= 32768; v += 5) {
        s.emplace_back(v, v);
        s.emplace_back(-v, v);
        s.emplace_back(v - 1, v);
    }
    std::mt19937 rng(17);
    for (int i = 0; i < Scaled(60000); ++i)
        s.emplace_back(static_cast<int32_t>(rng() % 65536) - 32768,
                       static_cast<int32_t>(rng() % 32769));
    return s;
}

TEST(Orientation, OfBaselinesIsTheCorrectlyRoundedOne) {
    if (!kDoublesAreDoubles) GTEST_SKIP() << "no IEEE double arithmetic for the reference";
    int undecided = 0;
    const auto sample = BaselineSample();
    for (const auto& [y, x] : sample) {
        const double angle = BaselineAngle(y, x);
        if (y == 0 && x == 0) {
            ASSERT_EQ(angle, 0.0);
            continue;
        }
        // Where the long double lies too near a midpoint, the double
        // functions of the library are no judge either (glibc's atan2 is
        // off by one unit at -15035 / 1000): the angle is then one of the
        // two doubles about it.
        const long double exact =
            std::atan2(static_cast<long double>(y), static_cast<long double>(x));
        const double nearest = Nearest(exact, 0.0);
        if (nearest != 0.0 || exact == 0.0L) {
            ASSERT_EQ(angle, nearest) << y << " / " << x;
        } else {
            ++undecided;
            ASSERT_LT(std::fabs(angle - exact), std::ldexp(1.0, std::ilogb(angle) - 52))
                << y << " / " << x;
        }
        const UnitVector u = BaselineOrientation(y, x);
        const UnitVector r = Reference(angle);
        ASSERT_EQ(u.cosine, r.cosine) << y << " / " << x;
        ASSERT_EQ(u.sine, r.sine) << y << " / " << x;
    }
    // A band of a few units of the long double's last place about each
    // midpoint: a fraction of a percent of the sample at 64 bits.
    EXPECT_LT(static_cast<size_t>(undecided) * 100, sample.size());
}

TEST(Orientation, IsTheSameUnderEveryPrecisionControl) {
    const auto sample = BaselineSample();
    std::vector<UnitVector> first;
    for (const PrecisionControl& pc : PrecisionControls()) {
        SCOPED_TRACE(pc.name);
        ControlWordScope scope(pc.word);
        std::vector<UnitVector> these;
        for (size_t i = 0; i < sample.size(); i += 7)
            these.push_back(BaselineOrientation(sample[i].first, sample[i].second));
        if (first.empty()) first = these;
        for (size_t i = 0; i < these.size(); ++i)
            ASSERT_TRUE(these[i].cosine == first[i].cosine && these[i].sine == first[i].sine) << i;
    }
}

// Angles whose records are known, which hold on any machine.
TEST(Orientation, GivesTheKnownVectors) {
    const struct {
        int16_t degrees;
        int16_t cosine, sine;
    } degrees[] = {{0, 32766, 0},
                   {45, 23169, 23169},
                   {-45, 23169, -23169},
                   {-1, 32761, -571},
                   {180, -32765, 0}};
    for (const auto& c : degrees) {
        SCOPED_TRACE(c.degrees);
        ExpectSame(DegreeOrientation(c.degrees), UnitVector{c.cosine, c.sine});
    }
    ExpectSame(BaselineOrientation(50, 0), UnitVector{0, 32766});
    ExpectSame(BaselineOrientation(0, 0), UnitVector{32766, 0});
    ExpectSame(BaselineOrientation(5, 1), UnitVector{6425, 32129});
}

TEST(DegreeOrientations, GiveWhatTheComputationGivesOnFirstAndLaterUse) {
    auto cache = std::make_unique<DegreeOrientations>();
    for (int round = 0; round < 2; ++round)
        for (int d = -3276; d <= 3276; d += round == 0 ? 1 : 3) {
            const UnitVector want = DegreeOrientation(static_cast<int16_t>(d));
            const UnitVector got = cache->Get(static_cast<int16_t>(d));
            ASSERT_TRUE(got.cosine == want.cosine && got.sine == want.sine) << d;
        }
}

} // namespace
} // namespace scodl::test
