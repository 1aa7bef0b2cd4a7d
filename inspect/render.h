// The preview of a SCODL file drawn with cairo: the square frame of SCODL
// coordinates (or the drawing's bounds), y pointing up, on a background.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include <cairo.h>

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
// Pixels of one image that the preview rasterises; larger images are
// sampled down to fit, as are all images once the whole file's budget is
// spent.
constexpr uint64_t MaxImagePixels = uint64_t{1} << 24;
constexpr uint64_t MaxFileImagePixels = uint64_t{1} << 26;
// Bytes of one text string that are drawn.
constexpr size_t MaxTextBytes = 4096;

struct RenderOptions {
    int size = 1024; // the larger side of the output, in pixels
    Fit fit = Fit::Frame;
    Colour background; // black, as unexposed film
};

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// "#rrggbb", "#rgb" or a name (black, white, grey, red, ..., transparent).
bool ParseColour(const std::string& text, Colour& out);
// The output format chosen by the path's extension (.png, .svg, .pdf).
bool FormatFromPath(const std::string& path, Format& out);

// Draws the records of bytes before the first fault (returned in problem)
// on an image surface. Returns null with error set if drawing failed.
Surface RenderToImage(Bytes bytes, const RenderOptions& options, Problem& problem,
                      std::string& error);

// Draws as RenderToImage and writes the result to path in format; false
// with error set if drawing or writing failed.
bool RenderToFile(Bytes bytes, const RenderOptions& options, const std::string& path, Format format,
                  Problem& problem, std::string& error);

// The render command: reads input, writes output. A malformed file is drawn
// up to its first fault, written, and reported on err. Returns the exit
// status: 0, 1 for a malformed file or a failed render, 2 for an input that
// cannot be read or an output whose format is not known.
int RunRender(const std::string& input, const std::string& output, const RenderOptions& options,
              std::ostream& err);

} // namespace scodl::inspect
