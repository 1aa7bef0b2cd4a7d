// Coordinate scaling: the scale factor of the header's box, and coordinates
// written scaled, clamped and flagged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/double_bits.h"
#include "support/harness.h"
#include "support/records.h"
#include "support/writer_test.h"

namespace scodl::test {
namespace {

// Checks how a box's size turns host coordinates into the units and bytes of the output.
// ComputeScaleFactor divides 65,532 by the box's larger side, and the coordinate tests store the
// result in writer.ScaleFactor before putting anything, since PutCoord and PutPoint scale by it.
// Those tests compare the bytes gathered by the writer, or count the message boxes in its sink.
// The last test runs whole conversions instead, following the factor from the header's box through
// the line width into the file.
TEST(ScaleFactor, MapsTheLargerSideOnto65532Units) {
    EXPECT_EQ(ComputeScaleFactor(0, 0, 1000, 0), 65.532); // the double nearest 65.532
    // ... which lies just below it: 1000 times its significand is less than
    // 65532 at the same power of two.
    const DoubleParts f = PartsOf(ComputeScaleFactor(0, 0, 1000, 0));
    // Both sides are integers, so no rounding can hide the tiny shortfall, as it might in a
    // product of doubles.
    EXPECT_LT(f.significand * 1000, uint64_t{65532} << -f.exponent);
    const struct {
        const char* name;
        int16_t x1, y1, x2, y2;
        double factor;
    } cases[] = {
        {"centred box", -1000, 1000, 1000, -1000, 32.766},
        {"wide", 0, 0, 1000, 400, 65.532},
        {"tall", 0, 0, 400, 1000, 65.532},
        {"corners swapped", 1000, 400, 0, 0, 65.532},
        {"y upwards", 0, -1000, 400, 0, 65.532},
        {"10,000 units", 0, 0, 10000, 10000, 6.5532},
        // Sides are taken in 32 bits: no wrap past 32,767 units.
        {"40,000 wide", -20000, 0, 20000, 0, 65532.0 / 40000.0},
        {"a side of exactly 32,768", -16384, 0, 16384, 0, 65532.0 / 32768.0},
        {"a height of exactly 32,768", 0, -16384, 0, 16384, 65532.0 / 32768.0},
        {"the whole range", -32768, 32767, 32767, -32768, 65532.0 / 65535.0},
        // A box of no size counts as one unit.
        {"a point", 5, 5, 5, 5, 65532.0},
        {"a line", 0, 0, 0, 7, 65532.0 / 7.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Tolerates four units in the last place, unlike the exact comparison above.
        EXPECT_DOUBLE_EQ(ComputeScaleFactor(c.x1, c.y1, c.x2, c.y2), c.factor);
    }
}

class Coordinates : public WriterTest {};

// Two bytes per coordinate, high byte first, with the flag replacing the lowest bit. In the
// 1,000-unit box 1 scales to 65.532 and truncates to 65 (0x0041): flag 0 clears the bit to give
// 0x0040, flag 1 gives 0x0041.
struct CoordCase {
    int16_t c;
    std::string plain;   // flag 0
    std::string flagged; // flag 1
};

TEST_F(Coordinates, AreScaledTruncatedClampedAndFlagged) {
    const struct {
        const char* name;
        // The box is this wide and has no height, so this side alone sets the factor.
        int16_t side;
        std::vector<CoordCase> cases;
    } boxes[] = {
        {"1,000 units",
         1000,
         {
             {0, Bytes({0x00, 0x00}), Bytes({0x00, 0x01})},
             {1, Bytes({0x00, 0x40}), Bytes({0x00, 0x41})},
             {-1, Bytes({0xFF, 0xBE}), Bytes({0xFF, 0xBF})},
             // Just below 32,766: truncated to 32,765.
             {500, Bytes({0x7F, 0xFC}), Bytes({0x7F, 0xFD})},
             {600, Bytes({0x7F, 0xFE}), Bytes({0x7F, 0xFF})},
             {-600, Bytes({0x80, 0x02}), Bytes({0x80, 0x03})},
             {-500, Bytes({0x80, 0x02}), Bytes({0x80, 0x03})},
         }},
        {"10,000 units",
         10000,
         {
             {5000, Bytes({0x7F, 0xFE}), Bytes({0x7F, 0xFF})},
             {1, Bytes({0x00, 0x06}), Bytes({0x00, 0x07})},
             {-1, Bytes({0xFF, 0xFA}), Bytes({0xFF, 0xFB})},
         }},
        {"a point",
         0,
         {
             {32767, Bytes({0x7F, 0xFE}), Bytes({0x7F, 0xFF})},
             {-32768, Bytes({0x80, 0x02}), Bytes({0x80, 0x03})},
         }},
    };
    // Collects across all boxes, because Written() is compared once at the end; bytes must be
    // appended in the order of the puts.
    std::string expected;
    for (const auto& box : boxes) {
        SCOPED_TRACE(box.name);
        writer.ScaleFactor = ComputeScaleFactor(0, 0, box.side, 0);
        for (const CoordCase& c : box.cases) {
            SCOPED_TRACE(c.c);
            EXPECT_EQ(PutCoord(writer, c.c, 0), 1);
            EXPECT_EQ(PutCoord(writer, c.c, 1), 1);
            expected += c.plain + c.flagged;
        }
    }
    EXPECT_EQ(Written(), expected);
}

TEST_F(Coordinates, APointFlagsOnlyTheYOfTheLast) {
    writer.ScaleFactor = ComputeScaleFactor(0, 0, 1000, 0);
    EXPECT_EQ(PutPoint(writer, PathPoint{1, 1}, 0), 1);
    EXPECT_EQ(PutPoint(writer, PathPoint{1, 1}, 1), 1);
    EXPECT_EQ(Written(), Bytes({0x00, 0x40, 0x00, 0x40, 0x00, 0x40, 0x00, 0x41}));
}

TEST_F(Coordinates, AFailedPutEndsWithOneBox) {
    // A full buffer makes the next put depend on a write-out. It is filled before the budget drops
    // to 0, so the filling itself succeeds.
    std::vector<uint8_t> fill(OutputStream::kBufferSize, 0);
    ASSERT_TRUE(writer.out.stream.Write(fill.data(), fill.size()));
    platform.faults.writeBudget = 0;
    writer.ScaleFactor = 1.0;
    EXPECT_EQ(PutCoord(writer, 1, 0), 0);
    EXPECT_EQ(PutPoint(writer, PathPoint{1, 1}, 1), 0);
    // Two puts failed, yet the second adds no further box.
    EXPECT_EQ(sink.boxes.size(), 1u);
}

// One host unit of line width, as BeginImage sets it, shows the factor in
// the record that the first outline colour writes.
TEST(ScaleFactor, ReachesTheFileThroughTheLineWidth) {
    const struct {
        const char* box;
        // The width is truncated but neither clamped nor flagged: 65.532 gives 0x0041, and 65,532
        // stays 0xFFFC.
        uint8_t high, low;
    } cases[] = {
        {"0 -1000 1000 1000 -1000", 0x00, 0x20}, // 32.766
        {"0 0 0 1000 0", 0x00, 0x41},            // 65.532
        {"0 -20000 0 20000 0", 0x00, 0x01},      // 1.6383, not 2.566 of a wrapped side
        {"0 -16384 0 16384 0", 0x00, 0x01},      // 1.9998
        {"0 0 0 0 0", 0xFF, 0xFC},               // 65,532
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        Conversion r = ConvertFresh(std::string("@TavixMF ") + c.box + " @uO 0 0 0 255");
        // 777 opening bytes, the 7 compared below, and 2 closing ones. The assertion must come
        // first, since substr throws when the output is shorter than its start.
        ASSERT_EQ(r.output.size(), 779u + 7u);
        EXPECT_EQ(r.output.substr(777, 7), Bytes({216, 0, c.high, c.low, 242, 0, 0}));
    }
}

} // namespace
} // namespace scodl::test
