// The drawing list: the budget settled over every drawing record, then each
// record listed at its level.
#include "draw_list.h"

#include <algorithm>
#include <cmath>

namespace scodl::inspect {

namespace {

// What a canvas painter takes to draw a listed operation, in work units of
// about a nanosecond, measured in a browser on large fills, strokes,
// images and texts.
constexpr double kOpWork = 2000;      // an operation decoded and one call into the canvas
constexpr double kPointWork = 60;     // a point put into a path
constexpr double kEdgeRowWork = 40;   // an edge across one device row of a fill
constexpr double kAreaWork = 0.5;     // a device pixel of a fill
constexpr double kStrokeWork = 150;   // a segment of a stroke
constexpr double kStrokePixel = 1;    // a device pixel painted by a stroke
constexpr double kHairPixel = 0.3;    // a device pixel along a hairline
constexpr double kSampleWork = 4;     // an image sample listed and copied to the canvas
constexpr double kImagePixelWork = 1; // a device pixel of a drawn image
constexpr double kGlyphWork = 500;    // a glyph shaped and placed
constexpr double kGlyphPixelWork = 1; // a device pixel of a glyph's em square
// Bytes the list holds: a number is a double.
constexpr double kNumberBytes = 8;
constexpr uint64_t kDefaultListMemory = uint64_t{64} << 20;

uint32_t Packed(Rgb c) {
    return (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
}

// A polygon as the device sees it.
struct Extent {
    double minX = 0, minY = 0, maxX = 0, maxY = 0; // SCODL units
    double length = 0;                             // device pixels along its edges
    double rows = 0;                               // device rows its edges cross in the picture
    double area = 0;                               // device pixels of its box in the picture
};

Extent Measure(const PolygonRecord& p, const View& v) {
    Extent e;
    const size_t n = p.Count();
    if (n == 0) return e;
    Point prev = p.At(0);
    e.minX = e.maxX = prev.x;
    e.minY = e.maxY = prev.y;
    const auto segment = [&](const Point& a, const Point& b) {
        const double y0 = v.Y(a.y), y1 = v.Y(b.y);
        e.rows += Overlap(std::min(y0, y1), std::max(y0, y1), v.height) + 1;
        e.length += std::hypot(v.X(b.x) - v.X(a.x), y1 - y0);
    };
    for (size_t i = 1; i < n; ++i) {
        const Point pt = p.At(i);
        e.minX = std::min<double>(e.minX, pt.x);
        e.maxX = std::max<double>(e.maxX, pt.x);
        e.minY = std::min<double>(e.minY, pt.y);
        e.maxY = std::max<double>(e.maxY, pt.y);
        segment(prev, pt);
        prev = pt;
    }
    segment(prev, p.At(0));
    e.area =
        Overlap(v.X(e.minX), v.X(e.maxX), v.width) * Overlap(v.Y(e.maxY), v.Y(e.minY), v.height);
    return e;
}

class Lister {
  public:
    Lister(DrawList& out, uint64_t memory) : out_(out), memory_(memory) {}

    RecordCost Cost(const Record& r, const RenderState& st) const {
        return std::visit(Overloaded{[&](const PolygonRecord& p) { return PolygonCost(p, st); },
                                     [&](const ImageDataRecord& img) { return ImageCost(img, st); },
                                     [&](const TextStringRecord& ts) { return TextCost(ts, st); },
                                     [](const StateRecord auto&) { return RecordCost{}; }},
                          r.body);
    }

    void List(const Record& r, const RenderState& st, Level level) {
        if (level == Level::Skip) return;
        std::visit(Overloaded{[&](const PolygonRecord& p) { Polygon(p, st, level); },
                              [&](const ImageDataRecord& img) {
                                  if (!ImageDrawable(img, st)) return;
                                  if (level == Level::Full)
                                      Image(img, st);
                                  else
                                      ImageBox(img, st);
                              },
                              [&](const TextStringRecord& ts) {
                                  if (!TextDrawable(st, ts)) return;
                                  Text(ts, st, level == Level::Full);
                              },
                              [](const StateRecord auto&) {}},
                   r.body);
    }

  private:
    const View& view() const { return out_.view; }

    RecordCost BoxCost() const {
        RecordCost c;
        c.at[static_cast<int>(Level::Box)] = Spend(kOpWork, 6 * kNumberBytes);
        return c;
    }

    RecordCost PolygonCost(const PolygonRecord& p, const RenderState& st) const {
        const Extent e = Measure(p, view());
        const double points = static_cast<double>(p.Count());
        const double listed = (8 + 2 * points) * kNumberBytes;
        RecordCost c = BoxCost();
        c.at[1] = Spend(kOpWork + kPointWork * points + kHairPixel * e.length, listed);
        double work = kOpWork + kPointWork * points;
        if (p.filled) work += kEdgeRowWork * e.rows + kAreaWork * e.area;
        if (!p.filled || st.lineWidth > 0) {
            const double w = std::max(1.0, st.lineWidth * view().scale);
            work += kStrokeWork * points + kStrokePixel * std::min(e.area + e.length, e.length * w);
        }
        c.at[0] = Spend(work, listed);
        return Ordered(c);
    }

    uint64_t ImageCap() const {
        return std::max<uint64_t>(4096, std::min<uint64_t>(MaxImagePixels, memory_ / 4));
    }

    RecordCost ImageCost(const ImageDataRecord& img, const RenderState& st) const {
        if (!ImageDrawable(img, st)) return {};
        const ImageRectangleRecord& rect = st.imageRectangle;
        const Sampling s = SampleImage(img, rect, view(), ImageCap());
        const double cells = static_cast<double>(s.cols) * static_cast<double>(s.rows);
        const double area = Overlap(view().X(std::min(rect.left, rect.right)),
                                    view().X(std::max(rect.left, rect.right)), view().width) *
                            Overlap(view().Y(std::max(rect.top, rect.bottom)),
                                    view().Y(std::min(rect.top, rect.bottom)), view().height);
        RecordCost c = BoxCost();
        c.at[1] = c.at[2];
        c.at[0] = Spend(kOpWork + kSampleWork * cells + kImagePixelWork * area,
                        4 * cells + 10 * kNumberBytes);
        return Ordered(c);
    }

    RecordCost TextCost(const TextStringRecord& ts, const RenderState& st) const {
        if (!TextDrawable(st, ts)) return {};
        const Affine f = TextFrame(st);
        const double em =
            kEm * view().scale * std::max(std::hypot(f.xx, f.yx), std::hypot(f.xy, f.yy));
        const double glyphs = static_cast<double>(std::min(ts.text.size(), MaxTextBytes));
        const double square = std::min(em * em, static_cast<double>(view().width) * view().height);
        RecordCost c = BoxCost();
        c.at[static_cast<int>(Level::Box)] = Spend(kOpWork, 12 * kNumberBytes);
        c.at[1] = c.at[2];
        c.at[0] = Spend(kOpWork + glyphs * (kGlyphWork + kGlyphPixelWork * square),
                        10 * kNumberBytes + glyphs);
        return Ordered(c);
    }

    void Put(DrawOp op, std::initializer_list<double> numbers) {
        out_.ops.push_back(static_cast<double>(op));
        out_.ops.insert(out_.ops.end(), numbers);
    }

    // The first `to` points.
    void Points(const PolygonRecord& p, size_t to) {
        for (size_t i = 0; i < to; ++i) {
            const Point pt = p.At(i);
            out_.ops.push_back(pt.x);
            out_.ops.push_back(pt.y);
        }
    }

    void Polygon(const PolygonRecord& p, const RenderState& st, Level level) {
        const size_t n = p.Count();
        if (n == 0) return;
        const Rgb colour = st.Colour(p.filled ? p.fill : p.outline);
        if (level == Level::Box) {
            const Extent e = Measure(p, view());
            Put(DrawOp::Box, {static_cast<double>(Packed(colour)), e.minX, e.minY, e.maxX, e.maxY});
            return;
        }
        if (level == Level::Reduced) {
            Put(DrawOp::Hairline, {static_cast<double>(Packed(colour)), p.filled ? 1.0 : 0.0,
                                   static_cast<double>(n)});
            Points(p, n);
            return;
        }
        if (p.filled) {
            Put(DrawOp::Fill, {static_cast<double>(Packed(st.Colour(p.fill))),
                               static_cast<double>(Packed(st.Colour(p.outline))),
                               static_cast<double>(st.lineWidth), st.RoundEnds() ? 1.0 : 0.0,
                               static_cast<double>(n)});
            Points(p, n);
            return;
        }
        // A closed outline ends where it began: its last point gives way to
        // the closing join.
        const bool closes = ReturnsToStart(p);
        const size_t listed = closes ? n - 1 : n;
        Put(DrawOp::Stroke,
            {static_cast<double>(Packed(colour)), static_cast<double>(st.lineWidth),
             st.RoundEnds() ? 1.0 : 0.0, closes ? 1.0 : 0.0, static_cast<double>(listed)});
        Points(p, listed);
    }

    void Image(const ImageDataRecord& img, const RenderState& st) {
        const ImageRectangleRecord& rect = st.imageRectangle;
        const Sampling s = SampleImage(img, rect, view(), ImageCap());
        const size_t at = out_.bytes.size();
        const size_t cells = static_cast<size_t>(s.cols) * static_cast<size_t>(s.rows);
        std::vector<uint32_t> argb(cells, 0);
        SampleRuns(img, st, s, argb.data(), static_cast<size_t>(s.cols));
        out_.bytes.resize(at + 4 * cells);
        uint8_t* rgba = out_.bytes.data() + at;
        for (size_t i = 0; i < cells; ++i) {
            const uint32_t v = argb[i];
            rgba[4 * i] = static_cast<uint8_t>(v >> 16);
            rgba[4 * i + 1] = static_cast<uint8_t>(v >> 8);
            rgba[4 * i + 2] = static_cast<uint8_t>(v);
            rgba[4 * i + 3] = static_cast<uint8_t>(v >> 24);
        }
        const double cell = std::min(std::fabs(s.cellW), std::fabs(s.cellH)) * view().scale;
        Put(DrawOp::Image, {static_cast<double>(rect.left), static_cast<double>(rect.top), s.cellW,
                            s.cellH, static_cast<double>(s.cols), static_cast<double>(s.rows),
                            static_cast<double>(at), cell >= 1.0 ? 1.0 : 0.0});
    }

    // The image's rectangle in the colour of its first pixel.
    void ImageBox(const ImageDataRecord& img, const RenderState& st) {
        const ImageRectangleRecord& rect = st.imageRectangle;
        Put(DrawOp::Box, {static_cast<double>(Packed(st.Colour(FirstPixelIndex(img)))),
                          static_cast<double>(rect.left), static_cast<double>(rect.bottom),
                          static_cast<double>(rect.right), static_cast<double>(rect.top)});
    }

    void Text(const TextStringRecord& ts, const RenderState& st, bool glyphs) {
        const Affine f = TextFrame(st);
        const double colour = Packed(st.Colour(st.fill));
        const size_t n = std::min(ts.text.size(), MaxTextBytes);
        if (!glyphs) {
            // The box at an average advance, as for a text not laid out.
            Put(DrawOp::TextBox, {colour, f.xx, f.yx, f.xy, f.yy, f.x0, f.y0, 0, -0.8 * kEm,
                                  0.6 * kEm * static_cast<double>(n), 0.2 * kEm});
            return;
        }
        const size_t at = out_.bytes.size();
        out_.bytes.insert(out_.bytes.end(), ts.text.begin(), ts.text.begin() + n);
        Put(DrawOp::Text, {colour, f.xx, f.yx, f.xy, f.yy, f.x0, f.y0, static_cast<double>(at),
                           static_cast<double>(n)});
    }

    DrawList& out_;
    uint64_t memory_;
};

} // namespace

DrawList MakeDrawList(Bytes bytes, const DrawListOptions& options) {
    DrawList out;
    out.view = FrameView(std::clamp(options.size, 16, 8192));
    const uint64_t work =
        options.workLimit != 0 ? options.workLimit : DefaultWorkLimit(options.size);
    const uint64_t memory = options.memoryLimit != 0 ? options.memoryLimit : kDefaultListMemory;
    Lister lister(out, memory);
    Budget budget(work, memory);
    const auto walk = [&](auto&& visit) {
        RenderState st;
        return EachRecord(bytes, [&](const Record& r) {
            if (Draws(r)) visit(r, st);
            st.Apply(r);
            return true;
        });
    };
    walk([&](const Record& r, const RenderState& st) { budget.Add(lister.Cost(r, st)); });
    budget.Settle();
    out.problem = walk([&](const Record& r, const RenderState& st) {
        const RecordCost cost = lister.Cost(r, st);
        Level level = Drawn(cost, budget.Take(cost));
        if (cost.at[0].work == 0) return; // draws nothing in this picture
        // The plan never passes the limit; should it, the rest gives way.
        while (level != Level::Skip && out.work + cost.at[static_cast<int>(level)].work > work)
            level = static_cast<Level>(static_cast<int>(level) + 1);
        out.work += cost.at[static_cast<int>(level)].work;
        CountSimplified(r, level, out.simplified);
        lister.List(r, st, level);
    });
    return out;
}

} // namespace scodl::inspect
