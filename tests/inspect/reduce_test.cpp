// The geometry a preview hands to its drawing library, reduced to what the
// device shows: which points a path keeps, what stands for a polygon within
// a pixel and for a stroke over the whole picture, the coverage of crowded
// fills, and pictures that differ from the unreduced ones by no more than
// the pixels stated.
#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <random>

#include "inspect/coverage.h"
#include "inspect/render.h"
#include "inspect/shape.h"
#include "inspect_files.h"
#include "support/files.h"
#include "support/records.h"

namespace scodl::test {
namespace {

using inspect::DevicePoint;
using inspect::FrameView;
using inspect::kDeviceTolerance;
using inspect::Shape;

std::string PolygonRecordOf(const std::vector<std::pair<int, int>>& pts, bool filled) {
    std::string s = filled ? Bytes({4, 15, 0, 40}) : Bytes({6, 15});
    for (size_t i = 0; i < pts.size(); ++i)
        s += Word(pts[i].first) + Word((pts[i].second & ~1) | (i + 1 == pts.size() ? 1 : 0));
    return s;
}

// The polygon record of the points, read back from a file that lasts as
// long as the test program (the record's points are a view into it).
inspect::PolygonRecord Read(const std::string& record) {
    static std::list<std::string> files;
    inspect::Record r;
    const std::string& file = files.emplace_back(FileWithRecords(record));
    inspect::Reader reader(View(file));
    do {
        EXPECT_EQ(reader.Next(r), inspect::Reader::Step::Record);
    } while (!std::holds_alternative<inspect::PolygonRecord>(r.body));
    return std::get<inspect::PolygonRecord>(r.body);
}

// Device distance from q to the segment from a to b.
double ToSegment(DevicePoint q, DevicePoint a, DevicePoint b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    const double t =
        len2 == 0 ? 0 : std::clamp(((q.x - a.x) * dx + (q.y - a.y) * dy) / len2, 0.0, 1.0);
    return std::hypot(q.x - a.x - t * dx, q.y - a.y - t * dy);
}

TEST(ReducedPath, KeepsEndsExtremesAndEveryPointWithinTheTolerance) {
    const inspect::View view = FrameView(1024); // 64 units a pixel
    std::mt19937 g(5);
    std::uniform_int_distribution<int> jitter(-4, 4);
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> pts;
        bool filled;
        size_t most; // points the path keeps at most
    };
    std::vector<Case> cases;
    {
        Case line{"collinear points", {}, false, 2};
        for (int i = 0; i <= 1000; ++i)
            line.pts.push_back({-20000 + 40 * i, 3000});
        cases.push_back(line);
        Case circle{"a circle of 20000 points", {}, true, 200};
        for (int i = 0; i < 20000; ++i)
            circle.pts.push_back(
                {static_cast<int>(std::lround(10000 * std::cos(i * 2e-4 * M_PI))),
                 static_cast<int>(std::lround(10000 * std::sin(i * 2e-4 * M_PI)))});
        cases.push_back(circle);
        Case noisy{"a line jittered within a sixteenth of a pixel", {}, false, 40};
        for (int i = 0; i <= 2000; ++i)
            noisy.pts.push_back({-20000 + 20 * i + jitter(g), 5000 + jitter(g)});
        cases.push_back(noisy);
        Case spike{
            "a spike out and back", {{0, 0}, {100, 0}, {9000, 0}, {200, 0}, {300, 0}}, false, 5};
        cases.push_back(spike);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const inspect::PolygonRecord p = Read(PolygonRecordOf(c.pts, c.filled));
        Shape s;
        inspect::ReducePolygon(p, {0, false}, view, s);
        ASSERT_FALSE(s.dot);
        EXPECT_LE(s.path.size(), c.most);
        EXPECT_EQ(s.path.front().x, p.At(0).x);
        EXPECT_EQ(s.path.back().x, p.At(p.Count() - 1).x);
        // The extent is the record's, and every record point lies within
        // the tolerance of the reduced path (with room for the points a
        // run turns back from).
        double lowX = 1e9, highX = -1e9;
        for (const inspect::Vertex& v : s.path) {
            lowX = std::min(lowX, v.x);
            highX = std::max(highX, v.x);
        }
        EXPECT_EQ(lowX, s.minX);
        EXPECT_EQ(highX, s.maxX);
        double worst = 0;
        for (size_t i = 0; i < p.Count(); ++i) {
            const DevicePoint q{view.X(p.At(i).x), view.Y(p.At(i).y)};
            double best = 1e9;
            for (size_t k = 0; k + 1 < s.device.size(); ++k)
                best = std::min(best, ToSegment(q, s.device[k], s.device[k + 1]));
            if (s.closes) best = std::min(best, ToSegment(q, s.device.back(), s.device.front()));
            worst = std::max(worst, best);
        }
        EXPECT_LE(worst, kDeviceTolerance + 1e-9);
    }
}

TEST(ReducedPath, AClosedOutlineStaysClosedAndGivesUpItsRepeatedEnd) {
    const inspect::PolygonRecord p =
        Read(PolygonRecordOf({{-8000, -8000}, {8000, -8000}, {8000, 8000}, {-8000, -8000}}, false));
    Shape s;
    inspect::ReducePolygon(p, {64, false}, FrameView(1024), s);
    EXPECT_TRUE(s.closes);
    EXPECT_EQ(s.path.size(), 3u);
}

// A polygon within a pixel with more segments than it shows is a pixel's
// worth of coverage: its fill by its area, its stroke by its length.
TEST(ReducedPath, WithinAPixelIsADotOfItsCoverage) {
    const inspect::View view = FrameView(1024);
    std::mt19937 g(3);
    std::uniform_int_distribution<int> at(0, 60);
    std::vector<std::pair<int, int>> scribble;
    for (int i = 0; i < 4000; ++i)
        scribble.push_back({1000 + at(g), 1000 + at(g)});
    // A star of 200 points within half a pixel: its fill is a rectangle of
    // the star's area about its extent's centre.
    std::vector<std::pair<int, int>> star;
    for (int i = 0; i < 200; ++i) {
        const double r = i % 2 == 0 ? 16 : 4;
        star.push_back({static_cast<int>(std::lround(r * std::cos(i * M_PI / 100))),
                        static_cast<int>(std::lround(r * std::sin(i * M_PI / 100)))});
    }
    const inspect::PolygonRecord p = Read(PolygonRecordOf(star, true));
    Shape s;
    inspect::ReducePolygon(p, {0, false}, view, s);
    ASSERT_TRUE(s.dot);
    ASSERT_TRUE(s.fillDotShown);
    EXPECT_FALSE(s.strokeDotShown);
    std::vector<DevicePoint> device;
    for (size_t i = 0; i < p.Count(); ++i)
        device.push_back({view.X(p.At(i).x), view.Y(p.At(i).y)});
    const double w = (s.fillDot[1].x - s.fillDot[0].x) * view.scale;
    const double h = (s.fillDot[2].y - s.fillDot[1].y) * view.scale;
    EXPECT_NEAR(w * h, inspect::EvenOddArea(device, 1024), 0.01);
    inspect::ReducePolygon(Read(PolygonRecordOf(scribble, false)), {64, false}, view, s);
    ASSERT_TRUE(s.dot);
    EXPECT_FALSE(s.fillDotShown);
    ASSERT_TRUE(s.strokeDotShown);
    // 4000 segments a pixel wide: the pixel and the half pixel about it.
    const double sw = (s.strokeDot[1].x - s.strokeDot[0].x) * view.scale;
    EXPECT_NEAR(sw, 1 + 60 / 64.0, 0.05);
    // A few segments stay a path.
    inspect::ReducePolygon(Read(PolygonRecordOf({{0, 0}, {40, 0}, {40, 40}}, false)), {16, false},
                           view, s);
    EXPECT_FALSE(s.dot);
    EXPECT_EQ(s.path.size(), 3u);
}

// A round stroke far wider than its path's extent covers the hull of the
// path widened by half the width: the hull is handed over instead.
TEST(ReducedPath, ARoundStrokeFarWiderThanItsPathIsTheStrokeOfItsHull) {
    std::mt19937 g(8);
    std::uniform_int_distribution<int> at(0, 96);
    std::vector<std::pair<int, int>> scribble;
    for (int i = 0; i < 3000; ++i)
        scribble.push_back({at(g), at(g)});
    const inspect::PolygonRecord p = Read(PolygonRecordOf(scribble, false));
    Shape s;
    inspect::ReducePolygon(p, {4000, true}, FrameView(1024), s);
    EXPECT_TRUE(s.hull);
    EXPECT_TRUE(s.closes);
    EXPECT_LT(s.path.size(), 40u);
    inspect::ReducePolygon(p, {4000, false}, FrameView(1024), s); // mitred: spikes
    EXPECT_FALSE(s.hull);
    inspect::ReducePolygon(p, {100, true}, FrameView(1024), s); // not far wider
    EXPECT_FALSE(s.hull);
}

TEST(ReducedPath, AStrokeOverTheWholePictureCoversIt) {
    const inspect::View view = FrameView(256);
    // The frame's square and its diagonals.
    const inspect::PolygonRecord p = Read(PolygonRecordOf({{-30000, -30000},
                                                           {30000, -30000},
                                                           {30000, 30000},
                                                           {-30000, 30000},
                                                           {-30000, -30000},
                                                           {30000, 30000},
                                                           {-30000, 30000},
                                                           {30000, -30000}},
                                                          false));
    Shape s;
    inspect::ReducePolygon(p, {32767, true}, view, s);
    EXPECT_TRUE(s.coversPicture);
    inspect::ReducePolygon(p, {8000, true}, view, s);
    EXPECT_FALSE(s.coversPicture);
    // Far from the picture's corners, a stroke of the same width does not.
    inspect::ReducePolygon(Read(PolygonRecordOf({{-1000, 0}, {1000, 0}}, false)), {32767, true},
                           view, s);
    EXPECT_FALSE(s.coversPicture);
}

TEST(Coverage, EvenOddAreasAndMasks) {
    // A square of 8 x 8 pixels with a square hole of 4 x 4, as one path
    // that crosses into itself.
    const std::vector<DevicePoint> ring = {{2, 2}, {10, 2}, {10, 10}, {2, 10}, {2, 2},
                                           {4, 4}, {4, 8},  {8, 8},   {8, 4},  {4, 4}};
    EXPECT_NEAR(inspect::EvenOddArea(ring, 64), 48, 0.5);
    const inspect::CoverageMask m = inspect::EvenOddCoverage(ring, 16, 16);
    ASSERT_EQ(m.left, 2);
    ASSERT_EQ(m.top, 2);
    ASSERT_EQ(m.width, 8);
    ASSERT_EQ(m.height, 8);
    EXPECT_EQ(m.stride % 4, 0);
    const auto at = [&](int x, int y) {
        return m.alpha[static_cast<size_t>((y - 2) * m.stride + (x - 2))];
    };
    EXPECT_EQ(at(2, 2), 255);
    EXPECT_EQ(at(9, 9), 255);
    EXPECT_EQ(at(5, 5), 0); // in the hole
    // Half of a pixel column covered.
    const std::vector<DevicePoint> half = {{0, 0}, {2.5, 0}, {2.5, 3}, {0, 3}};
    const inspect::CoverageMask h = inspect::EvenOddCoverage(half, 16, 16);
    EXPECT_NEAR(h.alpha[2], 128, 9);
    EXPECT_EQ(h.alpha[0], 255);
    // Clipped to the picture, and nothing off it.
    EXPECT_EQ(
        inspect::EvenOddCoverage(std::vector<DevicePoint>{{-5, -5}, {-1, -5}, {-1, -1}}, 16, 16)
            .width,
        0);
}

// Pixels of two pictures of one size whose channels differ by more than a
// quarter of their range.
int Differing(cairo_surface_t* a, cairo_surface_t* b) {
    const int w = cairo_image_surface_get_width(a);
    const int h = cairo_image_surface_get_height(a);
    int n = 0;
    for (int y = 0; y < h; ++y) {
        const auto* ra = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(a) +
                                                           y * cairo_image_surface_get_stride(a));
        const auto* rb = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(b) +
                                                           y * cairo_image_surface_get_stride(b));
        for (int x = 0; x < w; ++x) {
            int worst = 0;
            for (int shift = 0; shift < 32; shift += 8)
                worst = std::max(worst, std::abs(static_cast<int>((ra[x] >> shift) & 0xFF) -
                                                 static_cast<int>((rb[x] >> shift) & 0xFF)));
            n += worst > 64 ? 1 : 0;
        }
    }
    return n;
}

TEST(ReducedPicture, DiffersFromTheUnreducedByFewPixels) {
    std::mt19937 g(11);
    const auto scribbles = [&](int count, int points, int extent, bool filled) {
        std::uniform_int_distribution<int> at(0, extent);
        std::uniform_int_distribution<int> place(-30000, 30000);
        std::string s;
        for (int k = 0; k < count; ++k) {
            const int cx = place(g), cy = place(g);
            std::vector<std::pair<int, int>> pts;
            for (int i = 0; i < points; ++i)
                pts.push_back({cx + at(g), cy + at(g)});
            s += PolygonRecordOf(pts, filled);
        }
        return s;
    };
    const auto circle = [](int points, int radius, bool filled) {
        std::vector<std::pair<int, int>> pts;
        for (int i = 0; i < points; ++i)
            pts.push_back(
                {static_cast<int>(std::lround(radius * std::cos(2 * M_PI * i / points))),
                 static_cast<int>(std::lround(radius * std::sin(2 * M_PI * i / points)))});
        return PolygonRecordOf(pts, filled);
    };
    const auto zigzag = [](int points, int length, int across) {
        std::vector<std::pair<int, int>> pts;
        for (int i = 0; i < points; ++i)
            pts.push_back({(i % 2 == 0 ? -length : length) / 2, -across / 2 + across * i / points});
        return PolygonRecordOf(pts, true);
    };
    const struct {
        const char* name;
        std::string records;
        int size;
        int most; // pixels that may differ by more than a quarter
    } cases[] = {
        {"a filled circle of 20000 points", circle(20000, 20000, true), 512, 8},
        {"a round outline of 20000 points",
         Bytes({216, 3}) + Word(600) + circle(20000, 20000, false), 512, 8},
        {"filled scribbles within a pixel", scribbles(200, 2000, 200, true), 256, 40},
        {"round scribbles within a pixel",
         Bytes({216, 3}) + Word(0) + scribbles(200, 2000, 200, false), 256, 40},
        {"filled scribbles over a few pixels", scribbles(50, 2000, 900, true), 256, 60},
        {"a zigzag across a band", zigzag(4000, 40000, 30000), 256, 0},
        {"a fill of 3000 points strewn over the frame", RandomPolygon(3000, true), 256, 60},
        {"a fill of 300 points strewn over the frame", RandomPolygon(300, true), 256, 60},
        {"round scribbles under strokes far wider than they are",
         Bytes({216, 3}) + Word(3000) + scribbles(40, 3000, 400, false), 512, 0},
        {"a stroke over the picture",
         Bytes({216, 3}) + Word(32767) +
             PolygonRecordOf({{-30000, -30000},
                              {30000, -30000},
                              {30000, 30000},
                              {-30000, 30000},
                              {-30000, -30000},
                              {30000, 30000},
                              {-30000, 30000},
                              {30000, -30000}},
                             false),
         256, 0},
        {"texts across the picture",
         Bytes({242, 15, 15}) + CharacterSize(1500, 1500) + TextAt(-30000, -30000, 45, 200), 512,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        inspect::RenderOptions o;
        o.size = c.size;
        o.workLimit = 1'000'000'000'000;
        inspect::RenderResult result;
        std::string error;
        const std::string file = FileWithRecords(c.records);
        inspect::Surface reduced = inspect::RenderToImage(View(file), o, result, error);
        ASSERT_TRUE(reduced) << error;
        EXPECT_FALSE(result.simplified.Any()) << inspect::Describe(result.simplified);
        o.reduce = false;
        inspect::Surface plain = inspect::RenderToImage(View(file), o, result, error);
        ASSERT_TRUE(plain) << error;
        const int n = Differing(reduced.get(), plain.get());
        EXPECT_LE(n, c.most);
    }
}

// The drawings the project keeps (the examples' and the generated ones),
// with the pixels that may differ by more than a quarter: where the reduced
// edges of many small polygons meet, and where runs of a wide stroke that
// retraces itself add up their antialiased edges (generated-2's outline
// along the frame's top edge, at 1024).
TEST(ReducedPicture, TheKeptDrawingsLookTheSame) {
    const struct {
        const char* name;
        int size;
        int most;
    } cases[] = {
        {"shapes.scodl", 256, 0},      {"shapes.scodl", 1024, 0},
        {"triangle.scodl", 256, 0},    {"triangle.scodl", 1024, 0},
        {"generated-1.scodl", 256, 4}, {"generated-1.scodl", 1024, 4},
        {"generated-2.scodl", 256, 8}, {"generated-2.scodl", 1024, 128},
        {"generated-3.scodl", 256, 8}, {"generated-3.scodl", 1024, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.size));
        const std::string file = ReadFile(std::string(SCODL_TEST_DATA) + "/" + c.name);
        inspect::RenderOptions o;
        o.size = c.size;
        inspect::RenderResult result;
        std::string error;
        inspect::Surface reduced = inspect::RenderToImage(View(file), o, result, error);
        ASSERT_TRUE(reduced) << error;
        o.reduce = false;
        inspect::Surface plain = inspect::RenderToImage(View(file), o, result, error);
        ASSERT_TRUE(plain) << error;
        EXPECT_LE(Differing(reduced.get(), plain.get()), c.most);
    }
}

// The farthest device pixel from (cx, cy), on either axis, that has ink.
int Reach(cairo_surface_t* s, int cx, int cy) {
    int reach = 0;
    for (int y = 0; y < cairo_image_surface_get_height(s); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                                            y * cairo_image_surface_get_stride(s));
        for (int x = 0; x < cairo_image_surface_get_width(s); ++x)
            if ((row[x] & 0xFFFFFF) != 0)
                reach = std::max({reach, std::abs(x - cx), std::abs(y - cy)});
    }
    return reach;
}

// A mitred join at a turn the device cannot show, of a wiggle within the
// tolerance or of a polygon within a pixel, reaches out up to five line
// widths as a spike; the reduced geometry has no such turn, and no spike.
TEST(ReducedPicture, MitredSpikesAtTurnsThePixelCannotShowAreNotDrawn) {
    std::mt19937 g(4);
    std::uniform_int_distribution<int> at(0, 200);
    std::vector<std::pair<int, int>> scribble;
    for (int i = 0; i < 2000; ++i)
        scribble.push_back({at(g), at(g)});
    const std::string file =
        FileWithRecords(Bytes({216, 0}) + Word(256) + PolygonRecordOf(scribble, false));
    inspect::RenderOptions o;
    o.size = 256; // 256 units a pixel: the scribble within a pixel, the line a pixel wide
    inspect::RenderResult result;
    std::string error;
    const inspect::Surface reduced = inspect::RenderToImage(View(file), o, result, error);
    ASSERT_TRUE(reduced) << error;
    o.reduce = false;
    const inspect::Surface plain = inspect::RenderToImage(View(file), o, result, error);
    ASSERT_TRUE(plain) << error;
    EXPECT_LE(Reach(reduced.get(), 128, 127), 2);
    EXPECT_GE(Reach(plain.get(), 128, 127), 4);
}

} // namespace
} // namespace scodl::test
