// The preview: pixels of drawings rendered into an image surface, the three
// output formats, and damaged or oversized input.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "inspect/render.h"
#include "inspect_files.h"
#include "support/records.h"

namespace scodl::test {
namespace {

using inspect::RenderOptions;
using inspect::Surface;

struct Pixel {
    int r, g, b, a;
};

Pixel At(cairo_surface_t* s, int x, int y) {
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    const uint32_t v = *reinterpret_cast<const uint32_t*>(data + y * stride + 4 * x);
    return {static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF),
            static_cast<int>(v & 0xFF), static_cast<int>(v >> 24)};
}

// The device pixel of a SCODL point in the whole frame at size px.
int Device(double scodl, int size) {
    return static_cast<int>((scodl + 32767.0) * size / 65534.0);
}
int DeviceY(double scodl, int size) {
    return Device(-scodl, size);
}

Pixel AtScodl(cairo_surface_t* s, double x, double y, int size = 1024) {
    return At(s, Device(x, size), DeviceY(y, size));
}

void ExpectColour(Pixel p, int r, int g, int b, const char* where) {
    EXPECT_EQ(p.r, r) << where;
    EXPECT_EQ(p.g, g) << where;
    EXPECT_EQ(p.b, b) << where;
}

Surface Render(const std::string& bytes, RenderOptions o = {},
               inspect::RenderResult* out = nullptr) {
    inspect::RenderResult result;
    std::string error;
    Surface s = inspect::RenderToImage(View(bytes), o, result, error);
    EXPECT_TRUE(s) << error;
    EXPECT_EQ(result.problem.fault, inspect::Fault::None) << inspect::Describe(result.problem);
    EXPECT_FALSE(result.simplified.Any()) << inspect::Describe(result.simplified);
    if (out != nullptr) *out = result;
    return s;
}

TEST(RenderSmallDrawing, RedTriangleOnBlackFilm) {
    Surface s = Render(SmallDrawing());
    ASSERT_TRUE(s);
    EXPECT_EQ(cairo_image_surface_get_width(s.get()), 1024);
    EXPECT_EQ(cairo_image_surface_get_height(s.get()), 1024);
    // Below the hypotenuse from (0, 0) to (3276, 3276) is inside.
    ExpectColour(AtScodl(s.get(), 2500, 800), 255, 0, 0, "inside");
    ExpectColour(AtScodl(s.get(), 3000, 200), 255, 0, 0, "inside, near the right angle");
    ExpectColour(AtScodl(s.get(), 800, 2500), 0, 0, 0, "above the hypotenuse");
    ExpectColour(AtScodl(s.get(), -2000, -2000), 0, 0, 0, "left of and below the origin");
    ExpectColour(At(s.get(), 5, 5), 0, 0, 0, "corner");
    EXPECT_EQ(At(s.get(), 5, 5).a, 255);
}

TEST(RenderSmallDrawing, BackgroundColour) {
    RenderOptions o;
    ASSERT_TRUE(inspect::ParseColour("#336699", o.background));
    Surface s = Render(SmallDrawing(), o);
    ASSERT_TRUE(s);
    ExpectColour(At(s.get(), 1000, 20), 0x33, 0x66, 0x99, "corner");
    ExpectColour(AtScodl(s.get(), 800, 2500), 0x33, 0x66, 0x99, "outside");
    ExpectColour(AtScodl(s.get(), 2500, 800), 255, 0, 0, "inside");
}

TEST(RenderSmallDrawing, FitToContent) {
    RenderOptions o;
    o.size = 256;
    o.fit = inspect::Fit::Content;
    Surface s = Render(SmallDrawing(), o);
    ASSERT_TRUE(s);
    EXPECT_EQ(cairo_image_surface_get_width(s.get()), 256);
    EXPECT_EQ(cairo_image_surface_get_height(s.get()), 256);
    // The triangle fills all but the margin: its right angle near the bottom
    // right corner, its sharp corner near the bottom left.
    ExpectColour(At(s.get(), 240, 240), 255, 0, 0, "bottom right");
    ExpectColour(At(s.get(), 128, 200), 255, 0, 0, "bottom middle");
    ExpectColour(At(s.get(), 40, 40), 0, 0, 0, "top left");
    ExpectColour(At(s.get(), 3, 128), 0, 0, 0, "left margin");
}

TEST(RenderSmallDrawing, FitToContentOfAnEmptyDrawingShowsTheFrame) {
    RenderOptions o;
    o.size = 64;
    o.fit = inspect::Fit::Content;
    Surface s = Render(HeaderOnlyFile(), o);
    ASSERT_TRUE(s);
    EXPECT_EQ(cairo_image_surface_get_width(s.get()), 64);
    EXPECT_EQ(cairo_image_surface_get_height(s.get()), 64);
    // The frame's corners are the picture's: (-32767, 32767) at its top left
    // pixel and (32767, -32767) at its bottom right.
    const inspect::View v = inspect::PictureView(View(HeaderOnlyFile()), o);
    EXPECT_DOUBLE_EQ(v.X(-32767), 0);
    EXPECT_DOUBLE_EQ(v.Y(32767), 0);
    EXPECT_DOUBLE_EQ(v.X(32767), 64);
    EXPECT_DOUBLE_EQ(v.Y(-32767), 64);
}

TEST(RenderPolygons, ColoursComeFromTheFilesTable) {
    std::string table = InitialColourTableRecord();
    SetColourEntry(table, 254, 0, 128, 255);
    const std::string square = Bytes({4, 254, 0, 254}) + Word(-8000) + Word(-8000) + Word(8000) +
                               Word(-8000) + Word(8000) + Word(8000) + Word(-8000) + Word(8001);
    Surface s = Render(table + OpeningRecords() + square + Bytes({128, 0}));
    ASSERT_TRUE(s);
    ExpectColour(AtScodl(s.get(), 0, 0), 0, 128, 255, "inside");
}

// A square from -8000 to 8000, filled in red (40) with a white (15) outline,
// after line attributes of the given width.
std::string OutlinedSquare(int width) {
    return FileWithRecords(Bytes({216, 1}) + Word(width) + Bytes({4, 15, 0, 40}) + Word(-8000) +
                           Word(-8000) + Word(8000) + Word(-8000) + Word(8000) + Word(8000) +
                           Word(-8000) + Word(8000) + Word(-8000) + Word(-7999));
}

TEST(RenderPolygons, FilledPolygonStrokedOnlyWithAWidth) {
    Surface thick = Render(OutlinedSquare(2000));
    ASSERT_TRUE(thick);
    ExpectColour(AtScodl(thick.get(), 0, 7600), 255, 255, 255, "on the edge");
    ExpectColour(AtScodl(thick.get(), 0, 0), 255, 0, 0, "centre");
    Surface none = Render(OutlinedSquare(0));
    ASSERT_TRUE(none);
    ExpectColour(AtScodl(none.get(), 0, 7600), 255, 0, 0, "inside the edge");
    ExpectColour(AtScodl(none.get(), 0, 8400), 0, 0, 0, "outside the edge");
}

// A white outline line from (-8000, 0) to (8000, 0) with the given line end
// code and width.
std::string Line(int lineEnd, int width) {
    return FileWithRecords(Bytes({216, lineEnd}) + Word(width) + Bytes({6, 15}) + Word(-8000) +
                           Word(0) + Word(8000) + Word(1));
}

TEST(RenderPolygons, OutlineAtLeastOnePixelWide) {
    Surface s = Render(Line(0, 0));
    ASSERT_TRUE(s);
    int brightest = 0;
    for (int y = 508; y < 516; ++y)
        brightest = std::max(brightest, At(s.get(), 512, y).r);
    EXPECT_GE(brightest, 100);
    ExpectColour(At(s.get(), 512, 520), 0, 0, 0, "beside the line");
}

// An outline whose last point returns to its first is closed: its first
// corner has a join like the others, not two line ends.
TEST(RenderPolygons, AClosedOutlineHasNoNotch) {
    const std::string square = Bytes({216, 0}) + Word(2000) + Bytes({6, 15}) + Word(-8000) +
                               Word(-8000) + Word(8000) + Word(-8000) + Word(8000) + Word(8000) +
                               Word(-8000) + Word(8000) + Word(-8000) + Word(-7999);
    Surface s = Render(FileWithRecords(square));
    ASSERT_TRUE(s);
    ExpectColour(AtScodl(s.get(), -8800, -8800), 255, 255, 255, "the first corner");
    ExpectColour(AtScodl(s.get(), 8800, 8800), 255, 255, 255, "another corner");
    // Open, it keeps its flat ends: the corner stays dark.
    std::string open = square;
    open.replace(open.size() - 2, 2, Word(-6999));
    Surface o = Render(FileWithRecords(open));
    ASSERT_TRUE(o);
    ExpectColour(AtScodl(o.get(), -8800, -8800), 0, 0, 0, "the open corner");
}

struct EndCase {
    const char* name;
    int code;
    bool round;

    friend void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }
};

class RenderLineEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(RenderLineEnds, RoundOnlyForCode3) {
    Surface s = Render(Line(GetParam().code, 4000));
    ASSERT_TRUE(s);
    ExpectColour(AtScodl(s.get(), 7000, 0), 255, 255, 255, "on the line");
    const int v = GetParam().round ? 255 : 0;
    ExpectColour(AtScodl(s.get(), 9000, 0), v, v, v, "beyond its end");
}

INSTANTIATE_TEST_SUITE_P(Codes, RenderLineEnds,
                         ::testing::Values(EndCase{"Zero", 0, false}, EndCase{"One", 1, false},
                                           EndCase{"Three", 3, true}, EndCase{"Four", 4, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RenderImages, RowsScaledIntoTheirRectangle) {
    // Two rows: red (40) and white (15), then two pixels of green (2).
    const std::string bytes =
        FileWithRecords(Bytes({220, 0}) + Word(-16000) + Word(16000) + Word(16000) + Word(-16000) +
                        Bytes({219, 0, 1, 40, 1, 15, 0, 0, 2, 2, 0, 0, 0, 255}));
    Surface s = Render(bytes);
    ASSERT_TRUE(s);
    ExpectColour(AtScodl(s.get(), -8000, 8000), 255, 0, 0, "top left");
    ExpectColour(AtScodl(s.get(), 8000, 8000), 255, 255, 255, "top right");
    ExpectColour(AtScodl(s.get(), -8000, -8000), 0, 170, 0, "bottom left");
    ExpectColour(AtScodl(s.get(), 8000, -8000), 0, 170, 0, "bottom right");
    ExpectColour(AtScodl(s.get(), 20000, 0), 0, 0, 0, "outside");
}

TEST(RenderImages, MirroredRectangleMirrorsTheImage) {
    const std::string bytes =
        FileWithRecords(Bytes({220, 0}) + Word(16000) + Word(-16000) + Word(16000) + Word(-16000) +
                        Bytes({219, 0, 1, 40, 1, 15, 0, 0, 0, 255}));
    Surface s = Render(bytes);
    ASSERT_TRUE(s);
    ExpectColour(AtScodl(s.get(), 8000, 0), 255, 0, 0, "right half");
    ExpectColour(AtScodl(s.get(), -8000, 0), 255, 255, 255, "left half");
}

TEST(RenderImages, OversizedImageIsSampledDown) {
    // 3,000 rows of 51,000 red pixels: more than a cairo surface side and
    // far more pixels than one image may take.
    std::string rows;
    std::string row;
    for (int i = 0; i < 200; ++i)
        row += Bytes({255, 40});
    row += Bytes({0, 0});
    for (int i = 0; i < 3000; ++i)
        rows += row;
    const std::string bytes =
        FileWithRecords(Bytes({220, 0}) + Word(-16000) + Word(16000) + Word(16000) + Word(-16000) +
                        Bytes({219, 0}) + rows + Bytes({0, 255}));
    Surface s = Render(bytes);
    ASSERT_TRUE(s);
    ExpectColour(AtScodl(s.get(), 0, 0), 255, 0, 0, "inside");
    ExpectColour(AtScodl(s.get(), 15000, -15000), 255, 0, 0, "near the far corner");
    ExpectColour(AtScodl(s.get(), 20000, 0), 0, 0, 0, "outside");
}

// An image of many pixels in a rectangle of a few units, as the filter
// writes one in host units, shrinks to a speck in a small preview.
TEST(RenderImages, ImageFarSmallerThanAPixel) {
    std::string rows;
    for (int i = 0; i < 15; ++i)
        rows += Bytes({255, 40, 255, 15, 249, 40, 0, 0});
    for (int rect : {16, 1}) {
        const std::string bytes =
            FileWithRecords(Bytes({220, 0}) + Word(600) + Word(600 + rect) + Word(-350) +
                            Word(-350 - rect) + Bytes({219, 0}) + rows + Bytes({0, 255}));
        RenderOptions o;
        o.size = 16;
        Surface s = Render(bytes, o);
        ASSERT_TRUE(s) << rect;
    }
}

TEST(RenderImages, ImageWithoutRectangleIsNotDrawn) {
    Surface s = Render(FileWithRecords(Bytes({219, 0, 255, 15, 0, 0, 0, 255})));
    ASSERT_TRUE(s);
    ExpectColour(At(s.get(), 512, 512), 0, 0, 0, "centre");
}

// White (15) text "HH" at (-16000, 0), 4000 units high, at the angle given
// by its cosine and sine.
std::string Text(int cosine, int sine) {
    return FileWithRecords(Bytes({242, 15, 15, 232}) + Word(cosine) + Word(sine) +
                           Bytes({233, 2, 26, 0, 0, 244}) + Word(4000) + Word(4000) + Bytes({243}) +
                           Word(-16000) + Word(0) + Bytes({234, 'H', 'H', 255}));
}

// Pixels with ink in the SCODL box from (x0, y0) to (x1, y1).
int Ink(cairo_surface_t* s, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = DeviceY(y1, 1024); y <= DeviceY(y0, 1024); ++y)
        for (int x = Device(x0, 1024); x <= Device(x1, 1024); ++x)
            n += At(s, x, y).r > 128 ? 1 : 0;
    return n;
}

TEST(RenderText, AtItsPositionSizeAndAngle) {
    Surface level = Render(Text(32766, 0));
    Surface upright = Render(Text(0, 32766));
    ASSERT_TRUE(level);
    ASSERT_TRUE(upright);
    // Level text runs to the right of its position, above the baseline.
    EXPECT_GT(Ink(level.get(), -15500, 300, -11000, 2500), 100);
    EXPECT_EQ(Ink(level.get(), -18500, 500, -16300, 5000), 0);
    EXPECT_EQ(Ink(level.get(), -15500, -4000, -11000, -500), 0);
    // Turned by 90 degrees it runs up, to the left of its position.
    EXPECT_GT(Ink(upright.get(), -18500, 500, -16300, 5000), 100);
    EXPECT_EQ(Ink(upright.get(), -15500, 300, -11000, 2500), 0);
}

// Glyphs far larger than the glyph cache takes are filled as outlines, and
// only those in the picture are drawn: the same text at any size and angle.
TEST(RenderText, HugeGlyphsAtEveryAngle) {
    std::string body = Bytes({242, 15, 15}) + CharacterSize(32767, 32767);
    for (int i = 0; i < 8; ++i)
        body += TextAt(-30000, -30000, 45 * i, 4096);
    RenderOptions o;
    o.size = 2048; // an em of 1,024 device pixels
    Surface s = Render(FileWithRecords(body), o);
    ASSERT_TRUE(s);
    int ink = 0;
    for (int y = 0; y < 2048; y += 16)
        for (int x = 0; x < 2048; x += 16)
            ink += At(s.get(), x, y).r > 128 ? 1 : 0;
    EXPECT_GT(ink, 1000);
    // Half an em from the start, on the baseline of the level text, inside
    // its first glyph "A"; left of its position nothing.
    EXPECT_EQ(At(s.get(), Device(-30000 + 16000, 2048), DeviceY(-30000 + 8000, 2048)).r, 255);
}

TEST(RenderText, ZeroSizeDrawsNothing) {
    const std::string bytes =
        FileWithRecords(Bytes({242, 15,  15,  244, 0,   0, 0, 0,    243, 0,   0,   0,
                               0,   234, 'H', 255, 244, 0, 0, 0x10, 0,   234, 'H', 255}));
    Surface s = Render(bytes);
    ASSERT_TRUE(s);
    EXPECT_EQ(Ink(s.get(), -32000, -32000, 32000, 32000), 0);
}

TEST(RenderDamaged, DrawsWhatPrecedesTheFault) {
    // The triangle, then a second polygon cut short.
    const std::string small = SmallDrawing();
    const std::string bytes = small.substr(0, 800) + Bytes({6, 15, 0, 0, 0});
    inspect::RenderResult result;
    std::string error;
    Surface s = inspect::RenderToImage(View(bytes), {}, result, error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(result.problem.fault, inspect::Fault::PolygonUnclosed);
    EXPECT_EQ(result.problem.offset, 800u);
    ExpectColour(AtScodl(s.get(), 2500, 800), 255, 0, 0, "inside");
}

struct ColourCase {
    const char* text;
    bool ok;
    int r, g, b, a;

    friend void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.text; }
};

class BackgroundColour : public ::testing::TestWithParam<ColourCase> {};

TEST_P(BackgroundColour, Parses) {
    const ColourCase& tc = GetParam();
    inspect::Colour c;
    ASSERT_EQ(inspect::ParseColour(tc.text, c), tc.ok) << tc.text;
    if (!tc.ok) return;
    EXPECT_EQ(static_cast<int>(c.r * 255 + 0.5), tc.r);
    EXPECT_EQ(static_cast<int>(c.g * 255 + 0.5), tc.g);
    EXPECT_EQ(static_cast<int>(c.b * 255 + 0.5), tc.b);
    EXPECT_EQ(static_cast<int>(c.a * 255 + 0.5), tc.a);
}

INSTANTIATE_TEST_SUITE_P(Texts, BackgroundColour,
                         ::testing::Values(ColourCase{"#ff8000", true, 255, 128, 0, 255},
                                           ColourCase{"#FF8000", true, 255, 128, 0, 255},
                                           ColourCase{"#f80", true, 255, 136, 0, 255},
                                           ColourCase{"black", true, 0, 0, 0, 255},
                                           ColourCase{"White", true, 255, 255, 255, 255},
                                           ColourCase{"transparent", true, 0, 0, 0, 0},
                                           ColourCase{"", false, 0, 0, 0, 0},
                                           ColourCase{"#12345", false, 0, 0, 0, 0},
                                           ColourCase{"#gg0000", false, 0, 0, 0, 0},
                                           ColourCase{"ff0000", false, 0, 0, 0, 0},
                                           ColourCase{"pinkish", false, 0, 0, 0, 0}));

TEST(OutputFormat, ChosenByExtension) {
    inspect::Format f = inspect::Format::Png;
    EXPECT_TRUE(inspect::FormatFromPath("a/b.svg", f));
    EXPECT_EQ(f, inspect::Format::Svg);
    EXPECT_TRUE(inspect::FormatFromPath("B.PDF", f));
    EXPECT_EQ(f, inspect::Format::Pdf);
    EXPECT_TRUE(inspect::FormatFromPath("c.png", f));
    EXPECT_EQ(f, inspect::Format::Png);
    EXPECT_FALSE(inspect::FormatFromPath("c.scodl", f));
    EXPECT_FALSE(inspect::FormatFromPath("png", f));
    EXPECT_FALSE(inspect::FormatFromPath("dir.png/file", f));
}

// The picture as it is handed to a writer, in each format.
struct Collected {
    std::string bytes;
    size_t refuseAfter = SIZE_MAX; // bytes taken before the writer fails

    static bool Write(void* ctx, const unsigned char* data, size_t size) {
        auto* c = static_cast<Collected*>(ctx);
        if (c->bytes.size() + size > c->refuseAfter) return false;
        c->bytes.append(reinterpret_cast<const char*>(data), size);
        return true;
    }
};

TEST(RenderStream, EachFormatGoesToTheWriter) {
    const struct {
        inspect::Format format;
        const char* head;
    } cases[] = {{inspect::Format::Png, "\x89PNG"},
                 {inspect::Format::Svg, "<?xml"},
                 {inspect::Format::Pdf, "%PDF-"}};
    for (const auto& c : cases) {
        Collected out;
        inspect::RenderResult result;
        std::string error;
        ASSERT_TRUE(inspect::RenderToStream(View(SmallDrawing()), {}, c.format, &Collected::Write,
                                            &out, result, error))
            << error;
        EXPECT_EQ(out.bytes.substr(0, std::string(c.head).size()), c.head);
        // A writer that fails fails the render, with no error of its own.
        Collected refusing;
        refusing.refuseAfter = out.bytes.size() / 2;
        error.clear();
        EXPECT_FALSE(inspect::RenderToStream(View(SmallDrawing()), {}, c.format, &Collected::Write,
                                             &refusing, result, error));
        EXPECT_EQ(error, "");
    }
}

bool g_stop = false;

TEST(RenderStream, AStopWritesNothing) {
    RenderOptions o;
    o.stopped = [] { return g_stop; };
    g_stop = true;
    for (inspect::Format format :
         {inspect::Format::Png, inspect::Format::Svg, inspect::Format::Pdf}) {
        Collected out;
        inspect::RenderResult result;
        std::string error;
        EXPECT_FALSE(inspect::RenderToStream(View(SmallDrawing()), o, format, &Collected::Write,
                                             &out, result, error));
        EXPECT_TRUE(result.stopped);
        EXPECT_EQ(error, "");
        EXPECT_EQ(out.bytes, "");
    }
    g_stop = false;
}

} // namespace
} // namespace scodl::test
