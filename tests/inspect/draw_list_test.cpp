// The drawing list that the web page paints: each record's operation by the
// preview's rules, and the budget that keeps a hostile file within bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "inspect/draw_list.h"
#include "inspect/render_state.h"
#include "inspect_files.h"
#include "support/records.h"

namespace scodl::test {
namespace {

using inspect::DrawList;
using inspect::DrawOp;

// The numbers that follow each operation's code, counted from its layout.
size_t Operands(const std::vector<double>& ops, size_t at) {
    // A fixed part plus two numbers a point where the operation has points. The first case below
    // is code, fill colour, outline colour, width 40, round 1, count 4 and eight coordinates: 5 +
    // 2 * 4 = 13 operands, 14 numbers with the code.
    switch (static_cast<DrawOp>(ops[at])) {
    case DrawOp::Fill:
        return 5 + 2 * static_cast<size_t>(ops[at + 5]);
    case DrawOp::Stroke:
        return 5 + 2 * static_cast<size_t>(ops[at + 5]);
    case DrawOp::Hairline:
        // A hairline carries its point count as the third operand, not the fifth as fills and
        // strokes do.
        return 3 + 2 * static_cast<size_t>(ops[at + 3]);
    case DrawOp::Box:
        return 5;
    case DrawOp::Image:
        return 8;
    case DrawOp::Text:
        return 9;
    case DrawOp::TextBox:
        return 11;
    }
    // The switch has no default, so an unknown code lands here. Returning the whole size moves the
    // caller's position past the end, which ends its loop after this one failure.
    ADD_FAILURE() << "no operation " << ops[at] << " at " << at;
    return ops.size();
}

// The operations of a list, each as its numbers from its code on.
std::vector<std::vector<double>> Operations(const DrawList& list) {
    std::vector<std::vector<double>> out;
    // The list has no separators: each start is known only from the length of the operation before
    // it, so one wrong count in Operands shifts all that follow.
    for (size_t at = 0; at < list.ops.size();) {
        const size_t n = 1 + Operands(list.ops, at);
        // The clamp keeps the end iterator inside the list when Operands has returned the whole
        // size for an unknown code.
        out.emplace_back(list.ops.begin() + static_cast<ptrdiff_t>(at),
                         list.ops.begin() +
                             static_cast<ptrdiff_t>(std::min(at + n, list.ops.size())));
        at += n;
    }
    return out;
}

// The temporary file string lives until the end of the return statement, so the view into it stays
// valid for the whole call.
DrawList ListOf(const std::string& records, inspect::DrawListOptions o = {}) {
    return inspect::MakeDrawList(View(FileWithRecords(records)), o);
}

// The colour as one number, red in the high byte: 255, 128, 0 gives 0xFF8000. It is looked up in a
// fresh RenderState, so it holds only for records that leave the initial colour table alone.
double Packed(uint8_t index) {
    const inspect::Rgb c = inspect::RenderState().Colour(index);
    return (c.r << 16) | (c.g << 8) | c.b;
}

// Encodes points as a polygon's records do: the low bit of the last y is the flag that ends the
// polygon, so 1000 is written as 1001. The other y values must be even, or the polygon would end
// early.
std::string Points(std::initializer_list<std::pair<int, int>> pts) {
    std::string s;
    size_t i = 0;
    for (auto [x, y] : pts)
        s += Word(x) + Word(++i == pts.size() ? y | 1 : y);
    return s;
}

// Each expected list keeps the flag bit in the last y, hence 1001 and 501. The attribute records
// before a polygon only set state, so each case must yield a single operation.
TEST(DrawList, GivesEachPolygonItsOperation) {
    const std::string square = Points({{-1000, -1000}, {1000, -1000}, {1000, 1000}, {-1000, 1000}});
    // Its last point is stored as (0, 1) because of the flag, and still has to count as a return
    // to (0, 0). The expected stroke then has its closed operand at 1 and three points instead of
    // four.
    const std::string closed = Points({{0, 0}, {500, 0}, {500, 500}, {0, 0}});
    const std::string open = Points({{0, 0}, {500, 0}, {500, 500}});
    const struct {
        const char* name;
        std::string records;
        std::vector<double> want;
    } cases[] = {
        {"a fill with an outline of width 40 and round ends",
         Bytes({216, 3}) + Word(40) + Bytes({4, 15, 0, 40}) + square,
         {1, Packed(40), Packed(15), 40, 1, 4, -1000, -1000, 1000, -1000, 1000, 1000, -1000, 1001}},
        {"a fill with no outline",
         Bytes({216, 0}) + Word(0) + Bytes({4, 15, 0, 40}) + square,
         {1, Packed(40), Packed(15), 0, 0, 4, -1000, -1000, 1000, -1000, 1000, 1000, -1000, 1001}},
        {"an outline back at its start closes, its last point given way",
         Bytes({216, 0}) + Word(8) + Bytes({6, 15}) + closed,
         {2, Packed(15), 8, 0, 1, 3, 0, 0, 500, 0, 500, 500}},
        {"an outline that ends elsewhere stays open",
         Bytes({6, 15}) + open,
         {2, Packed(15), 0, 0, 0, 3, 0, 0, 500, 0, 500, 501}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DrawList list = ListOf(c.records);
        ASSERT_EQ(list.problem.fault, inspect::Fault::None);
        const auto ops = Operations(list);
        ASSERT_EQ(ops.size(), 1u);
        EXPECT_EQ(ops[0], c.want);
        // Drawings this small must pass under the default budget with nothing simplified;
        // otherwise the operations above could come out in another form.
        EXPECT_FALSE(list.simplified.Any());
    }
}

// The list holds the reduced geometry the tool draws: a circle of many
// points in the few a pixel shows, a scribble within a pixel as the
// rectangle of its coverage, in the operations' layout as ever.
TEST(DrawList, ListsTheGeometryReducedToWhatThePictureShows) {
    std::vector<std::pair<int, int>> circle;
    // 20000 points on a circle of radius 20000 lie about 6 units apart, while at 1024 pixels a
    // frame of 65534 units has about 64 units to the pixel. Some ten neighbours therefore share a
    // pixel.
    for (int i = 0; i < 20000; ++i)
        circle.push_back({static_cast<int>(std::lround(20000 * std::cos(i * M_PI / 10000))),
                          static_cast<int>(std::lround(20000 * std::sin(i * M_PI / 10000)))});
    std::string points;
    for (size_t i = 0; i < circle.size(); ++i)
        points += Word(circle[i].first) +
                  Word((circle[i].second & ~1) | (i + 1 == circle.size() ? 1 : 0));
    std::string scribble;
    // Both coordinates stay between 1000 and 1059, less than a pixel's 64 units. Clearing the low
    // bit of y keeps the flag off until point 499.
    for (int i = 0; i < 500; ++i)
        scribble += Word(1000 + (i * 37) % 60) + Word(((1000 + (i * 53) % 60) & ~1) | (i == 499));
    inspect::DrawListOptions o;
    o.size = 1024;
    const DrawList list =
        ListOf(Bytes({4, 15, 0, 40}) + points + Bytes({4, 15, 0, 40}) + scribble, o);
    const auto ops = Operations(list);
    ASSERT_EQ(ops.size(), 2u);
    ASSERT_EQ(ops[0][0], static_cast<double>(DrawOp::Fill));
    // The upper bound shows that points were dropped, the lower one that the outline is still
    // round and has not collapsed to a few corners.
    EXPECT_LT(ops[0][5], 400) << "points listed of 20000";
    EXPECT_GT(ops[0][5], 40);
    ASSERT_EQ(ops[1][0], static_cast<double>(DrawOp::Fill));
    EXPECT_EQ(ops[1][5], 4) << "the scribble's coverage";
    EXPECT_EQ(ops[1][3], 0) << "no outline on a dot";
}

// The character size is state that later texts use, so each size record has to come before its
// text. The second size has width 0, and its text must leave no operation.
TEST(DrawList, SamplesImagesInTheirColoursAndListsTexts) {
    const DrawList list =
        ListOf(FullFrameImageRectangle() + TinyImage() + CharacterSize(300, 400) +
               TextAt(100, 200, 0, 3) + CharacterSize(0, 400) + TextAt(100, 200, 0, 3));
    ASSERT_EQ(list.problem.fault, inspect::Fault::None);
    const auto ops = Operations(list);
    ASSERT_EQ(ops.size(), 2u) << "a text of no width draws nothing";
    ASSERT_EQ(ops[0][0], static_cast<double>(DrawOp::Image));
    EXPECT_EQ(ops[0][5], 2); // columns
    EXPECT_EQ(ops[0][6], 2); // rows
    const inspect::Rgb red = inspect::RenderState().Colour(40);
    const inspect::Rgb white = inspect::RenderState().Colour(15);
    // Pixels and text characters share list.bytes; the operation holds only an offset into it. The
    // image has 2 x 2 pixels of four bytes each, hence the 16 bytes compared.
    const size_t at = static_cast<size_t>(ops[0][7]);
    const std::vector<uint8_t> rgba(list.bytes.begin() + static_cast<ptrdiff_t>(at),
                                    list.bytes.begin() + static_cast<ptrdiff_t>(at + 16));
    EXPECT_EQ(rgba,
              (std::vector<uint8_t>{red.r, red.g, red.b, 255, white.r, white.g, white.b, 255,
                                    white.r, white.g, white.b, 255, red.r, red.g, red.b, 255}));
    ASSERT_EQ(ops[1][0], static_cast<double>(DrawOp::Text));
    EXPECT_EQ(ops[1][6], 100); // the frame's origin is the text's position
    EXPECT_EQ(ops[1][7], 200);
    // Operands 2 and 5 scale the text across and up. At angle 0 the width stays positive and the
    // height turns negative.
    EXPECT_NEAR(ops[1][2], 300 / inspect::kEm, 1e-12);
    EXPECT_NEAR(ops[1][5], -400 / inspect::kEm, 1e-12);
    const size_t text = static_cast<size_t>(ops[1][8]);
    EXPECT_EQ(std::string(list.bytes.begin() + static_cast<ptrdiff_t>(text),
                          list.bytes.begin() + static_cast<ptrdiff_t>(text + ops[1][9])),
              "ABC");
}

// Each of the 2000 equal rectangles must end in exactly one place: listed as a fill, turned into a
// hairline or a box, or counted as not drawn. The sum catches a record lost or counted twice.
TEST(DrawList, StaysWithinItsBudgetAndCountsWhatItSimplified) {
    std::string many;
    for (int i = 0; i < 2000; ++i)
        many += FullFrameRectangle();
    for (uint64_t limit : {uint64_t{0}, uint64_t{50'000'000}, uint64_t{2'000'000}}) {
        SCOPED_TRACE(limit);
        inspect::DrawListOptions o;
        o.workLimit = limit;
        const DrawList list = ListOf(many, o);
        // A limit of 0 asks for the default, which depends on the picture size, so the bound is
        // worked out from the same options.
        EXPECT_LE(list.work, limit == 0 ? inspect::DefaultWorkLimit(o.size) : limit);
        // Indexing the map gives 0 for a code that never occurred, so the sums below need no check
        // for absent operations.
        std::map<double, uint64_t> byCode;
        for (const auto& op : Operations(list))
            ++byCode[op[0]];
        const inspect::Simplified& s = list.simplified;
        EXPECT_EQ(byCode[static_cast<double>(DrawOp::Fill)] + s.fillsAsOutlines +
                      s.polygonsAsBoxes + s.notDrawn,
                  2000u);
        EXPECT_EQ(byCode[static_cast<double>(DrawOp::Hairline)], s.fillsAsOutlines);
        EXPECT_EQ(byCode[static_cast<double>(DrawOp::Box)], s.polygonsAsBoxes);
        if (limit != 0) {
            EXPECT_TRUE(s.Any());
        }
    }
}

TEST(DrawList, ListsTheRecordsBeforeTheFirstFault) {
    // The extra byte follows the end record, so the fault comes after the rectangle has been read
    // and its operation must still be in the list.
    const std::string file = FileWithRecords(FullFrameRectangle()) + "x";
    const DrawList list = inspect::MakeDrawList(View(file), {});
    EXPECT_EQ(list.problem.fault, inspect::Fault::TrailingBytes);
    EXPECT_EQ(Operations(list).size(), 1u);
}

} // namespace
} // namespace scodl::test
