// Paths through whole conversions: which polygon records the path commands
// give, in which colours, with which points.
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "support/decoded_polygons.h"
#include "support/harness.h"
#include "support/metafiles.h"
#include "support/writer_test.h"

namespace scodl::test {
namespace {

using Points = std::vector<DecodedPoint>;

// In a box that scales by exactly 2 (kScaleTwoHeader), host points come
// back exactly from the written ones, as long as they stay within +-16,383.

Points HostUnits(const DecodedPolygon& p) {
    Points out;
    for (const DecodedPoint& q : p.points)
        out.push_back({static_cast<int16_t>(q.x / 2), static_cast<int16_t>((q.y & ~1) / 2)});
    return out;
}

std::vector<DecodedPolygon> Draw(const std::string& commands) {
    Conversion c = ConvertFresh(kScaleTwoHeader + commands);
    EXPECT_EQ(c.result, 1);
    EXPECT_TRUE(c.boxes.empty());
    return Polygons(c.output);
}

struct RectCase {
    const char* name;
    int cx, cy, w, h;
    Points expected;
};

class Rectangle : public ::testing::TestWithParam<RectCase> {};

TEST_P(Rectangle, CornersAndClosingPoint) {
    const RectCase& tc = GetParam();
    auto polys = Draw("@uF 0 0 0 0 @r " + std::to_string(tc.cx) + " " + std::to_string(tc.cy) +
                      " " + std::to_string(tc.w) + " " + std::to_string(tc.h) + " 0 0\n");
    ASSERT_EQ(polys.size(), 1u);
    EXPECT_EQ(polys[0].opcode, 4);
    EXPECT_EQ(HostUnits(polys[0]), tc.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Corners, Rectangle,
    ::testing::Values(
        RectCase{"Even", 100, 50, 40, 20, {{80, 40}, {80, 60}, {120, 60}, {120, 40}, {80, 40}}},
        // With no width the last corner equals the first: no closing point.
        RectCase{"NoWidth", 100, 50, 0, 20, {{100, 40}, {100, 60}, {100, 60}, {100, 40}}},
        RectCase{"OddWidth", 100, 50, 5, 20, {{98, 40}, {98, 60}, {103, 60}, {103, 40}, {98, 40}}},
        RectCase{"NegativeWidth",
                 100,
                 50,
                 -5,
                 20,
                 {{102, 40}, {102, 60}, {97, 60}, {97, 40}, {102, 40}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PolygonRecords, OpenPathIsAnOutlinePolygonInTheOutlineColour) {
    auto polys = Draw("@uO 0 255 255 0 @m 10 10 @l 20 10 @p\n");
    ASSERT_EQ(polys.size(), 1u);
    EXPECT_EQ(polys[0].opcode, 6);
    EXPECT_EQ(polys[0].payload, std::vector<uint8_t>{40});
    EXPECT_EQ(HostUnits(polys[0]), (Points{{10, 10}, {20, 10}}));
    // Only the y of the last point carries the end flag.
    EXPECT_EQ(polys[0].points[0].y & 1, 0);
    EXPECT_EQ(polys[0].points[1].y & 1, 1);
}

TEST(PolygonRecords, ClosedPathWithFillIsFilledInBothColours) {
    auto polys = Draw("@uF 0 255 255 0 @uO 255 0 255 0 @m 0 0 @l 10 0 @l 10 10 @cl @p\n");
    ASSERT_EQ(polys.size(), 1u);
    EXPECT_EQ(polys[0].opcode, 4);
    EXPECT_EQ(polys[0].payload, (std::vector<uint8_t>{48, 0, 40})); // outline green, fill red
    EXPECT_EQ(polys[0].points.size(), 4u);
}

TEST(PolygonRecords, ClosedPathWithoutFillIsAnOutlineIncludingTheClosingPoint) {
    auto polys = Draw("@uF 0 255 255 0 @xF @m 0 0 @l 10 0 @l 10 10 @cl @p\n");
    ASSERT_EQ(polys.size(), 1u);
    EXPECT_EQ(polys[0].opcode, 6);
    EXPECT_EQ(HostUnits(polys[0]), (Points{{0, 0}, {10, 0}, {10, 10}, {0, 0}}));
}

TEST(PolygonRecords, AttributesAreTakenWhenThePathIsPainted) {
    auto polys = Draw("@m 0 0 @l 10 0 @l 10 10 @cl @uF 0 255 255 0 @p\n");
    ASSERT_EQ(polys.size(), 1u);
    EXPECT_EQ(polys[0].opcode, 4);
    EXPECT_EQ(polys[0].payload, (std::vector<uint8_t>{40, 0, 40}));
}

TEST(PolygonRecords, PathsOfFewerThanTwoPointsWriteNothing) {
    EXPECT_TRUE(Draw("@m 5 5 @p @m 1 1 @cl @p @p\n").empty());
}

TEST(PolygonRecords, OnlyTheLastSubpathIsWritten) {
    auto polys = Draw("@m 0 0 @l 1 1 @m 50 50 @l 60 60 @p\n");
    ASSERT_EQ(polys.size(), 1u);
    EXPECT_EQ(HostUnits(polys[0]), (Points{{50, 50}, {60, 60}}));
}

TEST(PolygonRecords, ALineAfterAPaintStartsAtThePreviousEnd) {
    auto polys = Draw("@m 0 0 @l 10 10 @p @l 20 30 @p\n");
    ASSERT_EQ(polys.size(), 2u);
    EXPECT_EQ(HostUnits(polys[1]), (Points{{10, 10}, {20, 30}}));
}

TEST(PolygonRecords, RectangleWritesAPendingPathFirst) {
    auto polys = Draw("@uF 0 0 0 0 @m 0 0 @l 5 5 @r 100 50 40 20 0 0\n");
    ASSERT_EQ(polys.size(), 2u);
    EXPECT_EQ(polys[0].opcode, 6); // the pending path was not closed
    EXPECT_EQ(polys[1].opcode, 4);
}

TEST(PolygonRecords, LineAndCurveCommandsOfBothCasesAreAlike) {
    auto lower = Draw("@m 0 0 @l 10 10 @c 0 100 100 100 100 0 @p\n");
    auto upper = Draw("@m 0 0 @L 10 10 @C 0 100 100 100 100 0 @p\n");
    ASSERT_EQ(lower.size(), 1u);
    EXPECT_EQ(lower[0].points.size(), 12u);
    ASSERT_EQ(upper.size(), 1u);
    EXPECT_EQ(lower[0].points, upper[0].points);
}

TEST(PolygonRecords, EllipseIsAcceptedAndWritesNothing) {
    Conversion c = ConvertFresh(kScaleTwoHeader + "@e 1 2 3 4 5 6 7 8\n");
    EXPECT_EQ(c.result, 1);
    EXPECT_EQ(c.output.size(), 779u);
    EXPECT_EQ(c.progress.size(), 1u);
}

TEST(PolygonRecords, CoordinatesAreClampedAndFlagged) {
    auto polys = Draw("@m -20000 0 @l 20000 -20000 @p\n");
    ASSERT_EQ(polys.size(), 1u);
    EXPECT_EQ(polys[0].points, (Points{{-32766, 0}, {32766, -32765}}));
}

// A close that meets fewer than 2 points leaves the path marked closed:
// the next path is filled, closed or not, and so is one in the next
// conversion of the same load.
TEST(PolygonRecords, ClosedCarriesOverAPaintOfFewerThanTwoPoints) {
    auto polys = Draw("@uF 0 0 0 0 @m 0 0 @cl @p @m 0 0 @l 5 5 @p @m 0 0 @l 6 6 @p\n");
    ASSERT_EQ(polys.size(), 2u);
    EXPECT_EQ(polys[0].opcode, 4);
    EXPECT_EQ(polys[1].opcode, 6);

    Library lib;
    Convert(lib, kScaleTwoHeader + "@m 0 0 @cl @p\n");
    Conversion second = Convert(lib, kScaleTwoHeader + "@uF 0 0 0 0 @m 0 0 @l 5 5 @p\n");
    auto carried = Polygons(second.output);
    ASSERT_EQ(carried.size(), 1u);
    EXPECT_EQ(carried[0].opcode, 4);
}

TEST(PolygonRecords, AnUnpaintedPathIsDroppedAtTheEnd) {
    Library lib;
    Conversion c = Convert(lib, kScaleTwoHeader + "@m 0 0 @l 5 5 @l 9 9\n");
    EXPECT_EQ(c.result, 1);
    EXPECT_EQ(c.output.size(), 779u);
    EXPECT_EQ(LoadOf(lib).platform.memory.LiveBlocks(), 0u);
}

TEST(PolygonRecords, OutOfMemoryInALineEndsTheConversion) {
    Library lib;
    LoadOf(lib).platform.memory.FailAllocation(1);
    Conversion c = Convert(lib, kScaleTwoHeader + "@m 0 0 @l 5 5 @p @uF 0 0 0 0\n");
    EXPECT_EQ(c.result, 0);
    ASSERT_EQ(c.boxes.size(), 1u);
    EXPECT_EQ(c.boxes[0].caption, "Condition #1000-SCODL-0852");
    EXPECT_TRUE(c.inputOpen);
    EXPECT_TRUE(c.outputOpen);
    EXPECT_EQ(c.progress.size(), 1u); // the "@m" only
    EXPECT_EQ(LoadOf(lib).platform.memory.LiveBlocks(), 0u);
}

// Inside a rectangle a failing step shows its box and the rectangle goes on
// with the steps after it.
TEST(PolygonRecords, OutOfMemoryInsideARectangleDoesNotEndTheConversion) {
    Library lib;
    LoadOf(lib).platform.memory.FailAllocation(1);
    Conversion c = Convert(lib, kScaleTwoHeader + "@r 100 50 40 20 0 0\n");
    EXPECT_EQ(c.result, 1);
    ASSERT_EQ(c.boxes.size(), 1u);
    EXPECT_EQ(c.boxes[0].caption, "Condition #1000-SCODL-0852");
    auto polys = Polygons(c.output);
    ASSERT_EQ(polys.size(), 1u);
    // The failed line never moved the current point off the first corner.
    EXPECT_EQ(HostUnits(polys[0]), (Points{{80, 40}, {120, 60}, {120, 40}, {80, 40}}));
}

TEST(PolygonRecords, APathLongerThanTheBlockEndsWithItsPlace) {
    std::string commands = "@m 0 0\n";
    for (int i = 0; i < 8200; ++i)
        commands += "@l 1 1\n";
    commands += "@p\n";
    Conversion c = ConvertFresh(kScaleTwoHeader + commands);
    EXPECT_EQ(c.result, 0);
    ASSERT_EQ(c.boxes.size(), 1u);
    EXPECT_EQ(c.boxes[0].caption, "Condition #1000-SCODL-0873");
}

// A failed write of the points shows the write error once and ends the
// conversion; what fitted is in the file.
TEST(PolygonRecords, FailedPointWriteShowsOneBoxAndFails) {
    std::string commands;
    for (int p = 0; p < 10; ++p) {
        commands += "@m 0 0\n";
        for (int i = 0; i < 4000; ++i)
            commands += "@l 1 1\n";
        commands += "@p\n";
    }
    Library lib;
    LoadOf(lib).platform.faults.writeBudget = 1000;
    Conversion c = Convert(lib, kScaleTwoHeader + commands);
    EXPECT_EQ(c.result, 0);
    ASSERT_EQ(c.boxes.size(), 1u);
    EXPECT_EQ(c.boxes[0].text, "Error writing SCODL file.");
    EXPECT_EQ(c.boxes[0].caption, "SCODL Export Filter Error");
    EXPECT_EQ(c.output.size(), 1000u);
    EXPECT_TRUE(c.inputOpen);
    EXPECT_TRUE(c.outputOpen);
}

// The rectangle as its steps: the oracle of the rectangle written directly.
void RectangleInSteps(ScodlWriter& w, int16_t cx, int16_t cy, int16_t width, int16_t height) {
    const int16_t x0 = static_cast<int16_t>(cx - width / 2);
    const int16_t x1 = static_cast<int16_t>(x0 + width);
    const int16_t y0 = static_cast<int16_t>(cy - height / 2);
    const int16_t y1 = static_cast<int16_t>(y0 + height);
    (void)PaintPath(w);
    (void)MoveTo(w, x0, y0);
    (void)LineTo(w, x0, y1);
    (void)LineTo(w, x1, y1);
    (void)LineTo(w, x1, y0);
    (void)ClosePath(w);
    (void)PaintPath(w);
}

// Corners of every kind (no size, negative sizes, sums that wrap), after a
// pending path or none, after a block freed of the rectangle's size or of
// another or none, filled or not, with each of the first memory requests
// refused and with a disk that fills inside the record: the same file,
// boxes, memory requests and path state as the steps, and the same
// requests refused after it. Doubled, every product is a whole number and
// goes the exact way; at a drawing's scale most are not.
TEST(Rectangle, IsItsSteps) {
    std::mt19937 rng(14);
    const int16_t telling[] = {0, 1, -1, 2, -2, 5, -5, 32767, -32768, 16384, -16385};
    auto value = [&](bool wide) {
        return rng() % 3 == 0 ? telling[rng() % std::size(telling)]
               : wide         ? static_cast<int16_t>(rng())
                              : static_cast<int16_t>(static_cast<int>(rng() % 4000) - 2000);
    };
    for (int i = 0; i < 600; ++i) {
        const double scale = i < 300 ? 2.0 : ComputeScaleFactor(-1000, 1000, 1000, -1000);
        const bool wide = i % 4 == 0;
        const int16_t cx = value(wide), cy = value(wide), w = value(wide), h = value(wide);
        for (int fault = 0; fault < 8; ++fault) {
            SCOPED_TRACE(::testing::Message() << "@r " << cx << " " << cy << " " << w << " " << h
                                              << ", fault " << fault);
            WriterOnFile a, b;
            for (WriterOnFile* x : {&a, &b}) {
                ScodlWriter& wr = x->writer;
                wr.ScaleFactor = scale;
                wr.draw.FillOff = i % 3 == 0 ? 1 : 0;
                // A block freed before: of a path's first size, which the
                // rectangle's path takes again, or of a grown path's.
                if (i % 3 != 2) {
                    (void)MoveTo(wr, 1, 1);
                    for (int k = 0; k < (i % 3 == 0 ? 2 : 120); ++k)
                        ASSERT_EQ(LineTo(wr, static_cast<int16_t>(k), 2), 1);
                    ASSERT_EQ(PaintPath(wr), 1);
                }
                if (i % 2 == 0) {
                    (void)MoveTo(wr, 3, 3);
                    ASSERT_EQ(LineTo(wr, 7, 9), 1);
                }
                MemoryBlocks& m = x->platform.memory;
                if (fault == 1 || fault == 2 || fault == 6)
                    m.FailAllocation(static_cast<uint32_t>(fault == 6 ? 3 : fault));
                if (fault == 3 || fault == 4 || fault == 7)
                    m.FailLock(static_cast<uint32_t>(fault == 7 ? 3 : fault - 2));
                // The disk fills inside the rectangle's record.
                if (fault == 5) x->FillBufferThenLimit(OutputStream::kBufferSize - 7, 3);
            }
            ASSERT_EQ(AddRectangle(a.writer, cx, cy, w, h), 1);
            RectangleInSteps(b.writer, cx, cy, w, h);
            // A path after it meets the refusals still to come at the same
            // requests.
            for (WriterOnFile* x : {&a, &b}) {
                (void)MoveTo(x->writer, 5, 5);
                (void)LineTo(x->writer, 6, 6);
                (void)PaintPath(x->writer);
            }
            ASSERT_TRUE(a.Written() == b.Written());
            ASSERT_EQ(a.sink.boxes.size(), b.sink.boxes.size());
            for (size_t k = 0; k < a.sink.boxes.size(); ++k)
                ASSERT_EQ(a.sink.boxes[k].caption, b.sink.boxes[k].caption);
            ASSERT_EQ(a.platform.memory.Allocations(), b.platform.memory.Allocations());
            ASSERT_EQ(a.platform.memory.LiveBlocks(), 0u);
            const PathBuffer &p = a.writer.path, &q = b.writer.path;
            ASSERT_EQ(p.Count, q.Count);
            ASSERT_EQ(p.Closed, q.Closed);
            ASSERT_EQ(p.CurrentPoint.x, q.CurrentPoint.x);
            ASSERT_EQ(p.CurrentPoint.y, q.CurrentPoint.y);
            ASSERT_EQ(a.writer.report.losses.clampedCoordinates,
                      b.writer.report.losses.clampedCoordinates);
        }
    }
}

} // namespace
} // namespace scodl::test
