// The preview of a SCODL file drawn with cairo: the square frame of SCODL
// coordinates (or the drawing's bounds), y pointing up, on a background,
// within a budget of work and memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <cairo.h>

#include "file_bytes.h"
#include "paint.h"
#include "png_writer.h"
#include "reader.h"

namespace scodl::inspect {

enum class Fit { Frame, Content };
enum class Format { Png, Svg, Pdf };

struct Colour {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    double a = 1.0;
};

constexpr int MinSize = 16;
constexpr int MaxSize = 8192;

// The work of encoding a PNG of that many pixels, which a raster preview
// takes from its budget first.
uint64_t EncodingWork(int width, int height);

struct RenderOptions {
    int size = 1024; // the larger side of the output, in pixels
    Fit fit = Fit::Frame;
    Colour background;        // black, as unexposed film
    uint64_t workLimit = 0;   // 0: DefaultWorkLimit(size)
    uint64_t memoryLimit = 0; // bytes; 0: DefaultMemoryLimit(size)
    // Asked between records: true ends the render, and nothing is written.
    bool (*stopped)() = nullptr;
    // Polygons reduced to what the device shows (shape.h); false hands
    // each record's points to cairo as they are, for comparison.
    bool reduce = true;
};

// The view a picture of the bytes is drawn in: the whole frame, or the
// drawing with its margin; an empty drawing shows the frame.
View PictureView(Bytes bytes, const RenderOptions& options);

struct RenderResult {
    Problem problem; // the first fault: the records before it are drawn
    Simplified simplified;
    bool stopped = false; // RenderOptions::stopped ended the render
    // The work units the picture was planned to take, the encoding and the
    // laying out of texts included: never more than the work limit.
    uint64_t work = 0;
};

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// "#rrggbb", "#rgb" or a name (black, white, grey, red, ..., transparent).
bool ParseColour(const std::string& text, Colour& out);
// The output format chosen by the path's extension (.png, .svg, .pdf).
bool FormatFromPath(const std::string& path, Format& out);
// The output format by its name: "png", "svg" or "pdf".
bool FormatFromName(const std::string& name, Format& out);

// Draws the records of bytes before the first fault on an image surface.
// Null with error set if it cannot be drawn at all; null with error empty
// when stopped. `source`, when the bytes are a mapped file's, gets back the
// pages each pass has read.
Surface RenderToImage(Bytes bytes, const RenderOptions& options, RenderResult& result,
                      std::string& error, const FileBytes* source = nullptr);

// Draws as RenderToImage and hands the picture in `format` to write. False
// with error set if it cannot be drawn; false with error empty when write
// refused bytes or the render was stopped.
bool RenderToStream(Bytes bytes, const RenderOptions& options, Format format, WriteFunc write,
                    void* ctx, RenderResult& result, std::string& error,
                    const FileBytes* source = nullptr);

// Gives back what cairo and the font library keep for the whole process,
// once no picture is left: a leak checker then sees only real leaks.
void ReleaseFontCaches();

} // namespace scodl::inspect
