// The path builder on its own: the points it stores, how its block grows,
// and its out-of-memory exits.
#include <gtest/gtest.h>

#include <vector>

#include "support/decoded_polygons.h"
#include "support/harness.h"

namespace scodl::test {
namespace {

using Points = std::vector<DecodedPoint>;

// Copies only the first Count points, since the block usually has room for more. After ResetPath,
// points is null and Count is 0, so the loop never reads and the result is empty.
Points Stored(const PathBuffer& p) {
    Points out;
    for (int i = 0; i < p.Count; ++i)
        out.push_back({p.points[i].x, p.points[i].y});
    return out;
}

// Each test gets its own load, so no block, count or recorded box carries over. The writer
// reference w is bound to load.writer during construction, which is why load must stay declared
// before it.
struct PathTest : ::testing::Test {
    FilterLoad load;
    RecordingSink sink;
    ScodlWriter& w = load.writer;
    void SetUp() override { load.platform.sink = &sink; }
};

// The six values in c are three x, y pairs in CurveTo's argument order: two controls, then the end
// point in c[4] and c[5].
struct CurveCase {
    const char* name;
    PathPoint start;
    int16_t c[6];
    Points expected;
};

class CurveFlattening : public ::testing::TestWithParam<CurveCase> {};

// MoveTo alone stores nothing, so the ten expected points all come from CurveTo, the first of them
// being the start itself with its mark.
TEST_P(CurveFlattening, StoresTenMarkedPoints) {
    const CurveCase& tc = GetParam();
    FilterLoad load;
    ScodlWriter& w = load.writer;
    ASSERT_EQ(MoveTo(w, tc.start.x, tc.start.y), 1);
    ASSERT_EQ(CurveTo(w, tc.c[0], tc.c[1], tc.c[2], tc.c[3], tc.c[4], tc.c[5]), 1);
    EXPECT_EQ(Stored(w.path), tc.expected);
    // The current point is the plain end, not the marked one: the arch stores (101, 1) last but
    // leaves (100, 0) here, so marks do not build up in whatever is drawn next.
    EXPECT_EQ(w.path.CurrentPoint.x, tc.c[4]);
    EXPECT_EQ(w.path.CurrentPoint.y, tc.c[5]);
    ResetPath(w.path, w.memory());
}

// The marks are the lowest bits. Each curve point has its x made odd and its y even, except the
// last, where both are made odd. In the arch, the start (0, 0) becomes (1, 0) and the end (100, 0)
// becomes (101, 1). With negative values, -50 becomes -49.
INSTANTIATE_TEST_SUITE_P(Curves, CurveFlattening,
                         ::testing::Values(CurveCase{"arch",
                                                     {0, 0},
                                                     {0, 100, 100, 100, 100, 0},
                                                     {{1, 0},
                                                      {3, 24},
                                                      {13, 50},
                                                      {23, 64},
                                                      {41, 72},
                                                      {55, 74},
                                                      {73, 66},
                                                      {85, 56},
                                                      {95, 32},
                                                      {101, 1}}},
                                           // Negative quotients truncate toward zero; the marks act
                                           // on the two's-complement value.
                                           CurveCase{"negative",
                                                     {-50, -50},
                                                     {-50, 50, 50, 50, 50, -50},
                                                     {{-49, -50},
                                                      {-47, -24},
                                                      {-37, 0},
                                                      {-25, 14},
                                                      {-9, 22},
                                                      {5, 24},
                                                      {23, 16},
                                                      {35, 6},
                                                      {45, -18},
                                                      {51, -49}}},
                                           // Extreme coordinates stay inside 16 bits.
                                           CurveCase{
                                               "extremes",
                                               {-32768, -32768},
                                               {-32768, -32768, -32768, -32768, -32768, -32768},
                                               {{-32767, -32768},
                                                {-32767, -32768},
                                                {-32767, -32768},
                                                {-32767, -32768},
                                                {-32767, -32768},
                                                {-32767, -32768},
                                                {-32767, -32768},
                                                {-32767, -32768},
                                                {-32767, -32768},
                                                {-32767, -32767}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Because marks set or clear a bit and do not add one, 32767 cannot wrap. It is already odd, so x
// stays as it is; y drops to 32766 in all points but the last.
TEST_F(PathTest, ExtremeCurveEndsWithTheLastPointMarked) {
    ASSERT_EQ(MoveTo(w, 32767, 32767), 1);
    ASSERT_EQ(CurveTo(w, 32767, 32767, 32767, 32767, 32767, 32767), 1);
    EXPECT_EQ(Stored(w.path).back(), (DecodedPoint{32767, 32767}));
    EXPECT_EQ(Stored(w.path).front(), (DecodedPoint{32767, 32766}));
    ResetPath(w.path, w.memory());
}

// The line stores its start and its end, and the curve adds ten more, which makes 12. The join is
// therefore in the block twice, plain as (10, 20) and marked as (11, 20).
TEST_F(PathTest, CurveAfterALineRepeatsItsEndWithTheCurveMarks) {
    ASSERT_EQ(MoveTo(w, 0, 0), 1);
    ASSERT_EQ(LineTo(w, 10, 20), 1);
    ASSERT_EQ(CurveTo(w, 10, 30, 20, 30, 20, 20), 1);
    ASSERT_EQ(w.path.Count, 12);
    EXPECT_EQ(Stored(w.path)[1], (DecodedPoint{10, 20}));
    EXPECT_EQ(Stored(w.path)[2], (DecodedPoint{11, 20}));
}

// The curve ends exactly at the start, but its last stored point is (1, 1), so the path does not
// count as already back at (0, 0). Closing adds the plain start: 2 + 10 + 1 = 13 points.
TEST_F(PathTest, ClosingAfterACurveBackToTheStartAddsTheStartAgain) {
    ASSERT_EQ(MoveTo(w, 0, 0), 1);
    ASSERT_EQ(LineTo(w, 100, 0), 1);
    ASSERT_EQ(CurveTo(w, 100, 100, 0, 100, 0, 0), 1);
    ASSERT_EQ(Stored(w.path).back(), (DecodedPoint{1, 1}));
    ASSERT_EQ(ClosePath(w), 1);
    EXPECT_EQ(w.path.Count, 13);
    EXPECT_EQ(Stored(w.path).back(), (DecodedPoint{0, 0}));
    EXPECT_EQ(w.path.Closed, 1);
}

// Here the last stored point is an unmarked (5, 5), equal to the start, so a fourth point would
// only be a duplicate.
TEST_F(PathTest, ClosingAPathThatEndsAtItsStartAddsNothing) {
    ASSERT_EQ(MoveTo(w, 5, 5), 1);
    ASSERT_EQ(LineTo(w, 10, 5), 1);
    ASSERT_EQ(LineTo(w, 5, 5), 1);
    ASSERT_EQ(ClosePath(w), 1);
    EXPECT_EQ(w.path.Count, 3);
}

TEST_F(PathTest, MoveToDropsThePointsButKeepsTheBlock) {
    ASSERT_EQ(MoveTo(w, 0, 0), 1);
    ASSERT_EQ(LineTo(w, 1, 1), 1);
    GlobalHandle block = w.path.block;
    ASSERT_EQ(MoveTo(w, 7, 8), 1);
    EXPECT_EQ(w.path.Count, 0);
    EXPECT_EQ(w.path.block, block);
    // The start given to MoveTo goes into the block only now, ahead of the line's own end, so one
    // LineTo on an empty path stores two points.
    ASSERT_EQ(LineTo(w, 9, 9), 1);
    EXPECT_EQ(Stored(w.path), (Points{{7, 8}, {9, 9}}));
}

// A point takes four bytes, so 100 points are 400 bytes. Growth comes before the block is full:
// the line that finds 96 points stored enlarges it first.
TEST_F(PathTest, LinesGrowTheBlockByAHundredPointsAtThe97thPoint) {
    ASSERT_EQ(MoveTo(w, 0, 0), 1);
    ASSERT_EQ(LineTo(w, 1, 1), 1); // two points
    while (w.path.Count < 96)
        ASSERT_EQ(LineTo(w, 1, 1), 1);
    EXPECT_EQ(w.path.Capacity, 100);
    EXPECT_EQ(w.memory().SizeOf(w.path.block), 400u);
    ASSERT_EQ(LineTo(w, 2, 2), 1);
    EXPECT_EQ(w.path.Count, 97);
    EXPECT_EQ(w.path.Capacity, 200);
    EXPECT_EQ(w.memory().SizeOf(w.path.block), 800u);
    // Growing has to leave the block locked exactly once, as before; an unbalanced lock or unlock
    // would show up in this count.
    EXPECT_EQ(w.memory().LockCount(w.path.block), 1);
}

// A curve needs room for ten points at once. From 85 it ends at 95 and the block stays at 100;
// from 86 it would end at 96, and the block grows although 96 points would still fit.
TEST_F(PathTest, CurvesGrowTheBlockByTenPointsFromCount86) {
    ASSERT_EQ(MoveTo(w, 0, 0), 1);
    ASSERT_EQ(LineTo(w, 1, 1), 1);
    while (w.path.Count < 85)
        ASSERT_EQ(LineTo(w, 1, 1), 1);
    ASSERT_EQ(CurveTo(w, 1, 1, 1, 1, 1, 1), 1);
    EXPECT_EQ(w.path.Capacity, 100);
    EXPECT_EQ(w.path.Count, 95);
    // MoveTo keeps the block of 100, so the second half starts from the same capacity with Count
    // back at 0.
    ASSERT_EQ(MoveTo(w, 0, 0), 1);
    while (w.path.Count < 86)
        ASSERT_EQ(LineTo(w, 1, 1), 1);
    ASSERT_EQ(CurveTo(w, 1, 1, 1, 1, 1, 1), 1);
    EXPECT_EQ(w.path.Capacity, 110);
    EXPECT_EQ(w.memory().SizeOf(w.path.block), 440u);
}

TEST_F(PathTest, ResetReleasesTheBlockAndKeepsCurrentPointAndClosed) {
    ASSERT_EQ(MoveTo(w, 3, 4), 1);
    ASSERT_EQ(LineTo(w, 5, 6), 1);
    ASSERT_EQ(ClosePath(w), 1);
    // Returning 0 is no failure here, unlike the 0 of LineTo and CurveTo.
    EXPECT_EQ(ResetPath(w.path, w.memory()), 0);
    EXPECT_EQ(w.path.block, 0);
    EXPECT_EQ(w.path.points, nullptr);
    EXPECT_EQ(w.path.Capacity, 0);
    EXPECT_EQ(w.path.Count, 0);
    EXPECT_EQ(w.path.CurrentPoint.x, 3); // the close returned to (3, 4)
    EXPECT_EQ(w.path.Closed, 1);
    EXPECT_EQ(w.memory().LiveBlocks(), 0u);
}

// A path of lines alone stops at 8,100 points: the next step of 100 would
// make the block larger than 32,767 bytes. Curves stop at 8,190.
TEST_F(PathTest, TheBlockNeverExceeds32767Bytes) {
    // With lines, 8,100 points take 32,400 bytes and 8,200 would take 32,800, past the limit.
    // Steps of ten get closer: 8,190 points take 32,760 bytes.
    ASSERT_EQ(MoveTo(w, 0, 0), 1);
    uint16_t ok = 1;
    // The bound of 9,000 only ends the loop should the limit fail to hold; the expected exit is
    // LineTo returning 0.
    while (ok && w.path.Count < 9000)
        ok = LineTo(w, 1, 1);
    EXPECT_EQ(ok, 0);
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(sink.boxes[0].caption, "Condition #1000-SCODL-0873");
    EXPECT_EQ(w.path.block, 0);

    // The failed line reset the path, so the same writer can start again from no block, and
    // clearing the boxes lets the next check expect exactly one.
    sink.boxes.clear();
    ASSERT_EQ(MoveTo(w, 0, 0), 1);
    int16_t largest = 0;
    ok = 1;
    while (ok) {
        ok = CurveTo(w, 1, 1, 1, 1, 1, 1);
        // Capacity is read only after a success, because the failing call resets the path and the
        // value with it.
        if (ok) largest = w.path.Capacity;
    }
    EXPECT_EQ(largest, 8190);
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(sink.boxes[0].caption, "Condition #1000-SCODL-0792");
    EXPECT_EQ(w.memory().LiveBlocks(), 0u);
}

// The two flags after curve select one of four failure places in each drawing function. In the
// cases below, 1000 goes with a failed allocation and 1001 with a failed lock, while the last four
// digits differ for every place.
struct MemoryCase {
    const char* name;
    bool curve;
    bool failLock; // else the allocation fails
    bool onGrowth; // else the first block fails
    const char* caption;
};

class PathOutOfMemory : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(PathOutOfMemory, ShowsItsPlaceResetsThePathAndFails) {
    const MemoryCase& tc = GetParam();
    FilterLoad load;
    RecordingSink sink;
    load.platform.sink = &sink;
    ScodlWriter& w = load.writer;
    MemoryBlocks& m = w.memory();
    ASSERT_EQ(MoveTo(w, 0, 0), 1);
    if (tc.onGrowth) {
        ASSERT_EQ(LineTo(w, 1, 1), 1);
        // These are the counts at which the next call must grow the block: 86 for a curve, 96 for
        // a line. With fewer points the call would need no memory and the failure would not be
        // met.
        while (w.path.Count < (tc.curve ? 86 : 96))
            ASSERT_EQ(LineTo(w, 1, 1), 1);
    }
    // The failure is armed after the filling, so that it strikes the call under test and not one
    // of the lines that prepare the path.
    if (tc.failLock)
        m.FailLock(1);
    else
        m.FailAllocation(1);
    uint16_t r = tc.curve ? CurveTo(w, 1, 2, 3, 4, 5, 6) : LineTo(w, 5, 6);
    EXPECT_EQ(r, 0);
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(sink.boxes[0].caption, tc.caption);
    EXPECT_EQ(sink.boxes[0].text, "Out of memory.  Please close other applications.");
    EXPECT_EQ(sink.boxes[0].style, 0x1030);
    EXPECT_EQ(sink.beeps, std::vector<uint16_t>{0});
    EXPECT_EQ(w.path.block, 0);
    EXPECT_EQ(w.path.Count, 0);
    // A failed lock comes after a successful allocation, and a failed growth while an older block
    // exists, so the error exit has to free a block in those cases too.
    EXPECT_EQ(m.LiveBlocks(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Places, PathOutOfMemory,
    ::testing::Values(MemoryCase{"LineAlloc", false, false, false, "Condition #1000-SCODL-0852"},
                      MemoryCase{"LineLock", false, true, false, "Condition #1001-SCODL-0859"},
                      MemoryCase{"LineGrow", false, false, true, "Condition #1000-SCODL-0873"},
                      MemoryCase{"LineRelock", false, true, true, "Condition #1001-SCODL-0880"},
                      MemoryCase{"CurveAlloc", true, false, false, "Condition #1000-SCODL-0771"},
                      MemoryCase{"CurveLock", true, true, false, "Condition #1001-SCODL-0778"},
                      MemoryCase{"CurveGrow", true, false, true, "Condition #1000-SCODL-0792"},
                      MemoryCase{"CurveRelock", true, true, true, "Condition #1001-SCODL-0799"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace scodl::test
