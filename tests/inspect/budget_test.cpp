// The preview's budget: which records give up detail, by record counts and
// costs; and the hostile shapes made small, each simplified in its own way.
#include <gtest/gtest.h>

#include "bench/hostile_drawings.h"
#include "inspect/budget.h"
#include "inspect/render.h"
#include "inspect_files.h"
#include "support/records.h"

namespace scodl::test {
namespace {

using inspect::Budget;
using inspect::Level;
using inspect::RecordCost;
using inspect::RenderOptions;

// Full and reduced work; the box costs 1.
RecordCost Costing(uint64_t full, uint64_t reduced, Level least = Level::Full) {
    RecordCost c;
    c.at[0].work = full;
    c.at[1].work = reduced;
    c.at[2].work = 1;
    c.least = least;
    return c;
}

std::vector<Level> Plan(uint64_t work, const std::vector<RecordCost>& costs,
                        uint64_t retained = UINT64_MAX) {
    Budget b(work, retained);
    for (const RecordCost& c : costs)
        b.Add(c);
    b.Settle();
    std::vector<Level> levels;
    for (const RecordCost& c : costs)
        levels.push_back(b.Take(c));
    return levels;
}

TEST(Budget, TheCostliestGiveUpDetailFirstAndTheEarliestKeepIt) {
    const Level F = Level::Full, R = Level::Reduced, B = Level::Box, S = Level::Skip;
    const RecordCost big = Costing(1000, 50);
    const RecordCost small = Costing(10, 5);
    const struct {
        const char* name;
        uint64_t work;
        std::vector<RecordCost> costs;
        std::vector<Level> levels;
    } cases[] = {
        {"all fit", 1030, {big, small, small, small}, {F, F, F, F}},
        {"the big one reduced", 100, {small, big, small, small}, {F, R, F, F}},
        {"three alike", 150, {Costing(100, 10), Costing(100, 10), Costing(100, 10)}, {F, R, R}},
        {"then boxes", 20, {small, big, small, small}, {R, B, R, R}},
        {"boxes, then none", 2, {small, small, small}, {B, B, S}},
        {"nothing at all", 0, {big, small}, {S, S}},
        {"what memory allows", 10000, {Costing(1000, 50, R), small}, {R, F}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Plan(c.work, c.costs), c.levels) << c.name;
}

TEST(Budget, RetainedBytesAreAsBindingAsWork) {
    RecordCost kept = Costing(10, 5);
    kept.at[0].retained = 1000;
    kept.at[1].retained = 10;
    EXPECT_EQ(Plan(100, {kept, kept}, 2000), (std::vector<Level>{Level::Full, Level::Full}));
    EXPECT_EQ(Plan(100, {kept, kept}, 1500), (std::vector<Level>{Level::Full, Level::Reduced}));
}

// The shapes that took minutes and gigabytes, small enough for a test, at
// 256 pixels: what each gives up under a small budget, and that the same
// file under the default budget is drawn whole.
TEST(BudgetedRender, EachHostileShapeGivesUpItsOwnDetail) {
    std::string images = FullFrameImageRectangle();
    for (int i = 0; i < 100; ++i)
        images += TinyImage();
    std::string texts = Bytes({242, 15, 15}) + CharacterSize(32767, 32767);
    for (int i = 0; i < 10; ++i)
        texts += TextAt(0, 0, i * 36, 4096);
    std::string rectangles;
    for (int i = 0; i < 200; ++i)
        rectangles += FullFrameRectangle();
    const std::string wide = Bytes({216, 3}) + Word(8000) + RandomPolygon(3000, false);
    struct Case {
        const char* name;
        std::string body;
        uint64_t work;
        inspect::Simplified expected;
    };
    // The budgets below are over and above the picture's encoding.
    const uint64_t e = inspect::EncodingWork(256, 256);
    const Case cases[] = {
        {"filled polygon", RandomPolygon(3000, true), e + 20'000'000, {.fillsAsOutlines = 1}},
        {"filled polygon, less", RandomPolygon(3000, true), e + 1'000'000, {.polygonsAsBoxes = 1}},
        {"wide round line", wide, e + 20'000'000, {.outlinesAsHairlines = 1}},
        {"texts", texts, e + 1'000'000, {.textsAsBoxes = 10}},
        {"nothing at all", texts, 1, {.notDrawn = 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderOptions o;
        o.size = 256;
        o.workLimit = c.work;
        inspect::RenderResult result;
        std::string error;
        // The shape after a few small triangles, which keep their detail.
        const std::string triangles = SmallDrawing().substr(770, 30);
        ASSERT_TRUE(
            inspect::RenderToImage(View(FileWithRecords(triangles + c.body)), o, result, error))
            << error;
        EXPECT_EQ(inspect::Describe(result.simplified), inspect::Describe(c.expected));
        o.workLimit = 0;
        ASSERT_TRUE(inspect::RenderToImage(View(FileWithRecords(c.body)), o, result, error))
            << error;
        EXPECT_FALSE(result.simplified.Any()) << inspect::Describe(result.simplified);
    }
    // Many records alike: all keep their boxes, and as many as the budget
    // pays for, the first in the file, more.
    const struct {
        const char* name;
        std::string body;
        uint64_t count;
    } alike[] = {{"images", images, 100}, {"rectangles", rectangles, 200}};
    for (const auto& c : alike) {
        SCOPED_TRACE(c.name);
        RenderOptions o;
        o.size = 256;
        o.workLimit = inspect::EncodingWork(256, 256) + 5'000'000;
        inspect::RenderResult result;
        std::string error;
        ASSERT_TRUE(inspect::RenderToImage(View(FileWithRecords(c.body)), o, result, error))
            << error;
        const inspect::Simplified& d = result.simplified;
        EXPECT_TRUE(d.Any());
        EXPECT_EQ(d.notDrawn, 0u);
        EXPECT_LT(d.imagesAsRectangles + d.polygonsAsBoxes, c.count) << inspect::Describe(d);
    }
}

// A record that would need more memory than the limit leaves gives up its
// detail whatever the work; a picture larger than the limit is not drawn.
TEST(BudgetedRender, MemoryLimit) {
    RenderOptions o;
    o.size = 256;
    o.memoryLimit = (uint64_t{48} << 20) + 256 * 256 * 4 + 100'000;
    inspect::RenderResult result;
    std::string error;
    ASSERT_TRUE(
        inspect::RenderToImage(View(FileWithRecords(RandomPolygon(3000, true))), o, result, error));
    EXPECT_EQ(inspect::Describe(result.simplified), "1 filled polygon as its outline");
    // A vector picture keeps every record until it is written: its memory
    // bounds how many records it takes, whatever their size.
    std::string many;
    for (int i = 0; i < 1000; ++i)
        many += FullFrameRectangle();
    o.memoryLimit = (uint64_t{48} << 20) + 100'000;
    ASSERT_TRUE(inspect::RenderToStream(
        View(FileWithRecords(many)), o, inspect::Format::Svg,
        [](void*, const unsigned char*, size_t) { return true; }, nullptr, result, error))
        << error;
    EXPECT_GT(result.simplified.notDrawn, 900u) << inspect::Describe(result.simplified);
    EXPECT_LT(result.simplified.notDrawn, 1000u);
    o.memoryLimit = 1 << 20;
    EXPECT_FALSE(inspect::RenderToImage(View(SmallDrawing()), o, result, error));
    EXPECT_EQ(error, "a picture of 256 x 256 pixels needs 49 MiB, more than the 1 MiB it may take");
}

// Reading and reducing the polygons may take half the budget: those past it
// are measured for their extent alone and drawn as boxes at most.
TEST(BudgetedRender, PolygonsPastTheReadingBudgetAreBoxes) {
    std::string many;
    for (unsigned i = 0; i < 300; ++i)
        many += RandomPolygon(3000, true, i + 1);
    RenderOptions o;
    o.size = 256;
    o.workLimit = inspect::EncodingWork(256, 256) + 100'000'000;
    inspect::RenderResult result;
    std::string error;
    ASSERT_TRUE(inspect::RenderToImage(View(FileWithRecords(many)), o, result, error)) << error;
    EXPECT_LE(result.work, o.workLimit);
    EXPECT_GT(result.simplified.polygonsAsBoxes, 250u) << inspect::Describe(result.simplified);
    EXPECT_EQ(result.simplified.notDrawn, 0u);
}

TEST(BudgetedRender, DefaultLimitsGrowWithTheSize) {
    EXPECT_EQ(inspect::DefaultMemoryLimit(1024), uint64_t{256} << 20);
    EXPECT_GT(inspect::DefaultMemoryLimit(8192), uint64_t{1000} << 20);
    EXPECT_LE(inspect::DefaultMemoryLimit(8192), uint64_t{1} << 30);
    EXPECT_LT(inspect::DefaultWorkLimit(1024), inspect::DefaultWorkLimit(8192));
    EXPECT_EQ(inspect::DefaultWorkLimit(16), inspect::DefaultWorkLimit(256) - 100 * (65536 - 256));
}

} // namespace
} // namespace scodl::test

namespace scodl::test {
namespace {

inspect::Bytes ViewOf(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// The hostile shapes, smaller, in every format: the work that each preview
// is planned to take, its encoding and text layout included, stays within
// the limit; and a drawing whose full detail fits is drawn whole. (Whether
// the units hold their promise in time is the benchmark's to show.)
TEST(BudgetedRender, HostileShapesStayWithinTheirWork) {
    using namespace scodl::hostile;
    const struct {
        const char* name;
        std::string file;
        int size;
        uint64_t work; // 0: the default limit
    } cases[] = {
        {"long texts at 45 degrees", Drawing(Texts(200, 1000, 45, false, 1500)), 2048, 0},
        {"long texts near the edge", Drawing(Texts(100, 4096, 45, true, 1500)), 2048, 300'000'000},
        {"many texts, little budget", Drawing(Texts(2000, 400, 30, false, 1500)), 256, 50'000'000},
        {"zigzags across the width", Drawing(Zigzags(10, 4000)), 2048, 400'000'000},
        {"full-frame rectangles", Drawing(FullFrameRectangles(300)), 2048, 200'000'000},
    };
    for (const auto& c : cases) {
        for (const inspect::Format format :
             {inspect::Format::Png, inspect::Format::Svg, inspect::Format::Pdf}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(static_cast<int>(format)));
            RenderOptions o;
            o.size = c.size;
            o.workLimit = c.work;
            inspect::RenderResult result;
            std::string error;
            ASSERT_TRUE(inspect::RenderToStream(
                ViewOf(c.file), o, format, [](void*, const unsigned char*, size_t) { return true; },
                nullptr, result, error))
                << error;
            const uint64_t limit = c.work != 0 ? c.work : inspect::DefaultWorkLimit(c.size);
            EXPECT_LE(result.work, limit);
            EXPECT_GT(result.work, 0u);
        }
    }
}

TEST(BudgetedRender, HairlinesThatFitAreDrawnWhole) {
    const std::string file = scodl::hostile::Drawing(scodl::hostile::HairlineTriangles(3000));
    RenderOptions o;
    o.size = 1024;
    inspect::RenderResult result;
    std::string error;
    ASSERT_TRUE(inspect::RenderToImage(ViewOf(file), o, result, error)) << error;
    EXPECT_FALSE(result.simplified.Any()) << inspect::Describe(result.simplified);
    // Under less budget they keep their lines and give way as boxes: a
    // hairline drawn as a hairline is no simplification.
    o.workLimit = 100'000'000;
    ASSERT_TRUE(inspect::RenderToImage(ViewOf(file), o, result, error)) << error;
    EXPECT_EQ(result.simplified.outlinesAsHairlines, 0u);
    EXPECT_GT(result.simplified.polygonsAsBoxes, 0u);
}

} // namespace
} // namespace scodl::test
