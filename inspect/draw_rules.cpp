// The drawing rules that the tool's preview and the web page share.
#include "draw_rules.h"

#include <algorithm>
#include <cmath>

namespace scodl::inspect {

namespace {

constexpr double kFrameLow = -32767.0;
constexpr double kFrameSpan = 65534.0;
// The largest side of an image surface (cairo's, and a canvas's is larger).
constexpr int kMaxImageSide = 32767;

// Adding the remainder's one after dividing keeps large sizes from overflowing, as a + b - 1
// could. CeilDiv(7, 3) is 3. b must not be 0.
uint64_t CeilDiv(uint64_t a, uint64_t b) {
    return a / b + (a % b != 0 ? 1 : 0);
}

} // namespace

// The top edge is +32767 because View::Y measures downwards from it. At size 1024, x = -32767 maps
// to 0 and x = 32767 to 1024.
View FrameView(int size) {
    View v;
    v.width = v.height = size;
    v.scale = size / kFrameSpan;
    v.left = kFrameLow;
    v.top = -kFrameLow;
    return v;
}

// lo must be the smaller end. A span wholly outside would come out negative, so it is raised to 0:
// 9..12 within 0..8 gives 8 - 9, hence 0.
double Overlap(double lo, double hi, double limit) {
    return std::max(0.0, std::min(hi, limit) - std::max(lo, 0.0));
}

Affine TextFrame(const RenderState& st) {
    const double a = st.TextRadians();
    const double c = std::cos(a);
    const double s = std::sin(a);
    const double w = st.characterSize.width / kEm;
    // Glyph y runs down and SCODL y runs up, so the height is negated. With angle 0 and height
    // 1024, the glyph point (0, -1024) lands 1024 units above the text's position.
    const double h = -st.characterSize.height / kEm;
    // translate(position) . rotate(a) . scale(w, h)
    return Affine{c * w,
                  s * w,
                  -s * h,
                  c * h,
                  static_cast<double>(st.textPosition.x),
                  static_cast<double>(st.textPosition.y)};
}

bool Draws(const Record& r) {
    return std::visit(Overloaded{[](const PolygonRecord&) { return true; },
                                 [](const ImageDataRecord&) { return true; },
                                 [](const TextStringRecord&) { return true; },
                                 [](const StateRecord auto&) { return false; }},
                      r.body);
}

bool TextDrawable(const RenderState& st, const TextStringRecord& ts) {
    return !ts.text.empty() && st.characterSize.width != 0 && st.characterSize.height != 0;
}

// SampleImage divides by the width and the row count, so this test comes before it. Swapped edges
// pass: only a side of length zero is refused.
bool ImageDrawable(const ImageDataRecord& img, const RenderState& st) {
    if (!st.haveImageRectangle || img.rows == 0 || img.width == 0) return false;
    const ImageRectangleRecord& rect = st.imageRectangle;
    return rect.left != rect.right && rect.top != rect.bottom;
}

bool ReturnsToStart(const PolygonRecord& p) {
    if (p.Count() < 3) return false;
    const Point first = p.At(0);
    const Point last = p.At(p.Count() - 1);
    // The lowest bit of y carries the end flag, so it is set on both sides before comparing: y 100
    // and y 101 count as the same height.
    return first.x == last.x && (first.y | 1) == (last.y | 1);
}

// Each limit can only raise the steps sx and sy. cap must be at least 1, since even the coarsest
// steps leave one sample.
Sampling SampleImage(const ImageDataRecord& img, const ImageRectangleRecord& rect, const View& view,
                     uint64_t cap) {
    Sampling s;
    const uint64_t w = img.width;
    const uint64_t h = img.rows;
    s.sx = std::max<uint64_t>(1, CeilDiv(w, kMaxImageSide));
    s.sy = std::max<uint64_t>(1, CeilDiv(h, kMaxImageSide));
    // No more samples than twice the device pixels the rectangle covers:
    // filters take time and memory in proportion to the factor by which an
    // image is made smaller.
    const uint64_t spanX = static_cast<uint64_t>(
        std::ceil(2.0 * std::fabs(static_cast<double>(rect.right) - rect.left) * view.scale));
    const uint64_t spanY = static_cast<uint64_t>(
        std::ceil(2.0 * std::fabs(static_cast<double>(rect.top) - rect.bottom) * view.scale));
    // A rectangle that covers no device pixels has a span of 0, which would be divided by. With a
    // span of 200, an image 1000 pixels wide gets a step of 5.
    s.sx = std::max(s.sx, CeilDiv(w, std::max<uint64_t>(1, spanX)));
    s.sy = std::max(s.sy, CeilDiv(h, std::max<uint64_t>(1, spanY)));
    const uint64_t cells = CeilDiv(w, s.sx) * CeilDiv(h, s.sy);
    if (cells > cap) {
        // Both steps grow by f, so the sample count falls by about its square. The cast rounds
        // down, which can leave too many: 10000 x 10000 pixels with a cap of 16777216 give f =
        // 2.44, steps of 2 and 25000000 samples. The loop below then goes to 3.
        const double f = std::sqrt(static_cast<double>(cells) / static_cast<double>(cap));
        s.sx = std::max(s.sx, static_cast<uint64_t>(static_cast<double>(s.sx) * f));
        s.sy = std::max(s.sy, static_cast<uint64_t>(static_cast<double>(s.sy) * f));
    }
    while (CeilDiv(w, s.sx) * CeilDiv(h, s.sy) > cap) {
        s.sx += 1 + s.sx / 64;
        s.sy += 1 + s.sy / 64;
    }
    s.cols = CeilDiv(w, s.sx);
    s.rows = CeilDiv(h, s.sy);
    // Sample (0, 0) at the rectangle's left and top corner, the image's
    // full width and height on its right and bottom.
    s.cellW = (static_cast<double>(rect.right) - rect.left) * static_cast<double>(s.sx) /
              static_cast<double>(w);
    s.cellH = (static_cast<double>(rect.bottom) - rect.top) * static_cast<double>(s.sy) /
              static_cast<double>(h);
    return s;
}

void SampleRuns(const ImageDataRecord& img, const RenderState& st, const Sampling& s,
                uint32_t* pixels, size_t stride) {
    uint32_t argb[256];
    for (int i = 0; i < 256; ++i) {
        const Rgb c = st.Colour(static_cast<uint8_t>(i));
        argb[i] = 0xFF000000u | (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
    }
    PixelStream stream(img.stream);
    uint64_t row = 0;
    uint64_t col = 0;
    uint8_t count = 0;
    uint8_t index = 0;
    for (;;) {
        const PixelStream::Item item = stream.Next(count, index);
        if (item == PixelStream::Item::ImageEnd) break;
        if (item == PixelStream::Item::RowEnd) {
            ++row;
            col = 0;
            continue;
        }
        const uint64_t end = col + count;
        if (row % s.sy == 0) {
            uint32_t* line = pixels + static_cast<size_t>(row / s.sy) * stride;
            // Starts at the first sampled column in the run. With a step of 4, a run over columns
            // 5 to 12 writes samples 2 and 3; a short run may write none.
            for (uint64_t c = CeilDiv(col, s.sx) * s.sx; c < end; c += s.sx)
                line[c / s.sx] = argb[index];
        }
        col = end;
    }
}

// Empty leading rows are skipped; an image without a run gives 0.
uint8_t FirstPixelIndex(const ImageDataRecord& img) {
    PixelStream stream(img.stream);
    uint8_t count = 0;
    uint8_t index = 0;
    PixelStream::Item item;
    while ((item = stream.Next(count, index)) == PixelStream::Item::RowEnd) {}
    return item == PixelStream::Item::Run ? index : 0;
}

} // namespace scodl::inspect
