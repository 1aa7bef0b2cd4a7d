// The preview: the view, the budget spent over the records, the picture written to a stream.
#include "render.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <vector>

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <fontconfig/fontconfig.h>

#include "budget.h"
#include "glyphs.h"
#include "paint.h"
#include "render_state.h"
#include "text_bytes.h"

namespace scodl::inspect {

namespace {

// What the process holds besides its picture and the record being drawn:
// the tool, the font library and its faces.
constexpr uint64_t kBaseMemory = uint64_t{48} << 20;

// DrawOn's context is destroyed when it returns, before RenderToStream finishes the surface.
struct ContextDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

// The box starts inside out, so the first Add sets all four sides and a box nothing was added to
// is recognised by minX > maxX. A single point is not empty: its minimum and maximum are equal.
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

// Fits the box and a margin into size pixels on the longer side. For size 1000 and a box of 1000 x
// 400 units the margin is 50, the area 1100 x 500, the scale about 0.909 and the picture 1000 x
// 455. With nothing to show it falls back to the whole frame.
View ContentView(const Bounds& b, int size) {
    if (b.Empty()) return FrameView(size);
    const double w0 = b.maxX - b.minX;
    const double h0 = b.maxY - b.minY;
    // The floor of 16 units also keeps w and h above zero for a drawing of one point, so the scale
    // below stays finite.
    const double margin = std::max(0.05 * std::max(w0, h0), 16.0);
    const double w = w0 + 2 * margin;
    const double h = h0 + 2 * margin;
    View v;
    v.scale = size / std::max(w, h);
    // A very flat drawing could round to 0 pixels on one side, which would leave no picture.
    v.width = std::max(1, static_cast<int>(std::lround(w * v.scale)));
    v.height = std::max(1, static_cast<int>(std::lround(h * v.scale)));
    const double cx = (b.minX + b.maxX) / 2;
    const double cy = (b.minY + b.maxY) / 2;
    // The corner is worked out from the rounded pixel size, so the drawing stays centred. Top is
    // cy plus half the height because y grows upwards in the drawing.
    v.left = cx - v.width / v.scale / 2;
    v.top = cy + v.height / v.scale / 2;
    return v;
}

// Walks the records up to the first fault, handing each to visit with the
// state that the records before it left. Sets `stopped` and ends early when
// the options say so.
template <typename Visit>
Problem Walk(Bytes bytes, const RenderOptions& options, const FileBytes* source, bool& stopped,
             Visit&& visit) {
    // Without a callback in the options the walk is never stopped early.
    const auto stop = [&] {
        if (options.stopped == nullptr || !options.stopped()) return false;
        stopped = true;
        return true;
    };
    if (stop()) return Problem{};
    RenderState st;
    // The order matters: visit sees the state before this record, then the record changes it, and
    // only when both have used its bytes is the source told. A stop ends the walk without a fault,
    // so callers must look at `stopped` and not just at the returned Problem.
    return EachRecord(bytes, [&](const Record& r) {
        visit(r, st);
        st.Apply(r);
        if (source != nullptr) source->Passed(r.offset);
        return !stop();
    });
}

// The box of everything the records would draw, in drawing units. Walk's fault is dropped here:
// the box then covers the records before it, and the walk that draws reports the same fault. After
// a stop the box is only partial.
Bounds DrawingBounds(Bytes bytes, const RenderOptions& options, const FileBytes* source,
                     bool& stopped) {
    Bounds b;
    GlyphSource glyphs;
    std::vector<cairo_glyph_t> laid;
    std::vector<TextBox> boxes;
    Walk(bytes, options, source, stopped, [&](const Record& r, const RenderState& st) {
        std::visit(Overloaded{[&](const PolygonRecord& p) {
                                  for (size_t i = 0; i < p.Count(); ++i) {
                                      const Point pt = p.At(i);
                                      b.Add(pt.x, pt.y);
                                  }
                              },
                              [&](const ImageDataRecord& img) {
                                  // An image without a rectangle or without pixels must not widen
                                  // the view.
                                  if (!st.haveImageRectangle || img.rows == 0 || img.width == 0)
                                      return;
                                  // The rectangle's sides may come in either order, since Add
                                  // sorts them into minimum and maximum.
                                  b.Add(st.imageRectangle.left, st.imageRectangle.top);
                                  b.Add(st.imageRectangle.right, st.imageRectangle.bottom);
                              },
                              [&](const TextStringRecord& ts) {
                                  if (!TextDrawable(st, ts)) return;
                                  glyphs.Layout(Latin1AsUtf8(ts.text, MaxTextBytes), laid, boxes);
                                  const TextBox e = glyphs.Extent(laid);
                                  const cairo_matrix_t frame = TextMatrix(st);
                                  // All four corners are needed because the text may be turned. A
                                  // 2 x 1 box turned by 45 degrees has its corner 0, 0 at x = 0
                                  // and 2, 1 at about 0.71, while 2, 0 reaches 1.41 and 0, 1
                                  // reaches -0.71.
                                  for (double x : {e.x0, e.x1}) {
                                      for (double y : {e.y0, e.y1}) {
                                          double ux = x;
                                          double uy = y;
                                          cairo_matrix_transform_point(&frame, &ux, &uy);
                                          b.Add(ux, uy);
                                      }
                                  }
                              },
                              [](const StateRecord auto&) {}},
                   r.body);
    });
    return b;
}

// Zero stands for "not set", so a limit of zero work cannot be asked for; the same holds for the
// memory limit below.
uint64_t WorkLimit(const RenderOptions& o) {
    return o.workLimit != 0 ? o.workLimit : DefaultWorkLimit(o.size);
}

uint64_t MemoryLimit(const RenderOptions& o) {
    return o.memoryLimit != 0 ? o.memoryLimit : DefaultMemoryLimit(o.size);
}

// Rounds up, so one byte over 48 MiB reads as 49 MiB and a need is never shown smaller than it is.
std::string Mebibytes(uint64_t bytes) {
    return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MiB";
}

// Draws on a surface of the view's size, planning the budget over every
// record first; false with error set when it cannot be drawn at all.
bool DrawOn(cairo_surface_t* surface, Bytes bytes, const View& view, const RenderOptions& options,
            Format format, RenderResult& result, std::string& error, const FileBytes* source) {
    const bool vector = format != Format::Png;
    const uint64_t memory = MemoryLimit(options);
    // Four bytes a pixel: 1000 x 500 takes 2,000,000 bytes. SVG and PDF have no pixel buffer to
    // count.
    const uint64_t picture = vector ? 0
                                    : uint64_t{4} * static_cast<uint64_t>(view.width) *
                                          static_cast<uint64_t>(view.height);
    // Has to come before `spare` is worked out, as that unsigned subtraction would wrap to a huge
    // allowance.
    if (memory < picture + kBaseMemory) {
        error = "a picture of " + std::to_string(view.width) + " x " + std::to_string(view.height) +
                " pixels needs " + Mebibytes(picture + kBaseMemory) + ", more than the " +
                Mebibytes(memory) + " it may take";
        return false;
    }
    const uint64_t spare = memory - picture - kBaseMemory;
    Context cr(cairo_create(surface));
    if (options.background.a > 0) {
        cairo_set_source_rgba(cr.get(), options.background.r, options.background.g,
                              options.background.b, options.background.a);
        cairo_paint(cr.get());
    }
    const cairo_matrix_t m = ViewMatrix(view);
    cairo_transform(cr.get(), &m);
    if (options.reduce) cairo_set_tolerance(cr.get(), kDeviceTolerance);
    GlyphSource glyphs;
    const PainterCosts& costs = format == Format::Png   ? kImageCosts
                                : format == Format::Svg ? kSvgCosts
                                                        : kPdfCosts;
    Painter painter(cr.get(), view, glyphs, spare, costs, options.reduce);
    const uint64_t work = WorkLimit(options);
    // What is paid whatever is drawn: the picture's encoding, reading the
    // polygons' points, and laying out the texts, which may take a quarter
    // of the budget.
    const uint64_t encoding = vector ? 0 : EncodingWork(view.width, view.height);
    // With work 100 and encoding 20, layout may take 20 and reading 40. When the encoding alone
    // uses up the budget both limits are 0; the test keeps the unsigned difference from wrapping.
    painter.SetLayoutLimit(work > encoding ? (work - encoding) / 4 : 0);
    // And reading the polygons may take half, after which they are boxes.
    painter.SetReadLimit(work > encoding ? (work - encoding) / 2 : 0);
    // Only the vector formats are held to the spare memory here; the pixels of a PNG were already
    // taken off as `picture`.
    Budget budget(work, vector ? spare : std::numeric_limits<uint64_t>::max());
    painter.BeginWalk();
    uint64_t walking = 0;
    // One entry for each record that Draws accepts, in file order. The second walk finds its entry
    // by counting the same records, so both walks must use the same test.
    std::vector<uint8_t> groups; // of each drawing record's costs
    // The planning walk draws nothing: it prices each drawing record and adds it to the budget, so
    // that the levels can be chosen with the whole file known.
    Walk(bytes, options, source, result.stopped, [&](const Record& r, const RenderState& st) {
        walking += WalkWork(r, costs);
        if (!Draws(r)) return;
        const RecordCost cost = painter.Cost(r, st);
        budget.Add(cost);
        groups.push_back(Budget::GroupOf(cost));
    });
    // A stop is not an error: the callers test result.stopped after a true return as well.
    if (result.stopped) return true;
    // Both walks read every record: the one that plans, the one that draws.
    const uint64_t paid = encoding + painter.LayoutWork() + painter.ReadWork() + 2 * walking;
    budget.Reserve(paid);
    budget.Settle();
    painter.BeginWalk();
    // The fixed costs may exceed the limit by themselves. With a limit of 100 and 130 paid, this
    // starts at 100, and any level that costs work is then refused below.
    result.work = std::min(work, paid);
    size_t drawn = 0;
    // The fault reported to the caller comes from this walk, so result.problem belongs to the
    // records actually drawn.
    result.problem =
        Walk(bytes, options, source, result.stopped, [&](const Record& r, const RenderState& st) {
            // Must stay ahead of the counter below, because groups has no entry for records that
            // draw nothing.
            if (!Draws(r)) return;
            // A polygon of a group left out is not reduced again.
            if (budget.LeavesOut(groups[drawn++]) &&
                std::holds_alternative<PolygonRecord>(r.body)) {
                // Such a polygon is neither priced nor taken from the budget again; the painter is
                // only told that it went by, and it is counted as skipped.
                painter.Pass(r);
                CountSimplified(r, Level::Skip, result.simplified);
                return;
            }
            const RecordCost cost = painter.Cost(r, st);
            Level level = Drawn(cost, budget.Take(cost));
            // Comes after budget.Take, so the budget has been asked for this record too. It is
            // left out of the simplified counts, as nothing visible was lost.
            if (cost[Level::Full].work == 0) return; // draws nothing in this picture
            // The plan never passes the limit; should it, the rest gives way.
            while (level != Level::Skip && result.work + cost[level].work > work)
                level = Less(level);
            result.work += cost[level].work;
            CountSimplified(r, level, result.simplified);
            // Called for Level::Skip too, so the painter hears of every priced record that has
            // some work at full level.
            painter.Draw(r, st, level);
        });
    // A cairo context keeps its first error and ignores later drawing, so one check after the walk
    // covers all of it.
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
        error = cairo_status_to_string(cairo_status(cr.get()));
        return false;
    }
    return true;
}

// The requested size is brought into range here, before either view is made. Fit::Frame needs no
// look at the records; otherwise they are walked once just for the bounds, ahead of DrawOn's two
// walks.
View ChooseView(Bytes bytes, const RenderOptions& options, const FileBytes* source, bool& stopped) {
    const int size = std::clamp(options.size, MinSize, MaxSize);
    if (options.fit == Fit::Frame) return FrameView(size);
    return ContentView(DrawingBounds(bytes, options, source, stopped), size);
}

} // namespace

// The options' stop callback still counts here, but the flag is dropped: after a stop the view
// fits the records read up to then.
View PictureView(Bytes bytes, const RenderOptions& options) {
    bool stopped = false;
    return ChooseView(bytes, options, nullptr, stopped);
}

namespace {

// cairo's writer on a WriteFunc: the first refusal, or a stop, fails every
// later write.
struct Sink {
    WriteFunc write;
    void* ctx;
    bool (*stopped)();
    bool failed = false;

    // Has the signature of a WriteFunc, so the PNG writer can use it directly, with the Sink as
    // its context. The stop is asked for first, so no byte reaches `write` after it. Once failed
    // is set, neither callback is called again.
    static bool Take(void* closure, const unsigned char* data, size_t length) {
        auto* s = static_cast<Sink*>(closure);
        if (!s->failed && s->stopped != nullptr && s->stopped()) s->failed = true;
        if (!s->failed && !s->write(s->ctx, data, length)) s->failed = true;
        return !s->failed;
    }
    // The same for cairo's SVG and PDF surfaces, which expect a status.
    static cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length) {
        return Take(closure, data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
    }
};

// Knows only lower-case letters, because ParseColour lowers its text first; -1 marks anything
// else.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

} // namespace

uint64_t EncodingWork(int width, int height) {
    return PngWork(width, height);
}

// Takes a colour name, "transparent" or "none", #rgb or #rrggbb, in either case of letters. On
// false, out is left as it was.
bool ParseColour(const std::string& text, Colour& out) {
    std::string s;
    // tolower is undefined for negative values, which a plain char above 127 can have, hence the
    // cast.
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
    // The length test also bounds the loop below: at most six digits go into v.
    if (s.empty() || s[0] != '#' || (s.size() != 4 && s.size() != 7)) return false;
    int v[6];
    for (size_t i = 1; i < s.size(); ++i)
        if ((v[i - 1] = HexDigit(s[i])) < 0) return false;
    if (s.size() == 4) {
        // A single digit is doubled, and d * 16 + d is d * 17: f gives 255 and 8 gives 136, so
        // #f80 equals #ff8800.
        out = {v[0] * 17 / 255.0, v[1] * 17 / 255.0, v[2] * 17 / 255.0, 1.0};
    } else {
        out = {(v[0] * 16 + v[1]) / 255.0, (v[2] * 16 + v[3]) / 255.0, (v[4] * 16 + v[5]) / 255.0,
               1.0};
    }
    return true;
}

// The text after the last dot decides, in either case of letters. A dot before the last slash
// belongs to a directory: "a.b/file" has no format. On false, out is left as it was.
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

// The added dot turns a bare "svg" into a path with that extension, so names and paths share one
// list.
bool FormatFromName(const std::string& name, Format& out) {
    return FormatFromPath("." + name, out);
}

// Returns null both on failure and on a stop; error is set only for a failure, so check
// result.stopped to tell them apart. A half-drawn picture is not handed out.
Surface RenderToImage(Bytes bytes, const RenderOptions& options, RenderResult& result,
                      std::string& error, const FileBytes* source) {
    result = RenderResult{};
    const View view = ChooseView(bytes, options, source, result.stopped);
    if (result.stopped) return nullptr;
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, view.width, view.height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        error = cairo_status_to_string(cairo_surface_status(surface.get()));
        return nullptr;
    }
    if (!DrawOn(surface.get(), bytes, view, options, Format::Png, result, error, source) ||
        result.stopped)
        return nullptr;
    // cairo asks for a flush before the pixels are read directly, as RenderToStream does.
    cairo_surface_flush(surface.get());
    return surface;
}

bool RenderToStream(Bytes bytes, const RenderOptions& options, Format format, WriteFunc write,
                    void* ctx, RenderResult& result, std::string& error, const FileBytes* source) {
    // Declared before the surface so that it outlives it: the surface keeps a pointer to the sink
    // and may still write while it is being destroyed.
    Sink sink{write, ctx, options.stopped};
    if (format == Format::Png) {
        Surface image = RenderToImage(bytes, options, result, error, source);
        if (!image) return false;
        // Over an opaque background every pixel is opaque.
        const bool written = WritePng(cairo_image_surface_get_data(image.get()),
                                      cairo_image_surface_get_width(image.get()),
                                      cairo_image_surface_get_height(image.get()),
                                      cairo_image_surface_get_stride(image.get()),
                                      options.background.a >= 1, &Sink::Take, &sink);
        // A stop during encoding shows only as a failed sink, so the callback is asked again to
        // tell it from a refused write.
        result.stopped = options.stopped != nullptr && options.stopped();
        if (written && !sink.failed) return true;
        // The writer failed although no bytes were refused, which leaves zlib's start as the
        // cause. After a refusal error stays unset, since the owner of `write` knows the reason.
        if (!sink.failed) error = "the PNG encoder could not be started";
        return false;
    }
    result = RenderResult{};
    const View view = ChooseView(bytes, options, source, result.stopped);
    if (result.stopped) return false;
    Surface surface(
        format == Format::Svg
            ? cairo_svg_surface_create_for_stream(&Sink::Write, &sink, view.width, view.height)
            : cairo_pdf_surface_create_for_stream(&Sink::Write, &sink, view.width, view.height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        error = cairo_status_to_string(cairo_surface_status(surface.get()));
        return false;
    }
    const bool drawn = DrawOn(surface.get(), bytes, view, options, format, result, error, source);
    if (!drawn || result.stopped) {
        // Destroying the surface would otherwise finish it and write out the partial picture.
        sink.failed = true; // what is left of the picture goes nowhere
        return false;
    }
    // The rest of the document is written here, so the sink and the surface's status can be judged
    // only afterwards.
    cairo_surface_finish(surface.get());
    result.stopped = options.stopped != nullptr && options.stopped();
    // Tested before the status, because a refused write also puts the surface into an error state
    // and would be reported as a cairo failure.
    if (sink.failed) return false;
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        error = cairo_status_to_string(cairo_surface_status(surface.get()));
        return false;
    }
    return true;
}

// cairo lets go of its cached fonts first, as these may still refer to fontconfig data that FcFini
// frees. No surface, context or font may be in use when this is called.
void ReleaseFontCaches() {
    cairo_debug_reset_static_data();
    FcFini();
}

} // namespace scodl::inspect
