// The drawing list: the budget settled over every drawing record, then each
// record listed at its level.
#include "draw_list.h"

#include <algorithm>
#include <cmath>

#include "cost_model.h"
#include "shape.h"

namespace scodl::inspect {

namespace {

// Bytes the list may hold unless told otherwise.
constexpr uint64_t kDefaultListMemory = uint64_t{64} << 20;

// Packs the colour as red, green, blue from the high byte down: (255, 128, 0) gives 0xFF8000, or
// 16744448. That is at most 24 bits, so it goes through the list's doubles without loss.
uint32_t Packed(Rgb c) {
    return (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
}

// Prices a record with Cost and writes it with List, both from the same shape, sampling cap and
// text box, so that what was budgeted is what is listed. BeginWalk has to come before each walk.
// In the listing walk every polygon must reach either Cost or Pass, in file order, or the polygon
// index slips and later polygons take another's decision on reducing.
class Lister {
  public:
    Lister(DrawList& out, uint64_t memory) : out_(out), memory_(memory) {}

    void BeginWalk() { polygons_.BeginWalk(); }
    // Reading and reducing the polygons may take this much work in all;
    // polygons beyond it are measured for their extent alone.
    void SetReadLimit(uint64_t work) { polygons_.SetReadLimit(work); }
    // A drawing record passed over in the walk that lists.
    void Pass(const Record& r) { polygons_.Pass(r); }
    // The work of reading and reducing the polygons' points in both walks.
    uint64_t ReadWork() const { return polygons_.ReadWork(); }

    // State records draw nothing and cost zero at every level. The state given must be the one in
    // force just before the record.
    RecordCost Cost(const Record& r, const RenderState& st) {
        return std::visit(
            Overloaded{[&](const PolygonRecord& p) {
                           return PolygonCost(ShapeOf(r, p, st), p, st, view(), kCanvasCosts,
                                              memory_);
                       },
                       [&](const ImageDataRecord& img) {
                           // The cap is the same one Image samples with, so the price covers the
                           // samples that are really stored.
                           return ImageCost(img, st, view(), kCanvasCosts, ImageCap());
                       },
                       [&](const TextStringRecord& ts) { return TextStringCost(ts, st); },
                       [](const StateRecord auto&) { return RecordCost{}; }},
            r.body);
    }

    void List(const Record& r, const RenderState& st, Level level) {
        if (level == Level::Skip) return;
        std::visit(
            Overloaded{[&](const PolygonRecord& p) { Polygon(ShapeOf(r, p, st), p, st, level); },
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

    const Shape& ShapeOf(const Record& r, const PolygonRecord& p, const RenderState& st) {
        return polygons_.ShapeOf(r, p, st, view(), kCanvasCosts);
    }

    // A listed sample takes four bytes, so a quarter of the memory is the most samples it could
    // hold: 64 MiB allows 16777216, unless MaxImagePixels is lower. The floor of 4096 is applied
    // last and wins over both bounds.
    uint64_t ImageCap() const {
        return std::max<uint64_t>(4096, std::min<uint64_t>(MaxImagePixels, memory_ / 4));
    }

    RecordCost TextStringCost(const TextStringRecord& ts, const RenderState& st) const {
        if (!TextDrawable(st, ts)) return {};
        const Affine f = TextFrame(st);
        // The frame may stretch its two axes differently; the longer one sets the em, so that the
        // estimate errs on the high side.
        const double em =
            kEm * view().scale * std::max(std::hypot(f.xx, f.yx), std::hypot(f.xy, f.yy));
        TextMeasure m;
        const double n = static_cast<double>(std::min(ts.text.size(), MaxTextBytes));
        // Nothing is laid out here, so each byte counts as one glyph. Ten bytes make a box 6 em
        // long, from -0.8 to 0.2 em across the baseline, the same box Text lists for TextBox.
        m.glyphs = n;
        m.emX = m.emY = m.boxX = m.boxY = em;
        m.box = DeviceBox(f, view(), 0, -0.8 * kEm, 0.6 * kEm * n, 0.2 * kEm);
        return inspect::TextCost(m, view(), kCanvasCosts);
    }

    // The list is a flat run of doubles with no lengths or separators, so the count and order of
    // the numbers after each op are fixed. Where points follow, their count is the last number and
    // Points must be called straight after.
    void Put(DrawOp op, std::initializer_list<double> numbers) {
        out_.ops.push_back(static_cast<double>(op));
        out_.ops.insert(out_.ops.end(), numbers);
    }

    void Points(const std::vector<Vertex>& points) {
        for (const Vertex& v : points) {
            out_.ops.push_back(v.x);
            out_.ops.push_back(v.y);
        }
    }

    // A rectangle filled in one colour, with no outline.
    void Rectangle(const std::array<Vertex, 4>& corners, Rgb colour) {
        // The outline colour repeats the fill's, and a line width of 0 stands for no outline.
        const double c = Packed(colour);
        Put(DrawOp::Fill, {c, c, 0, 0, static_cast<double>(corners.size())});
        Points({corners.begin(), corners.end()});
    }

    // The order of the cases matters: the level is looked at first, then the shapes that need no
    // path, and only then fill or stroke.
    void Polygon(const Shape& s, const PolygonRecord& p, const RenderState& st, Level level) {
        if (s.recordPoints == 0) return;
        const Rgb colour = st.Colour(p.filled ? p.fill : p.outline);
        if (level == Level::Box || (level == Level::Reduced && s.dot)) {
            Put(DrawOp::Box, {static_cast<double>(Packed(colour)), s.minX, s.minY, s.maxX, s.maxY});
            return;
        }
        if (level == Level::Reduced) {
            Put(DrawOp::Hairline, {static_cast<double>(Packed(colour)), s.closes ? 1.0 : 0.0,
                                   static_cast<double>(s.path.size())});
            Points(s.path);
            return;
        }
        // At full detail a dot is up to two rectangles, the stroke's listed after the fill's so
        // that it lies on top.
        if (s.dot) {
            if (s.fillDotShown) Rectangle(s.fillDot, st.Colour(p.fill));
            if (s.strokeDotShown) Rectangle(s.strokeDot, st.Colour(p.outline));
            return;
        }
        // The stroke hides everything in the picture, the polygon's own fill included, so one
        // rectangle in the outline colour replaces the path. This has to be tested before
        // p.filled.
        if (s.coversPicture) {
            Rectangle(PictureRectangle(view()), st.Colour(p.outline));
            return;
        }
        if (p.filled) {
            Put(DrawOp::Fill, {static_cast<double>(Packed(st.Colour(p.fill))),
                               static_cast<double>(Packed(st.Colour(p.outline))),
                               static_cast<double>(st.lineWidth), st.RoundEnds() ? 1.0 : 0.0,
                               static_cast<double>(s.path.size())});
            Points(s.path);
            return;
        }
        Put(DrawOp::Stroke,
            {static_cast<double>(Packed(colour)), static_cast<double>(st.lineWidth),
             st.RoundEnds() ? 1.0 : 0.0, s.closes ? 1.0 : 0.0, static_cast<double>(s.path.size())});
        Points(s.path);
    }

    void Image(const ImageDataRecord& img, const RenderState& st) {
        const ImageRectangleRecord& rect = st.imageRectangle;
        const Sampling s = SampleImage(img, rect, view(), ImageCap());
        // Taken before the bytes grow: it is where this image's samples begin, and the op carries
        // it as an offset because the buffer may move as later records are added.
        const size_t at = out_.bytes.size();
        const size_t cells = static_cast<size_t>(s.cols) * static_cast<size_t>(s.rows);
        // Cells start at 0, which is fully transparent, and stay so where SampleRuns writes
        // nothing.
        std::vector<uint32_t> argb(cells, 0);
        SampleRuns(img, st, s, argb.data(), static_cast<size_t>(s.cols));
        out_.bytes.resize(at + 4 * cells);
        uint8_t* rgba = out_.bytes.data() + at;
        // Reorders each word to bytes R, G, B, A: 0xFF102030 becomes 10 20 30 FF, whatever the
        // machine's byte order.
        for (size_t i = 0; i < cells; ++i) {
            const uint32_t v = argb[i];
            rgba[4 * i] = static_cast<uint8_t>(v >> 16);
            rgba[4 * i + 1] = static_cast<uint8_t>(v >> 8);
            rgba[4 * i + 2] = static_cast<uint8_t>(v);
            rgba[4 * i + 3] = static_cast<uint8_t>(v >> 24);
        }
        // The shorter side of a sample in device pixels; fabs because a cell's sides may be
        // signed. Sides of 4 and 2 at a scale of 0.25 give 0.5, so the last number is 0: samples
        // are smaller than a pixel.
        const double cell = std::min(std::fabs(s.cellW), std::fabs(s.cellH)) * view().scale;
        Put(DrawOp::Image, {static_cast<double>(rect.left), static_cast<double>(rect.top), s.cellW,
                            s.cellH, static_cast<double>(s.cols), static_cast<double>(s.rows),
                            static_cast<double>(at), cell >= 1.0 ? 1.0 : 0.0});
    }

    // The image's rectangle in the colour of its first pixel.
    void ImageBox(const ImageDataRecord& img, const RenderState& st) {
        // Bottom goes before top to match the minX, minY, maxX, maxY order that Polygon gives the
        // same op.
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
        // The text's bytes are copied into the shared buffer, and the op refers to them by offset
        // and length.
        const size_t at = out_.bytes.size();
        out_.bytes.insert(out_.bytes.end(), ts.text.begin(), ts.text.begin() + n);
        Put(DrawOp::Text, {colour, f.xx, f.yx, f.xy, f.yy, f.x0, f.y0, static_cast<double>(at),
                           static_cast<double>(n)});
    }

    // The list must outlive the Lister and have its view set before any record is priced, since
    // view() reads it from here.
    DrawList& out_;
    uint64_t memory_;
    PolygonWalk polygons_;
};

} // namespace

DrawList MakeDrawList(Bytes bytes, const DrawListOptions& options) {
    DrawList out;
    out.view = FrameView(std::clamp(options.size, 16, 8192));
    const uint64_t work =
        options.workLimit != 0 ? options.workLimit : DefaultWorkLimit(options.size);
    const uint64_t memory = options.memoryLimit != 0 ? options.memoryLimit : kDefaultListMemory;
    Lister lister(out, memory);
    // Reading may take half the work at most, which keeps the rest for drawing.
    lister.SetReadLimit(work / 2);
    Budget budget(work, memory);
    // Each walk starts from a fresh state and applies a record only after visiting it, so both
    // walks see every record under the same state.
    const auto walk = [&](auto&& visit) {
        RenderState st;
        return EachRecord(bytes, [&](const Record& r) {
            visit(r, st);
            st.Apply(r);
            return true;
        });
    };
    lister.BeginWalk();
    uint64_t walking = 0;
    std::vector<uint8_t> groups; // of each drawing record's costs
    walk([&](const Record& r, const RenderState& st) {
        // Counted before the Draws test, because state records have to be read too.
        walking += WalkWork(r, kCanvasCosts);
        if (!Draws(r)) return;
        const RecordCost cost = lister.Cost(r, st);
        budget.Add(cost);
        groups.push_back(Budget::GroupOf(cost));
    });
    // Reading the records is paid whatever is listed, in both walks.
    const uint64_t paid = lister.ReadWork() + 2 * walking;
    // ReadWork already covers both walks, while `walking` is one walk's and was doubled: 300 and
    // 100 make 500. It is reserved before settling, so that levels are chosen from what is left.
    budget.Reserve(paid);
    budget.Settle();
    // Capped so that the total stays within the limit: with a limit of 1000 and 1200 paid, it
    // starts at 1000 and no record with any work fits.
    out.work = std::min(work, paid);
    lister.BeginWalk();
    // Indexes `groups`, so it must advance once for each drawing record, whether listed or not.
    size_t drawn = 0;
    out.problem = walk([&](const Record& r, const RenderState& st) {
        if (!Draws(r)) return;
        // A polygon of a group left out is not reduced again.
        if (budget.LeavesOut(groups[drawn++]) && std::holds_alternative<PolygonRecord>(r.body)) {
            lister.Pass(r);
            CountSimplified(r, Level::Skip, out.simplified);
            return;
        }
        // Computed again rather than stored for every record; for a polygon this also readies the
        // shape that List then draws.
        const RecordCost cost = lister.Cost(r, st);
        Level level = Drawn(cost, budget.Take(cost));
        if (cost[Level::Full].work == 0) return; // draws nothing in this picture
        // The plan never passes the limit; should it, the rest gives way.
        while (level != Level::Skip && out.work + cost[level].work > work)
            level = Less(level);
        // The loop above has lowered the level until this sum fits, so the count and the listing
        // below use the final level, not the planned one.
        out.work += cost[level].work;
        CountSimplified(r, level, out.simplified);
        lister.List(r, st, level);
    });
    return out;
}

} // namespace scodl::inspect
