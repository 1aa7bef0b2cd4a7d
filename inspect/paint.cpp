// The painter of the preview: each record drawn at the level of detail its budget allows.
#include "paint.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "render.h"
#include "text_bytes.h"

namespace scodl::inspect {

namespace {

// A run of a stroke ends a sixteenth of a device pixel into the next
// segment, so that the join between them is drawn whole.
constexpr double kRunOverlap = 1.0 / 16;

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
    // Padded, the filter keeps the image's edge sharp on a raster; a PDF
    // surface would pad each image out to a picture-sized copy of its own,
    // and a vector viewer draws the edge sharp by itself.
    if (cairo_surface_get_type(cairo_get_target(cr)) == CAIRO_SURFACE_TYPE_IMAGE)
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

Painter::Painter(cairo_t* cr, const View& view, GlyphSource& glyphs, uint64_t recordMemory,
                 const PainterCosts& costs, bool reduce)
    : cr_(cr), view_(view), glyphs_(glyphs), recordMemory_(recordMemory), costs_(costs),
      reduce_(reduce) {
    if (!reduce_) {
        // Handed over as recorded: one path a record, however crowded.
        costs_.strokeBatch = 0;
        costs_.strokeBatchRows = 0;
        costs_.maskEdges = 0;
    }
}

const Shape& Painter::ShapeOf(const Record& r, const PolygonRecord& p, const RenderState& st) {
    return polygons_.ShapeOf(r, p, st, view_, costs_, reduce_);
}

uint64_t Painter::ImageCap() const {
    return std::max<uint64_t>(4096, std::min<uint64_t>(MaxImagePixels, recordMemory_ / 4));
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
    // Only the glyphs whose box reaches into the picture are drawn, in
    // runs of a bounded device box: the library composites a run through a
    // mask of its box, which a long text across the picture would make as
    // large as the picture.
    visible_.clear();
    runs_.clear();
    double runLowX = 0, runLowY = 0, runHighX = 0, runHighY = 0;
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
        if (highX < 0 || lowX > view_.width || highY < 0 || lowY > view_.height) continue;
        // Within the picture, as the library clips it.
        lowX = std::max(lowX, 0.0);
        lowY = std::max(lowY, 0.0);
        highX = std::min<double>(highX, view_.width);
        highY = std::min<double>(highY, view_.height);
        const bool joins =
            !runs_.empty() && (std::max(runHighX, highX) - std::min(runLowX, lowX)) *
                                      (std::max(runHighY, highY) - std::min(runLowY, lowY)) <=
                                  kGlyphRunPixels;
        if (joins) {
            runLowX = std::min(runLowX, lowX);
            runLowY = std::min(runLowY, lowY);
            runHighX = std::max(runHighX, highX);
            runHighY = std::max(runHighY, highY);
        } else {
            runs_.push_back(visible_.size());
            runLowX = lowX;
            runLowY = lowY;
            runHighX = highX;
            runHighY = highY;
        }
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
            Units(2 * costs_.layoutGlyph *
                  static_cast<double>(std::min<size_t>(ts.text.size(), MaxTextBytes)));
        const bool lay = layoutWork_ + work <= layoutLimit_;
        if (lay) layoutWork_ += work;
        laidOut_.push_back(lay);
    }
    lastLaidOut_ = laidOut_[index];
    TextLayout estimate;
    const TextLayout& t = lastLaidOut_ ? Lay(r, st) : (estimate = Estimate(r, st));
    // The box of the whole text: a rectangle turned with the text.
    const std::array<DevicePoint, 4> box =
        DeviceBox(TextFrame(st), view_, t.extent.x0, t.extent.y0, t.extent.x1, t.extent.y1);
    if (!lastLaidOut_) return TextBoxCost(box, view_, costs_);
    TextMeasure m;
    m.glyphs = static_cast<double>(visible_.size());
    m.runs = static_cast<double>(runs_.size());
    m.emX = t.emX;
    m.emY = t.emY;
    m.boxX = t.boxX;
    m.boxY = t.boxY;
    m.turned = t.turned;
    m.box = box;
    return inspect::TextCost(m, view_, costs_);
}

RecordCost Painter::Cost(const Record& r, const RenderState& st) {
    return std::visit(Overloaded{[&](const PolygonRecord& p) {
                                     return PolygonCost(ShapeOf(r, p, st), p, st, view_, costs_,
                                                        recordMemory_);
                                 },
                                 [&](const ImageDataRecord& img) {
                                     return ImageCost(img, st, view_, costs_, ImageCap());
                                 },
                                 [&](const TextStringRecord&) { return TextCost(r, st); },
                                 [](const StateRecord auto&) { return RecordCost{}; }},
                      r.body);
}

void Painter::Draw(const Record& r, const RenderState& st, Level level) {
    if (level == Level::Skip) return;
    std::visit(Overloaded{[&](const PolygonRecord& p) {
                              const Shape& s = ShapeOf(r, p, st);
                              const Rgb colour = st.Colour(p.filled ? p.fill : p.outline);
                              if (level == Level::Full)
                                  Polygon(s, p, st);
                              else if (level == Level::Reduced)
                                  Hairline(s, colour);
                              else
                                  PolygonBox(s, colour);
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

void Painter::Polygon(const Shape& s, const PolygonRecord& p, const RenderState& st) {
    const Rgb outline = st.Colour(p.outline);
    if (s.dot) {
        if (s.fillDotShown) FillRectangle(s.fillDot, st.Colour(p.fill));
        if (s.strokeDotShown) FillRectangle(s.strokeDot, outline);
        return;
    }
    if (s.coversPicture) {
        FillRectangle(PictureRectangle(view_), outline);
        return;
    }
    if (s.path.empty()) return;
    const Stroke stroke = StrokeOf(p, st, view_);
    if (p.filled) {
        const Rgb fill = st.Colour(p.fill);
        if (inspect::MaskedFill(s, Measure(s, view_, 0), costs_)) {
            MaskedFill(s, fill);
        } else {
            cairo_new_path(cr_);
            cairo_move_to(cr_, s.path[0].x, s.path[0].y);
            for (size_t i = 1; i < s.path.size(); ++i)
                cairo_line_to(cr_, s.path[i].x, s.path[i].y);
            cairo_close_path(cr_);
            cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
            SetSource(cr_, fill);
            cairo_fill(cr_);
        }
    }
    if (stroke.width > 0) StrokeInRuns(s, stroke.width, stroke.round, false, outline);
}

// The fill's coverage, computed apart, through a mask on the device grid.
void Painter::MaskedFill(const Shape& s, Rgb colour) {
    CoverageMask m = EvenOddCoverage(s.device, view_.width, view_.height);
    if (m.width == 0) return;
    Surface mask(cairo_image_surface_create_for_data(m.alpha.data(), CAIRO_FORMAT_A8, m.width,
                                                     m.height, m.stride));
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    SetSource(cr_, colour);
    cairo_mask_surface(cr_, mask.get(), m.left, m.top);
    cairo_restore(cr_);
}

// The path stroked in the runs of StrokeRuns: each run but the last goes on
// a little into the next segment, so that the join there is whole. A path
// in one run is stroked as one, closed where it closes.
void Painter::StrokeInRuns(const Shape& s, double width, bool round, bool hairline, Rgb colour) {
    const size_t n = s.path.size();
    if (n == 0) return;
    const std::vector<size_t> runs = StrokeRuns(s.device, s.closes, costs_);
    const size_t segments = n < 2 ? 0 : s.closes ? n : n - 1;
    cairo_save(cr_);
    SetSource(cr_, colour);
    if (hairline) {
        cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
        cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr_, CAIRO_LINE_JOIN_BEVEL);
    } else {
        cairo_set_line_cap(cr_, round ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr_, round ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
    }
    cairo_set_line_width(cr_, width);
    const auto at = [&](size_t i) { return s.path[i % n]; };
    if (runs.size() <= 1) {
        cairo_new_path(cr_);
        cairo_move_to(cr_, s.path[0].x, s.path[0].y);
        for (size_t i = 1; i < n; ++i)
            cairo_line_to(cr_, s.path[i].x, s.path[i].y);
        if (s.closes) cairo_close_path(cr_);
        cairo_stroke(cr_);
        cairo_restore(cr_);
        return;
    }
    for (size_t r = 0; r < runs.size(); ++r) {
        const size_t first = runs[r];
        const size_t end = r + 1 < runs.size() ? runs[r + 1] : segments;
        cairo_new_path(cr_);
        cairo_move_to(cr_, at(first).x, at(first).y);
        for (size_t i = first + 1; i <= end; ++i)
            cairo_line_to(cr_, at(i).x, at(i).y);
        // On into the next segment (from the last back to the first on a
        // closing path).
        if (end < segments || s.closes) {
            const Vertex a = at(end);
            const Vertex b = at(end + 1);
            const double len = std::hypot(b.x - a.x, b.y - a.y) * view_.scale;
            if (len > 0) {
                const double f = std::min(0.5, kRunOverlap / len);
                cairo_line_to(cr_, a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f);
            }
        }
        cairo_stroke(cr_);
    }
    cairo_restore(cr_);
}

// The current path one device pixel wide, unantialiased, with no joins
// that reach out.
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

void Painter::FillRectangle(const std::array<Vertex, 4>& corners, Rgb colour) {
    cairo_new_path(cr_);
    cairo_move_to(cr_, corners[0].x, corners[0].y);
    for (size_t i = 1; i < corners.size(); ++i)
        cairo_line_to(cr_, corners[i].x, corners[i].y);
    cairo_close_path(cr_);
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
    SetSource(cr_, colour);
    cairo_fill(cr_);
}

// One device pixel wide, unantialiased, with no joins that reach out; a
// polygon within a pixel is that pixel.
void Painter::Hairline(const Shape& s, Rgb colour) {
    if (s.dot) {
        PolygonBox(s, colour);
        return;
    }
    StrokeInRuns(s, 1.0 / view_.scale, false, true, colour);
}

void Painter::PolygonBox(const Shape& s, Rgb colour) {
    BoxOutline(s.minX, s.minY, s.maxX, s.maxY, colour);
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
    const bool outlines = std::max(t.emX, t.emY) > costs_.largestCachedGlyph;
    if (!outlines) {
        SelectTextFace(cr_);
        cairo_set_font_size(cr_, kEm);
    }
    for (size_t k = 0; k < runs_.size(); ++k) {
        const size_t first = runs_[k];
        const size_t end = k + 1 < runs_.size() ? runs_[k + 1] : visible_.size();
        const int count = static_cast<int>(end - first);
        if (outlines) {
            cairo_new_path(cr_);
            glyphs_.AppendOutlines(cr_, visible_.data() + first, count);
            cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
            cairo_fill(cr_);
        } else {
            cairo_show_glyphs(cr_, visible_.data() + first, count);
        }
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
