#include "render.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

#include <cairo-pdf.h>
#include <cairo-svg.h>

#include "file_bytes.h"
#include "render_state.h"
#include "text_bytes.h"

namespace scodl::inspect {

namespace {

constexpr double kFrameLow = -32767.0;
constexpr double kFrameSpan = 65534.0;
constexpr int kMaxImageSide = 32767; // the largest cairo image surface side

struct ContextDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

// Which part of the SCODL plane the output shows.
struct View {
    int width = 0;
    int height = 0;
    double scale = 1.0; // device pixels per SCODL unit
    double left = 0.0;  // SCODL x at the device's left edge
    double top = 0.0;   // SCODL y at the device's top edge
};

struct Bounds {
    double minX = std::numeric_limits<double>::infinity();
    double minY = std::numeric_limits<double>::infinity();
    double maxX = -std::numeric_limits<double>::infinity();
    double maxY = -std::numeric_limits<double>::infinity();

    bool Empty() const { return minX > maxX; }
    void Add(double x, double y) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
};

View FrameView(int size) {
    View v;
    v.width = v.height = size;
    v.scale = size / kFrameSpan;
    v.left = kFrameLow;
    v.top = -kFrameLow;
    return v;
}

View ContentView(const Bounds& b, int size) {
    if (b.Empty()) return FrameView(size);
    const double w0 = b.maxX - b.minX;
    const double h0 = b.maxY - b.minY;
    const double margin = std::max(0.05 * std::max(w0, h0), 16.0);
    const double w = w0 + 2 * margin;
    const double h = h0 + 2 * margin;
    View v;
    v.scale = size / std::max(w, h);
    v.width = std::max(1, static_cast<int>(std::lround(w * v.scale)));
    v.height = std::max(1, static_cast<int>(std::lround(h * v.scale)));
    const double cx = (b.minX + b.maxX) / 2;
    const double cy = (b.minY + b.maxY) / 2;
    v.left = cx - v.width / v.scale / 2;
    v.top = cy + v.height / v.scale / 2;
    return v;
}

bool TextDrawable(const RenderState& st, const TextStringRecord& ts) {
    return !ts.text.empty() && st.characterSize.width != 0 && st.characterSize.height != 0;
}

// The text's own frame: the origin at its position, x along its angle, y
// down through the glyphs; the font's em square is the character width by
// the character height.
void EnterTextFrame(cairo_t* cr, const RenderState& st) {
    cairo_translate(cr, st.textPosition.x, st.textPosition.y);
    cairo_rotate(cr, st.TextRadians());
    cairo_scale(cr, 1.0, -1.0);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, st.characterSize.width, st.characterSize.height);
    cairo_set_font_matrix(cr, &m);
}

// Walks the records up to the first fault, handing each to visit with the
// state that the records before it left.
template <typename Visit> Problem Walk(Bytes bytes, Visit&& visit) {
    Reader reader(bytes);
    RenderState st;
    Record r;
    for (;;) {
        switch (reader.Next(r)) {
        case Reader::Step::Record:
            if (!visit(r, st)) return Problem{};
            st.Apply(r);
            break;
        case Reader::Step::Done:
            return Problem{};
        case Reader::Step::Fault:
            return reader.problem();
        }
    }
}

Bounds DrawingBounds(Bytes bytes) {
    Bounds b;
    Surface scratch(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
    Context cr(cairo_create(scratch.get()));
    Walk(bytes, [&](const Record& r, const RenderState& st) {
        if (const auto* p = std::get_if<PolygonRecord>(&r.body)) {
            for (size_t i = 0; i < p->Count(); ++i) {
                const Point pt = p->At(i);
                b.Add(pt.x, pt.y);
            }
        } else if (const auto* img = std::get_if<ImageDataRecord>(&r.body)) {
            if (st.haveImageRectangle && img->rows != 0 && img->width != 0) {
                b.Add(st.imageRectangle.left, st.imageRectangle.top);
                b.Add(st.imageRectangle.right, st.imageRectangle.bottom);
            }
        } else if (const auto* ts = std::get_if<TextStringRecord>(&r.body)) {
            if (TextDrawable(st, *ts)) {
                cairo_save(cr.get());
                EnterTextFrame(cr.get(), st);
                const std::string utf8 = Latin1AsUtf8(ts->text, MaxTextBytes);
                cairo_text_extents_t e;
                cairo_text_extents(cr.get(), utf8.c_str(), &e);
                const double xs[2] = {std::min(0.0, e.x_bearing),
                                      std::max(e.x_advance, e.x_bearing + e.width)};
                const double ys[2] = {e.y_bearing, e.y_bearing + e.height};
                for (double x : xs) {
                    for (double y : ys) {
                        double ux = x;
                        double uy = y;
                        cairo_user_to_device(cr.get(), &ux, &uy);
                        b.Add(ux, uy);
                    }
                }
                cairo_restore(cr.get());
            }
        }
        return true;
    });
    return b;
}

void SetSource(cairo_t* cr, Rgb c) {
    cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
}

uint64_t CeilDiv(uint64_t a, uint64_t b) {
    return a / b + (a % b != 0 ? 1 : 0);
}

class Painter {
  public:
    Painter(cairo_t* cr, const View& view) : cr_(cr), view_(view) {}

    bool Draw(const Record& r, const RenderState& st) {
        if (const auto* p = std::get_if<PolygonRecord>(&r.body)) {
            Polygon(*p, st);
        } else if (const auto* img = std::get_if<ImageDataRecord>(&r.body)) {
            return Image(*img, st, r.offset);
        } else if (const auto* ts = std::get_if<TextStringRecord>(&r.body)) {
            Text(*ts, st);
        }
        return true;
    }

    const std::string& error() const { return error_; }

  private:
    void Stroke(const RenderState& st, double width) {
        cairo_set_line_width(cr_, width);
        cairo_set_line_cap(cr_, st.RoundEnds() ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr_, st.RoundEnds() ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
        cairo_stroke(cr_);
    }

    void Polygon(const PolygonRecord& p, const RenderState& st) {
        if (p.Count() == 0) return;
        cairo_new_path(cr_);
        const Point first = p.At(0);
        cairo_move_to(cr_, first.x, first.y);
        for (size_t i = 1; i < p.Count(); ++i) {
            const Point pt = p.At(i);
            cairo_line_to(cr_, pt.x, pt.y);
        }
        const double onePixel = 1.0 / view_.scale;
        if (p.filled) {
            cairo_close_path(cr_);
            cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
            SetSource(cr_, st.Colour(p.fill));
            if (st.lineWidth <= 0) {
                cairo_fill(cr_);
                return;
            }
            cairo_fill_preserve(cr_);
            SetSource(cr_, st.Colour(p.outline));
            Stroke(st, st.lineWidth);
            return;
        }
        SetSource(cr_, st.Colour(p.outline));
        Stroke(st, std::max<double>(st.lineWidth, onePixel));
    }

    // The image's rows, sampled down to at most the pixels it may take, on
    // an image surface in colour table colours; pixels that a short row
    // lacks stay transparent.
    bool Image(const ImageDataRecord& img, const RenderState& st, size_t offset) {
        if (!st.haveImageRectangle || img.rows == 0 || img.width == 0) return true;
        const ImageRectangleRecord& rect = st.imageRectangle;
        if (rect.left == rect.right || rect.top == rect.bottom) return true;

        const uint64_t budget = MaxFileImagePixels > spent_ ? MaxFileImagePixels - spent_ : 0;
        const uint64_t cap = std::max<uint64_t>(4096, std::min(MaxImagePixels, budget));
        const uint64_t w = img.width;
        const uint64_t h = img.rows;
        uint64_t sx = std::max<uint64_t>(1, CeilDiv(w, kMaxImageSide));
        uint64_t sy = std::max<uint64_t>(1, CeilDiv(h, kMaxImageSide));
        // No more samples than twice the device pixels the rectangle covers:
        // cairo's filters take time and memory in proportion to the factor
        // by which an image is made smaller.
        const uint64_t spanX = static_cast<uint64_t>(
            std::ceil(2.0 * std::fabs(static_cast<double>(rect.right) - rect.left) * view_.scale));
        const uint64_t spanY = static_cast<uint64_t>(
            std::ceil(2.0 * std::fabs(static_cast<double>(rect.top) - rect.bottom) * view_.scale));
        sx = std::max(sx, CeilDiv(w, std::max<uint64_t>(1, spanX)));
        sy = std::max(sy, CeilDiv(h, std::max<uint64_t>(1, spanY)));
        const uint64_t cells = CeilDiv(w, sx) * CeilDiv(h, sy);
        if (cells > cap) {
            const double f = std::sqrt(static_cast<double>(cells) / static_cast<double>(cap));
            sx = std::max(sx, static_cast<uint64_t>(static_cast<double>(sx) * f));
            sy = std::max(sy, static_cast<uint64_t>(static_cast<double>(sy) * f));
        }
        while (CeilDiv(w, sx) * CeilDiv(h, sy) > cap) {
            sx += 1 + sx / 64;
            sy += 1 + sy / 64;
        }
        const int cols = static_cast<int>(CeilDiv(w, sx));
        const int rows = static_cast<int>(CeilDiv(h, sy));
        spent_ += static_cast<uint64_t>(cols) * static_cast<uint64_t>(rows);

        Surface pixels(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cols, rows));
        if (cairo_surface_status(pixels.get()) != CAIRO_STATUS_SUCCESS) {
            error_ = "image data record at offset " + std::to_string(offset) + ": " +
                     cairo_status_to_string(cairo_surface_status(pixels.get()));
            return false;
        }
        cairo_surface_flush(pixels.get());
        unsigned char* data = cairo_image_surface_get_data(pixels.get());
        const int stride = cairo_image_surface_get_stride(pixels.get());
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
            if (row % sy == 0) {
                auto* line = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(row / sy) *
                                                                    static_cast<size_t>(stride));
                for (uint64_t c = CeilDiv(col, sx) * sx; c < end; c += sx)
                    line[c / sx] = argb[index];
            }
            col = end;
        }
        cairo_surface_mark_dirty(pixels.get());

        // Sample (0, 0) at the rectangle's left and top corner, the image's
        // full width and height on its right and bottom.
        const double cellW = (static_cast<double>(rect.right) - rect.left) * sx / w;
        const double cellH = (static_cast<double>(rect.bottom) - rect.top) * sy / h;
        cairo_save(cr_);
        cairo_translate(cr_, rect.left, rect.top);
        cairo_scale(cr_, cellW, cellH);
        cairo_set_source_surface(cr_, pixels.get(), 0, 0);
        cairo_pattern_t* pattern = cairo_get_source(cr_);
        // Sharp pixels when enlarged; a speck smaller than a device pixel
        // is not worth a filter kernel for the factor it shrinks by.
        const double cell = std::min(std::fabs(cellW), std::fabs(cellH)) * view_.scale;
        cairo_pattern_set_filter(pattern, cell >= 1.0    ? CAIRO_FILTER_NEAREST
                                          : cell >= 0.25 ? CAIRO_FILTER_GOOD
                                                         : CAIRO_FILTER_FAST);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        cairo_rectangle(cr_, 0, 0, static_cast<double>(w) / sx, static_cast<double>(h) / sy);
        cairo_fill(cr_);
        cairo_restore(cr_);
        return true;
    }

    void Text(const TextStringRecord& ts, const RenderState& st) {
        if (!TextDrawable(st, ts)) return;
        const std::string utf8 = Latin1AsUtf8(ts.text, MaxTextBytes);
        cairo_save(cr_);
        EnterTextFrame(cr_, st);
        SetSource(cr_, st.Colour(st.fill));
        cairo_move_to(cr_, 0, 0);
        cairo_show_text(cr_, utf8.c_str());
        cairo_restore(cr_);
    }

    cairo_t* cr_;
    View view_;
    uint64_t spent_ = 0;
    std::string error_;
};

// Draws on a surface of the view's size; false with error set on failure.
bool DrawOn(cairo_surface_t* surface, Bytes bytes, const View& view, const Colour& background,
            Problem& problem, std::string& error) {
    Context cr(cairo_create(surface));
    if (background.a > 0) {
        cairo_set_source_rgba(cr.get(), background.r, background.g, background.b, background.a);
        cairo_paint(cr.get());
    }
    cairo_matrix_t m;
    cairo_matrix_init(&m, view.scale, 0, 0, -view.scale, -view.left * view.scale,
                      view.top * view.scale);
    cairo_transform(cr.get(), &m);
    Painter painter(cr.get(), view);
    problem =
        Walk(bytes, [&](const Record& r, const RenderState& st) { return painter.Draw(r, st); });
    if (!painter.error().empty()) {
        error = painter.error();
        return false;
    }
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
        error = cairo_status_to_string(cairo_status(cr.get()));
        return false;
    }
    return true;
}

View ChooseView(Bytes bytes, const RenderOptions& options) {
    const int size = std::clamp(options.size, MinSize, MaxSize);
    return options.fit == Fit::Content ? ContentView(DrawingBounds(bytes), size) : FrameView(size);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

} // namespace

bool ParseColour(const std::string& text, Colour& out) {
    std::string s;
    for (char c : text)
        s.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    struct Named {
        const char* name;
        uint8_t r, g, b;
    };
    static const Named kNames[] = {
        {"black", 0, 0, 0},       {"white", 255, 255, 255}, {"grey", 128, 128, 128},
        {"gray", 128, 128, 128},  {"red", 255, 0, 0},       {"green", 0, 128, 0},
        {"blue", 0, 0, 255},      {"yellow", 255, 255, 0},  {"cyan", 0, 255, 255},
        {"magenta", 255, 0, 255},
    };
    for (const Named& n : kNames) {
        if (s == n.name) {
            out = {n.r / 255.0, n.g / 255.0, n.b / 255.0, 1.0};
            return true;
        }
    }
    if (s == "transparent" || s == "none") {
        out = {0, 0, 0, 0};
        return true;
    }
    if (s.empty() || s[0] != '#' || (s.size() != 4 && s.size() != 7)) return false;
    int v[6];
    for (size_t i = 1; i < s.size(); ++i)
        if ((v[i - 1] = HexDigit(s[i])) < 0) return false;
    if (s.size() == 4) {
        out = {v[0] * 17 / 255.0, v[1] * 17 / 255.0, v[2] * 17 / 255.0, 1.0};
    } else {
        out = {(v[0] * 16 + v[1]) / 255.0, (v[2] * 16 + v[3]) / 255.0, (v[4] * 16 + v[5]) / 255.0,
               1.0};
    }
    return true;
}

bool FormatFromPath(const std::string& path, Format& out) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    std::string ext;
    for (char c : path.substr(dot + 1))
        ext.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    if (ext == "png")
        out = Format::Png;
    else if (ext == "svg")
        out = Format::Svg;
    else if (ext == "pdf")
        out = Format::Pdf;
    else
        return false;
    return true;
}

Surface RenderToImage(Bytes bytes, const RenderOptions& options, Problem& problem,
                      std::string& error) {
    const View view = ChooseView(bytes, options);
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, view.width, view.height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        error = cairo_status_to_string(cairo_surface_status(surface.get()));
        return nullptr;
    }
    if (!DrawOn(surface.get(), bytes, view, options.background, problem, error)) return nullptr;
    cairo_surface_flush(surface.get());
    return surface;
}

bool RenderToFile(Bytes bytes, const RenderOptions& options, const std::string& path, Format format,
                  Problem& problem, std::string& error) {
    if (format == Format::Png) {
        Surface image = RenderToImage(bytes, options, problem, error);
        if (!image) return false;
        const cairo_status_t s = cairo_surface_write_to_png(image.get(), path.c_str());
        if (s != CAIRO_STATUS_SUCCESS) {
            error = cairo_status_to_string(s);
            return false;
        }
        return true;
    }
    const View view = ChooseView(bytes, options);
    Surface surface(format == Format::Svg
                        ? cairo_svg_surface_create(path.c_str(), view.width, view.height)
                        : cairo_pdf_surface_create(path.c_str(), view.width, view.height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        error = cairo_status_to_string(cairo_surface_status(surface.get()));
        return false;
    }
    if (!DrawOn(surface.get(), bytes, view, options.background, problem, error)) return false;
    cairo_surface_finish(surface.get());
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        error = cairo_status_to_string(cairo_surface_status(surface.get()));
        return false;
    }
    return true;
}

int RunRender(const std::string& input, const std::string& output, const RenderOptions& options,
              std::ostream& err) {
    Format format;
    if (!FormatFromPath(output, format)) {
        err << "scodl: cannot write '" << output
            << "': unknown format; the name must end in .png, .svg or .pdf\n";
        return 2;
    }
    if (options.size < MinSize || options.size > MaxSize) {
        err << "scodl: --size " << options.size << ": must be from " << MinSize << " to " << MaxSize
            << '\n';
        return 2;
    }
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!LoadFile(input, bytes, reason)) {
        err << "scodl: cannot open '" << input << "': " << reason << '\n';
        return 2;
    }
    Problem problem;
    std::string error;
    const bool written = RenderToFile(bytes, options, output, format, problem, error);
    if (problem.fault != Fault::None) err << FaultLine(input, problem) << '\n';
    if (!written) {
        err << "scodl: cannot write '" << output << "': " << error << '\n';
        return 1;
    }
    return problem.fault == Fault::None ? 0 : 1;
}

} // namespace scodl::inspect
