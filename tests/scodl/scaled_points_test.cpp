// The factor of every side and the integer product give what exact
// rationals rounded as the extended precision rounds give, under every x87
// precision control, for every coordinate and the factors of many boxes; the
// points of a record written in blocks give the bytes, clamp counts and
// failures of a PutPoint for each, wherever the buffer ends and the disk
// fills; the double products agree with the integer ones in every rounding
// mode. Built for WebAssembly too (make web-test), where its own vectors
// take four points at a time.
#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <numeric>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "filter/string_table.h"
#include "support/exact_oracle.h"
#include "support/files.h"
#include "support/harness.h"
#include "support/oracle_scale.h"
#include "support/precision_control.h"

namespace scodl::test {
namespace {

// The sides whose factors or products a wrong rounding has been seen to
// move, and the extremes.
const int32_t kTellingSides[] = {1,     2,     3,     7,     137,   1000,  2000,
                                 8191,  10000, 16382, 23129, 32764, 32767, 32768,
                                 46593, 65225, 65528, 65534, 65535};

double FactorOfSide(int32_t side) {
    const int16_t x1 = static_cast<int16_t>(-32768 + (65535 - side) / 2);
    return ComputeScaleFactor(x1, 0, static_cast<int16_t>(x1 + side), 0);
}

TEST(ScaleFactor, IsTheQuotientTo64BitsThenTo53ForEverySide) {
    for (const PrecisionControl& pc : PrecisionControls()) {
        SCOPED_TRACE(pc.name);
        ControlWordScope scope(pc.word);
        for (int32_t side = 1; side <= 65535; ++side)
            ASSERT_EQ(FactorOfSide(side), ExactScaleFactor(static_cast<uint32_t>(side))) << side;
    }
}

void ExpectEveryCoordinate(double factor) {
    const CoordScale s = PrepareScale(factor);
    for (int32_t c = -32768; c <= 32767; ++c) {
        const int16_t v = static_cast<int16_t>(c);
        if (ScaledCoord(s, v) != ExactProduct(factor, v)) {
            ADD_FAILURE() << "factor " << factor << ", coordinate " << c;
            return;
        }
    }
}

TEST(ScaledCoord, IsTheExactProductRoundedTo64BitsForEveryCoordinate) {
    std::vector<int32_t> sides(std::begin(kTellingSides), std::end(kTellingSides));
    std::mt19937 rng(5);
    for (int i = 0; i < Scaled(8); ++i)
        sides.push_back(1 + static_cast<int32_t>(rng() % 65535));
    for (const PrecisionControl& pc : PrecisionControls()) {
        SCOPED_TRACE(pc.name);
        ControlWordScope scope(pc.word);
        for (int32_t side : sides) {
            SCOPED_TRACE(side);
            ExpectEveryCoordinate(FactorOfSide(side));
            ExpectEveryCoordinate(65532.0 / side);
        }
        // Factors no box gives, below 2^16, scale the same way.
        for (double f : {0.0, 1.0, 0.5, 1e-9, 65535.75, 1.0 / 3.0, -2.5})
            ExpectEveryCoordinate(f);
    }
}

// Where side divides v * 65532, the product of the exact quotient is an
// integer and that of the rounded factor lies a hair from it: these are
// the coordinates whose truncation the roundings decide.
TEST(ScaledCoord, IsExactWhereTheRoundingsDecideForEverySide) {
    for (const PrecisionControl& pc : PrecisionControls()) {
        SCOPED_TRACE(pc.name);
        ControlWordScope scope(pc.word);
        for (int32_t side = 1; side <= 65535; ++side) {
            const double factor = FactorOfSide(side);
            const CoordScale s = PrepareScale(factor);
            const int32_t step = side / std::gcd(side, 65532);
            const int32_t last = 32768 / step;
            for (int32_t k : {1, 2, 3, last - 2, last - 1, last}) {
                if (k < 1 || int64_t{k} * step > 32768) continue;
                for (int32_t v : {k * step, -k * step, k * step - 1, 1 - k * step}) {
                    if (v > 32767 || v < -32768) continue;
                    const int16_t c = static_cast<int16_t>(v);
                    ASSERT_EQ(ScaledCoord(s, c), ExactProduct(factor, c))
                        << "side " << side << ", coordinate " << v;
                }
            }
        }
    }
}

// Products that lie just below an integer, where rounding to 64 bits decides.
TEST(ScaledCoord, IsExactWhereTheProductIsCloseBelowAnInteger) {
    std::mt19937_64 rng(9);
    int close = 0;
    for (int i = 0; i < Scaled(200000); ++i) {
        const int16_t v = static_cast<int16_t>(1 + rng() % 32767);
        const double wanted = 0.99 + static_cast<double>(rng() % 65531000) / 1000.0;
        const int64_t target = static_cast<int64_t>(wanted * v) + 1;
        // The doubles about target / v.
        double f = static_cast<double>(target) / v;
        const int step = static_cast<int>(rng() % 5) - 2;
        for (int s = 0; s < (step < 0 ? -step : step); ++s)
            f = std::nextafter(f, step < 0 ? 0.0 : 1e9);
        if (f >= 65536.0) continue;
        const CoordScale s = PrepareScale(f);
        ASSERT_EQ(ScaledCoord(s, v), ExactProduct(f, v)) << f << " x " << v;
        ASSERT_EQ(ScaledCoord(s, static_cast<int16_t>(-v)),
                  ExactProduct(f, static_cast<int16_t>(-v)));
        close += ExactProduct(f, v) != static_cast<int32_t>(static_cast<double>(v) * f);
    }
    // Some of these products are ones that a double multiply gets wrong
    // (where a double multiply is one: not on the x87, which forms it in
    // extended precision).
    if (FLT_EVAL_METHOD == 0) {
        EXPECT_GT(close, 0);
    }
}

#if defined(__x86_64__) || defined(__i386__)
// Where long double is the x87's extended format, at the 64-bit precision
// the C runtime sets, its quotient and products are the ones to match.
TEST(ScaledCoord, IsWhatTheX87GivesAtItsFullPrecision) {
    ControlWordScope scope(0x37f);
    std::mt19937 rng(11);
    for (int32_t side = 1; side <= 65535; ++side) {
        const volatile long double q = 65532.0L / static_cast<long double>(side);
        const double factor = static_cast<double>(q);
        ASSERT_EQ(FactorOfSide(side), factor) << side;
        const CoordScale s = PrepareScale(factor);
        for (int i = 0; i < 8; ++i) {
            const int16_t v = static_cast<int16_t>(rng());
            const volatile long double p = static_cast<long double>(v) * factor;
            ASSERT_EQ(ScaledCoord(s, v), static_cast<int32_t>(p)) << side << " x " << v;
        }
    }
}
#endif

// A path with clamped coordinates and a flagged last point.
std::vector<PathPoint> Points(int n) {
    std::vector<PathPoint> p;
    for (int i = 0; i < n; ++i)
        p.push_back(PathPoint{static_cast<int16_t>(i * 37 % 2400 - 1200),
                              static_cast<int16_t>(i * 53 % 2600 - 1300)});
    return p;
}

struct PointsOut {
    uint16_t result;
    std::string bytes;
    uint64_t clamped;
    size_t boxes;
    int error;
};

// Writes the points after `filled` bytes with a disk that takes `budget`
// more, either in blocks or one PutPoint at a time.
PointsOut WritePoints(const std::vector<PathPoint>& points, double factor, size_t filled,
                      int64_t budget, bool blocks) {
    Platform platform;
    RecordingSink sink;
    platform.strings = FilterStrings();
    platform.sink = &sink;
    ScodlWriter writer{platform};
    const int fd = MemoryFile("");
    EXPECT_EQ(OpenOutput(writer, fd), 1);
    writer.ScaleFactor = factor;
    std::vector<uint8_t> fill(filled, 0x55);
    if (filled > 0) {
        EXPECT_TRUE(writer.out.stream.Write(fill.data(), fill.size()));
    }
    platform.faults.writeBudget = budget;
    const int16_t n = static_cast<int16_t>(points.size());
    uint16_t result = 1;
    if (blocks) {
        result = PutPoints(writer, points.data(), n);
    } else {
        for (int16_t i = 0; i < n && result; ++i)
            result = PutPoint(writer, points[i], i == n - 1 ? 1 : 0);
    }
    writer.out.stream.Flush();
    PointsOut w{result, ReadAll(fd), writer.report.losses.clampedCoordinates, sink.boxes.size(),
                writer.report.error};
    writer.out.stream.Release();
    close(fd);
    return w;
}

TEST(BlockPoints, FailAndCountAsSinglePutsWhereverTheBufferEnds) {
    const std::vector<PathPoint> points = Points(3000);
    // A factor of 1 makes every product an integer: each group of points
    // goes the careful way.
    const double factors[] = {ComputeScaleFactor(-1000, 1000, 1000, -1000),
                              ComputeScaleFactor(-32766, 0, 32766, 0), 40.0};
    const size_t size = OutputStream::kBufferSize;
    for (double factor : factors) {
        for (size_t before : {size_t{0}, size_t{1}, size_t{2}, size_t{3}, size_t{4}, size_t{5},
                              size_t{7}, size_t{4001}, size_t{12000}}) {
            for (int64_t budget : {int64_t{-1}, int64_t{0}, int64_t{1}, int64_t{3}, int64_t{100}}) {
                SCOPED_TRACE(::testing::Message() << "factor " << factor << ", " << before
                                                  << " bytes before the end, budget " << budget);
                const size_t filled = size - before;
                const PointsOut a = WritePoints(points, factor, filled, budget, true);
                const PointsOut b = WritePoints(points, factor, filled, budget, false);
                EXPECT_EQ(a.result, b.result);
                EXPECT_EQ(a.bytes, b.bytes);
                EXPECT_EQ(a.clamped, b.clamped);
                EXPECT_EQ(a.boxes, b.boxes);
                EXPECT_EQ(a.error, b.error);
            }
        }
    }
}

// The rounding modes a host may leave set. The double products that points
// and single values take where they can't be mistaken are what the integer
// products give in each.
class RoundingScope {
  public:
    explicit RoundingScope(int mode) : saved_(std::fegetround()) { std::fesetround(mode); }
    ~RoundingScope() { std::fesetround(saved_); }
    RoundingScope(const RoundingScope&) = delete;
    RoundingScope& operator=(const RoundingScope&) = delete;

  private:
    int saved_;
};

TEST(DoubleProducts, AgreeWithTheIntegerProductsForEveryCoordinateInEveryRoundingMode) {
    const struct {
        const char* name;
        int mode;
    } modes[] = {{"to nearest", FE_TONEAREST},
                 {"upward", FE_UPWARD},
                 {"downward", FE_DOWNWARD},
                 {"toward zero", FE_TOWARDZERO}};
    std::vector<int32_t> sides(std::begin(kTellingSides), std::end(kTellingSides));
    std::mt19937 rng(21);
    for (int i = 0; i < Scaled(4); ++i)
        sides.push_back(1 + static_cast<int32_t>(rng() % 65535));
    // Every coordinate as an x and, its negation less one, as a y, in
    // records of 8,192 points.
    std::vector<PathPoint> all;
    for (int32_t c = -32768; c <= 32767; ++c)
        all.push_back(PathPoint{static_cast<int16_t>(c), static_cast<int16_t>(-1 - c)});
    for (int32_t side : sides) {
        SCOPED_TRACE(side);
        const double factor = FactorOfSide(side);
        const CoordScale s = PrepareScale(factor);
        std::vector<std::vector<PathPoint>> records;
        std::vector<PointsOut> single;
        for (size_t at = 0; at < all.size(); at += 8192) {
            records.emplace_back(all.begin() + static_cast<ptrdiff_t>(at),
                                 all.begin() + static_cast<ptrdiff_t>(at + 8192));
            single.push_back(WritePoints(records.back(), factor, 0, -1, false));
        }
        for (const auto& m : modes) {
            SCOPED_TRACE(m.name);
            RoundingScope scope(m.mode);
            Platform platform;
            ScodlWriter writer{platform};
            writer.ScaleFactor = factor;
            for (const PathPoint p : all)
                ASSERT_EQ(Scaled(writer, p.x), ScaledCoord(s, p.x)) << p.x;
            // A text's four values at once, each as it alone.
            for (size_t i = 0; i < all.size(); i += 4) {
                const int16_t v[4] = {all[i].x, all[i + 1].y, all[i + 2].x, all[i + 3].y};
                int32_t four[4];
                ScaledFour(writer, v, four);
                for (int k = 0; k < 4; ++k)
                    ASSERT_EQ(four[k], ScaledCoord(s, v[k])) << v[k];
            }
            for (size_t r = 0; r < records.size(); ++r) {
                const PointsOut blocks = WritePoints(records[r], factor, 0, -1, true);
                ASSERT_EQ(blocks.bytes, single[r].bytes) << "points from " << records[r][0].x;
                ASSERT_EQ(blocks.clamped, single[r].clamped);
            }
        }
    }
}

} // namespace
} // namespace scodl::test
