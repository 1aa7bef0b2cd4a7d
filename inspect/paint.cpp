// The painter of the preview: each record drawn at the level of detail its budget allows.
#include "paint.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "render.h"
#include "text_bytes.h"

namespace scodl::inspect {

namespace {

// What cairo's drawing costs, in work units (about a nanosecond each on a
// current machine), measured on large fills, strokes, images and texts.
constexpr double kRecordWork = 700;     // a record read, and one call into cairo
constexpr double kEdgeRowWork = 250;    // an antialiased edge across one device row
constexpr double kUprightRowWork = 65;  // the same for an upright edge
constexpr double kCrowding = 11000;     // edges per row at which crossings double that
constexpr double kStrokeEdgeWork = 100; // one edge that the stroker makes
constexpr double kHairRowWork = 45;     // an unantialiased hairline across one device row
constexpr double kBoxRowWork = 15;      // a box's upright hairline across one device row
constexpr double kHairSegmentWork = 60;
// Along a row, an edge costs the cells it passes: a long, nearly level edge
// across the width costs by its columns, not by its one or two rows.
constexpr double kEdgeColumnWork = 3;
constexpr double kHairColumnWork = 0.5;
// A stroke one or two device pixels wide: the stroker's outline is narrow,
// and each of its rows costs far less than a row of a large fill.
constexpr double kThinStrokeRowWork = 80;
constexpr double kThinStroke = 2; // device pixels
constexpr double kAreaWork = 0.5; // a device pixel of a fill, composited
// An upright and level polygon is filled as boxes on the device grid.
constexpr double kBoxEdgeWork = 50;
constexpr double kBoxAreaWork = 0.25;
constexpr double kPixelWork = 4;         // an image pixel decoded into its surface
constexpr double kScaledPixelWork = 0.8; // a device pixel of an enlarged image
constexpr double kFilteredPixelWork = 4; // a device pixel of a reduced image
constexpr double kGlyphPixelWork = 4;    // a device pixel of a cached glyph, made and shown
// A glyph turned off the device's axes is composited through a transformed
// mask, over the box its turned cell covers.
constexpr double kTurnedGlyphPixelWork = 3;
// Reading a text and laying out its glyphs, which the cost and the drawing
// each do once: about 70 ns a glyph.
constexpr double kLayoutGlyphWork = 70;
constexpr double kOutlineRowWork = 2400; // a device row of a glyph drawn as its outline
constexpr double kGlyphWork = 1000;
// Memory that drawing holds: the edges of a fill or a stroke while it is
// drawn, and what a vector picture keeps of each until it is written.
constexpr double kEdgeBytes = 100;
constexpr double kRetainedEdgeBytes = 64;
constexpr double kRetainedGlyphBytes = 2000;
// A vector picture records every drawing operation for its page and writes
// them all out at the end: each costs the same whatever its size.
constexpr double kVectorRecordWork = 5000;
constexpr double kVectorEdgeWork = 100;
constexpr double kRetainedRecordBytes = 1200;
// A hairline outline is stroked this many segments at a time: one stroke
// of a million crossing segments costs far more than a thousand strokes.
constexpr size_t kHairlineBatch = 1024;
// Glyphs larger than this many device pixels are filled as outlines: a
// glyph cache of that size takes gigabytes.
constexpr double kLargestCachedGlyph = 256;
constexpr double kTolerance = 0.1; // cairo's flattening tolerance, device pixels

void SetSource(cairo_t* cr, Rgb c) {
    cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
}

// Every sampled pixel of the runs in the surface, in its colour table colour.
void RasteriseRuns(const ImageDataRecord& img, const RenderState& st, const Sampling& s,
                   cairo_surface_t* pixels) {
    cairo_surface_flush(pixels);
    unsigned char* data = cairo_image_surface_get_data(pixels);
    const int stride = cairo_image_surface_get_stride(pixels);
    SampleRuns(img, st, s, reinterpret_cast<uint32_t*>(data), static_cast<size_t>(stride) / 4);
    cairo_surface_mark_dirty(pixels);
}

// The sampled image on the rectangle: sample (0, 0) at its left and top
// corner, the image's full width and height on its right and bottom.
void PlaceImage(cairo_t* cr, const View& view, const ImageDataRecord& img,
                const ImageRectangleRecord& rect, const Sampling& s, cairo_surface_t* pixels) {
    cairo_save(cr);
    cairo_translate(cr, rect.left, rect.top);
    cairo_scale(cr, s.cellW, s.cellH);
    cairo_set_source_surface(cr, pixels, 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cr);
    // Sharp pixels when enlarged; a speck smaller than a device pixel is
    // not worth a filter kernel for the factor it shrinks by.
    const double cell = std::min(std::fabs(s.cellW), std::fabs(s.cellH)) * view.scale;
    cairo_pattern_set_filter(pattern, cell >= 1.0    ? CAIRO_FILTER_NEAREST
                                      : cell >= 0.25 ? CAIRO_FILTER_GOOD
                                                     : CAIRO_FILTER_FAST);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_rectangle(cr, 0, 0, static_cast<double>(img.width) / static_cast<double>(s.sx),
                    static_cast<double>(img.rows) / static_cast<double>(s.sy));
    cairo_fill(cr);
    cairo_restore(cr);
}

} // namespace

cairo_matrix_t ViewMatrix(const View& view) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, view.scale, 0, 0, -view.scale, -view.left * view.scale,
                      view.top * view.scale);
    return m;
}

cairo_matrix_t TextMatrix(const RenderState& st) {
    const Affine f = TextFrame(st);
    cairo_matrix_t m;
    cairo_matrix_init(&m, f.xx, f.yx, f.xy, f.yy, f.x0, f.y0);
    return m;
}

// A polygon's segments as the device sees them.
struct Painter::Outline {
    double rows = 0;    // device rows its edges cross in the picture, and one more each
    double upright = 0; // of those, the rows of its upright edges
    double columns = 0; // device columns its edges run along in the picture
    double length = 0;  // device pixels of its edges, in the picture or not
    double segments = 0;
    double slanted = 0;                            // segments neither upright nor level
    double minX = 0, minY = 0, maxX = 0, maxY = 0; // SCODL units
    double area = 0;                               // device pixels of its box in the picture
    double spanRows = 1;                           // device rows of its box in the picture
};

Painter::Painter(cairo_t* cr, const View& view, GlyphSource& glyphs, uint64_t recordMemory,
                 bool vector)
    : cr_(cr), view_(view), glyphs_(glyphs), recordMemory_(recordMemory), vector_(vector) {}

Painter::Outline Painter::Measure(const PolygonRecord& p, double pad) const {
    Outline o;
    const size_t n = p.Count();
    if (n == 0) return o;
    const double height = view_.height;
    const Point first = p.At(0);
    o.minX = o.maxX = first.x;
    o.minY = o.maxY = first.y;
    Point prev = first;
    auto segment = [&](const Point& a, const Point& b) {
        const double y0 = view_.Y(a.y);
        const double y1 = view_.Y(b.y);
        const double lo = std::max(0.0, std::min(y0, y1) - pad);
        const double hi = std::min(height, std::max(y0, y1) + pad);
        const double rows = std::max(0.0, hi - lo) + 1;
        o.rows += rows;
        const double x0 = view_.X(a.x);
        const double x1 = view_.X(b.x);
        o.columns += Overlap(std::min(x0, x1) - pad, std::max(x0, x1) + pad, view_.width);
        o.length += std::hypot(x1 - x0, y1 - y0);
        if (a.x == b.x) o.upright += rows;
        if (a.x != b.x && (a.y | 1) != (b.y | 1)) o.slanted += 1;
        o.segments += 1;
    };
    for (size_t i = 1; i < n; ++i) {
        const Point pt = p.At(i);
        o.minX = std::min<double>(o.minX, pt.x);
        o.maxX = std::max<double>(o.maxX, pt.x);
        o.minY = std::min<double>(o.minY, pt.y);
        o.maxY = std::max<double>(o.maxY, pt.y);
        segment(prev, pt);
        prev = pt;
    }
    if (p.filled) segment(prev, first);
    const double padUnits = pad / view_.scale;
    const double w = Overlap(view_.X(o.minX - padUnits), view_.X(o.maxX + padUnits), view_.width);
    const double h = Overlap(view_.Y(o.maxY + padUnits), view_.Y(o.minY - padUnits), height);
    o.area = w * h;
    o.spanRows = std::max(1.0, h);
    return o;
}

inspect::Cost Painter::VectorCost(double edges) const {
    return Spend(kVectorRecordWork + kVectorEdgeWork * edges,
                 kRetainedRecordBytes + kRetainedEdgeBytes * edges);
}

RecordCost Painter::BoxCost(double deviceRows) const {
    RecordCost c;
    c.at[static_cast<int>(Level::Box)] =
        vector_ ? VectorCost(4)
                : Spend(kRecordWork + 4 * kBoxEdgeWork +
                            kBoxRowWork * (2 * std::min<double>(deviceRows, view_.height) + 2),
                        0);
    return c;
}

RecordCost Painter::PolygonCost(const PolygonRecord& p, const RenderState& st) const {
    const double onePixel = 1.0;
    const Outline thin = Measure(p, 0);
    RecordCost c = BoxCost(thin.spanRows);
    if (vector_) {
        // Its edges once, and once more for a stroke on a fill.
        c.at[0] = VectorCost(thin.segments * (p.filled && st.lineWidth > 0 ? 2 : 1));
        c.at[1] = VectorCost(thin.segments);
        return Ordered(c);
    }
    // Reduced: an unantialiased hairline, a batch of segments at a time.
    c.at[1] = Spend(kRecordWork * (1 + std::floor(thin.segments / kHairlineBatch)) +
                        kHairRowWork * thin.rows + kHairColumnWork * thin.columns +
                        kHairSegmentWork * thin.segments,
                    0);
    double work = kRecordWork;
    double memory = 0;
    if (p.filled) {
        const double crowding = 1 + thin.rows / thin.spanRows / kCrowding;
        if (thin.slanted == 0)
            work += kBoxEdgeWork * thin.segments + kBoxAreaWork * thin.area;
        else
            work += (kEdgeRowWork * (thin.rows - thin.upright) + kUprightRowWork * thin.upright) *
                        crowding +
                    kEdgeColumnWork * thin.columns + kAreaWork * thin.area;
        memory = kEdgeBytes * thin.segments;
    }
    const double width = st.lineWidth * view_.scale;
    if (!p.filled || st.lineWidth > 0) {
        // The stroker makes four edges a segment, crossing its rows and
        // its width, and a fan of edges for every round join and end.
        const double w = std::max(width, onePixel);
        const Outline wide = Measure(p, w / 2);
        const double across = std::min<double>(w, view_.height);
        const double rows = 2 * wide.rows + 2 * wide.segments * across;
        const double fan = st.RoundEnds()
                               ? std::max(2.0, std::numbers::pi * std::sqrt(w / 4 / kTolerance) / 2)
                               : 2.0;
        const double edges = wide.segments * (4 + fan);
        const double crowding = 1 + rows / wide.spanRows / kCrowding;
        // The pixels a stroke paints lie along its edges, and no more than its box.
        const double painted = std::min(wide.area, wide.length * w);
        const double rowWork = w <= kThinStroke ? kThinStrokeRowWork : kEdgeRowWork;
        work += rowWork * rows * crowding + kEdgeColumnWork * 2 * wide.columns +
                kStrokeEdgeWork * edges + kAreaWork * painted;
        memory = std::max(memory, kEdgeBytes * edges);
    }
    c.at[0] = Spend(work, 0);
    if (memory > static_cast<double>(recordMemory_)) c.least = Level::Reduced;
    // An outline no wider than a device pixel is a hairline already: less
    // detail would draw it no plainer.
    if (!p.filled && width <= onePixel) c.at[1] = c.at[0];
    return Ordered(c);
}

uint64_t Painter::ImageCap() const {
    return std::max<uint64_t>(4096, std::min<uint64_t>(MaxImagePixels, recordMemory_ / 4));
}

RecordCost Painter::ImageCost(const ImageDataRecord& img, const RenderState& st) const {
    if (!ImageDrawable(img, st)) return {};
    const ImageRectangleRecord& rect = st.imageRectangle;
    const Sampling s = SampleImage(img, rect, view_, ImageCap());
    const double x0 = view_.X(std::min(rect.left, rect.right));
    const double x1 = view_.X(std::max(rect.left, rect.right));
    const double y0 = view_.Y(std::max(rect.top, rect.bottom));
    const double y1 = view_.Y(std::min(rect.top, rect.bottom));
    const double rows = Overlap(y0, y1, view_.height);
    const double area = Overlap(x0, x1, view_.width) * rows;
    const double cells = static_cast<double>(s.cols) * static_cast<double>(s.rows);
    const double cell = std::min(std::fabs(s.cellW), std::fabs(s.cellH)) * view_.scale;
    RecordCost c = BoxCost(rows);
    c.at[1] = c.at[2];
    c.at[0] = Spend(kRecordWork + kPixelWork * cells +
                        (cell >= 1.0 ? kScaledPixelWork : kFilteredPixelWork) * area,
                    0);
    if (vector_) {
        c.at[0] = VectorCost(4);
        c.at[0].work += Units(kPixelWork * cells);
        c.at[0].retained += Units(4 * cells);
    }
    return Ordered(c);
}

const Painter::TextLayout& Painter::Lay(const Record& r, const RenderState& st) {
    if (r.offset == laidOffset_) return layout_;
    laidOffset_ = r.offset;
    const auto& ts = std::get<TextStringRecord>(r.body);
    glyphs_.Layout(Latin1AsUtf8(ts.text, MaxTextBytes), laid_, boxes_);
    layout_.extent = glyphs_.Extent(laid_);
    // From the text's frame to device pixels.
    cairo_matrix_t device;
    const cairo_matrix_t text = TextMatrix(st);
    const cairo_matrix_t view = ViewMatrix(view_);
    cairo_matrix_multiply(&device, &text, &view);
    layout_.emX = kEm * std::hypot(device.xx, device.yx);
    layout_.emY = kEm * std::hypot(device.xy, device.yy);
    layout_.boxX = kEm * (std::fabs(device.xx) + std::fabs(device.xy));
    layout_.boxY = kEm * (std::fabs(device.yx) + std::fabs(device.yy));
    layout_.turned = std::min(std::fabs(device.xx), std::fabs(device.yx)) >
                     1e-6 * std::max(std::fabs(device.xx), std::fabs(device.yx));
    // Only the glyphs whose box reaches into the picture are drawn.
    visible_.clear();
    for (size_t i = 0; i < laid_.size(); ++i) {
        const TextBox& b = boxes_[i];
        double lowX = INFINITY, lowY = INFINITY, highX = -INFINITY, highY = -INFINITY;
        for (double x : {b.x0, b.x1}) {
            for (double y : {b.y0, b.y1}) {
                double dx = x;
                double dy = y;
                cairo_matrix_transform_point(&device, &dx, &dy);
                lowX = std::min(lowX, dx);
                highX = std::max(highX, dx);
                lowY = std::min(lowY, dy);
                highY = std::max(highY, dy);
            }
        }
        if (highX >= 0 && lowX <= view_.width && highY >= 0 && lowY <= view_.height)
            visible_.push_back(laid_[i]);
    }
    return layout_;
}

// A text not laid out: its box from its bytes, at an average advance.
Painter::TextLayout Painter::Estimate(const Record& r, const RenderState& st) const {
    const auto& ts = std::get<TextStringRecord>(r.body);
    TextLayout t;
    const double n = static_cast<double>(std::min<size_t>(ts.text.size(), MaxTextBytes));
    t.extent = TextBox{0, -0.8 * kEm, 0.6 * kEm * n, 0.2 * kEm};
    cairo_matrix_t device;
    const cairo_matrix_t text = TextMatrix(st);
    const cairo_matrix_t view = ViewMatrix(view_);
    cairo_matrix_multiply(&device, &text, &view);
    t.emX = kEm * std::hypot(device.xx, device.yx);
    t.emY = kEm * std::hypot(device.xy, device.yy);
    return t;
}

RecordCost Painter::TextCost(const Record& r, const RenderState& st) {
    const auto& ts = std::get<TextStringRecord>(r.body);
    if (!TextDrawable(st, ts)) return {};
    // Laying out costs the same in both walks; once the texts have taken
    // their share, the rest are drawn as boxes of an estimated extent.
    const size_t index = textIndex_++;
    if (index == laidOut_.size()) {
        const uint64_t work =
            Units(2 * kLayoutGlyphWork *
                  static_cast<double>(std::min<size_t>(ts.text.size(), MaxTextBytes)));
        const bool lay = layoutWork_ + work <= layoutLimit_;
        if (lay) layoutWork_ += work;
        laidOut_.push_back(lay);
    }
    lastLaidOut_ = laidOut_[index];
    if (!lastLaidOut_) {
        const TextLayout t = Estimate(r, st);
        RecordCost c = BoxCost(std::hypot(t.extent.x1 - t.extent.x0, t.extent.y1 - t.extent.y0) *
                               std::max(t.emX, t.emY) / kEm);
        c.at[0] = c.at[1] = c.at[2];
        c.least = Level::Box;
        return c;
    }
    const TextLayout& t = Lay(r, st);
    // The box of the whole text: a rectangle turned with the text.
    const double across = std::hypot(t.extent.x1 - t.extent.x0, t.extent.y1 - t.extent.y0) *
                          std::max(t.emX, t.emY) / kEm;
    RecordCost c = BoxCost(across);
    c.at[1] = c.at[2];
    const double glyphs = static_cast<double>(visible_.size());
    // A glyph costs the box its em square covers on the device, turned or not.
    const double rows = std::min<double>(t.boxY, view_.height);
    const double area = std::min<double>(t.boxX, view_.width) * rows;
    const bool outlines = std::max(t.emX, t.emY) > kLargestCachedGlyph;
    const double each =
        outlines ? kOutlineRowWork * rows + kAreaWork * area + kGlyphWork
                 : (t.turned ? kTurnedGlyphPixelWork : kGlyphPixelWork) * area + kGlyphWork;
    c.at[0] = vector_ ? Spend(kVectorRecordWork + kGlyphWork * glyphs,
                              kRetainedRecordBytes + kRetainedGlyphBytes * glyphs)
                      : Spend(kRecordWork + glyphs * each, 0);
    return Ordered(c);
}

RecordCost Painter::Cost(const Record& r, const RenderState& st) {
    return std::visit(Overloaded{[&](const PolygonRecord& p) { return PolygonCost(p, st); },
                                 [&](const ImageDataRecord& img) { return ImageCost(img, st); },
                                 [&](const TextStringRecord&) { return TextCost(r, st); },
                                 [](const StateRecord auto&) { return RecordCost{}; }},
                      r.body);
}

void Painter::Draw(const Record& r, const RenderState& st, Level level) {
    if (level == Level::Skip) return;
    std::visit(Overloaded{[&](const PolygonRecord& p) {
                              const Rgb colour = st.Colour(p.filled ? p.fill : p.outline);
                              if (level == Level::Full)
                                  Polygon(p, st);
                              else if (level == Level::Reduced)
                                  HairlineOutline(p, colour);
                              else
                                  PolygonBox(p, colour);
                          },
                          [&](const ImageDataRecord& img) {
                              if (!ImageDrawable(img, st)) return;
                              if (level == Level::Full)
                                  Image(img, st);
                              else
                                  ImageRectangle(img, st);
                          },
                          [&](const TextStringRecord& ts) {
                              if (!TextDrawable(st, ts)) return;
                              if (level == Level::Full)
                                  Text(r, st);
                              else
                                  TextBoxOutline(r, st);
                          },
                          [](const StateRecord auto&) {}},
               r.body);
}

void Painter::Polygon(const PolygonRecord& p, const RenderState& st) {
    if (p.Count() == 0) return;
    cairo_new_path(cr_);
    const Point first = p.At(0);
    cairo_move_to(cr_, first.x, first.y);
    const bool closes = p.filled || ReturnsToStart(p);
    // A closed outline ends where it began: its last point gives way to
    // the closing join.
    const size_t end = !p.filled && closes ? p.Count() - 1 : p.Count();
    for (size_t i = 1; i < end; ++i) {
        const Point pt = p.At(i);
        cairo_line_to(cr_, pt.x, pt.y);
    }
    if (closes) cairo_close_path(cr_);
    auto stroke = [&](double width) {
        cairo_set_line_width(cr_, width);
        cairo_set_line_cap(cr_, st.RoundEnds() ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr_, st.RoundEnds() ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
        cairo_stroke(cr_);
    };
    if (p.filled) {
        cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
        SetSource(cr_, st.Colour(p.fill));
        if (st.lineWidth <= 0) {
            cairo_fill(cr_);
            return;
        }
        cairo_fill_preserve(cr_);
        SetSource(cr_, st.Colour(p.outline));
        stroke(st.lineWidth);
        return;
    }
    SetSource(cr_, st.Colour(p.outline));
    stroke(std::max<double>(st.lineWidth, 1.0 / view_.scale));
}

// One device pixel wide, unantialiased, with no joins that reach out.
void Painter::StrokeHairline(Rgb colour) {
    cairo_save(cr_);
    SetSource(cr_, colour);
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr_, 1.0 / view_.scale);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_BEVEL);
    cairo_stroke(cr_);
    cairo_restore(cr_);
}

void Painter::HairlineOutline(const PolygonRecord& p, Rgb colour) {
    const size_t n = p.Count();
    if (n == 0) return;
    cairo_new_path(cr_);
    Point at = p.At(0);
    cairo_move_to(cr_, at.x, at.y);
    for (size_t i = 1; i <= n; ++i) {
        if (i == n && !p.filled) break;
        at = p.At(i % n);
        cairo_line_to(cr_, at.x, at.y);
        if (i % kHairlineBatch == 0) {
            StrokeHairline(colour);
            cairo_move_to(cr_, at.x, at.y);
        }
    }
    StrokeHairline(colour);
}

void Painter::PolygonBox(const PolygonRecord& p, Rgb colour) {
    const Outline o = Measure(p, 0);
    BoxOutline(o.minX, o.minY, o.maxX, o.maxY, colour);
}

// A box's outline one device pixel wide, as four strips on the device grid:
// boxes on the grid are what cairo fills fastest.
void Painter::BoxOutline(double x0, double y0, double x1, double y1, Rgb colour) {
    // Beyond the picture's edge by a pixel is as good as any farther.
    const auto clampX = [&](double x) { return std::clamp(x, -1.0, view_.width + 1.0); };
    const auto clampY = [&](double y) { return std::clamp(y, -1.0, view_.height + 1.0); };
    const double left = std::floor(clampX(view_.X(std::min(x0, x1))));
    const double right = std::floor(clampX(view_.X(std::max(x0, x1))));
    const double top = std::floor(clampY(view_.Y(std::max(y0, y1))));
    const double bottom = std::floor(clampY(view_.Y(std::min(y0, y1))));
    const double w = right - left + 1;
    const double h = bottom - top + 1;
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    SetSource(cr_, colour);
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, left, top, w, 1);
    cairo_rectangle(cr_, left, bottom, w, 1);
    cairo_rectangle(cr_, left, top, 1, h);
    cairo_rectangle(cr_, right, top, 1, h);
    cairo_fill(cr_);
    cairo_restore(cr_);
}

// The image's rows, sampled down to at most the pixels it may take, on an
// image surface in colour table colours; pixels that a short row lacks stay
// transparent.
void Painter::Image(const ImageDataRecord& img, const RenderState& st) {
    const Sampling s = SampleImage(img, st.imageRectangle, view_, ImageCap());
    Surface pixels(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(s.cols),
                                              static_cast<int>(s.rows)));
    if (cairo_surface_status(pixels.get()) != CAIRO_STATUS_SUCCESS) {
        // Too large for this machine after all: its rectangle stands in.
        ImageRectangle(img, st);
        return;
    }
    RasteriseRuns(img, st, s, pixels.get());
    PlaceImage(cr_, view_, img, st.imageRectangle, s, pixels.get());
}

// The image's rectangle in the colour of its first pixel.
void Painter::ImageRectangle(const ImageDataRecord& img, const RenderState& st) {
    const ImageRectangleRecord& rect = st.imageRectangle;
    BoxOutline(rect.left, rect.bottom, rect.right, rect.top, st.Colour(FirstPixelIndex(img)));
}

void Painter::Text(const Record& r, const RenderState& st) {
    const TextLayout& t = Lay(r, st);
    if (visible_.empty()) return;
    const cairo_matrix_t frame = TextMatrix(st);
    cairo_save(cr_);
    cairo_transform(cr_, &frame);
    SetSource(cr_, st.Colour(st.fill));
    const int count = static_cast<int>(visible_.size());
    if (std::max(t.emX, t.emY) > kLargestCachedGlyph) {
        cairo_new_path(cr_);
        glyphs_.AppendOutlines(cr_, visible_.data(), count);
        cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr_);
    } else {
        SelectTextFace(cr_);
        cairo_set_font_size(cr_, kEm);
        cairo_show_glyphs(cr_, visible_.data(), count);
    }
    cairo_restore(cr_);
}

void Painter::TextBoxOutline(const Record& r, const RenderState& st) {
    const TextLayout t = lastLaidOut_ ? Lay(r, st) : Estimate(r, st);
    const cairo_matrix_t frame = TextMatrix(st);
    cairo_new_path(cr_);
    cairo_save(cr_);
    cairo_transform(cr_, &frame);
    cairo_rectangle(cr_, t.extent.x0, t.extent.y0, t.extent.x1 - t.extent.x0,
                    t.extent.y1 - t.extent.y0);
    cairo_restore(cr_);
    StrokeHairline(st.Colour(st.fill));
}

} // namespace scodl::inspect
