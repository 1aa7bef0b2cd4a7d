// The rules every preview draws SCODL records by, whatever draws them (cairo
// in the tool, a canvas in the web page): the view onto the SCODL plane,
// which records draw anything, how an image is sampled and where a text's
// frame lies. No drawing library is needed here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "reader.h"
#include "render_state.h"

namespace scodl::inspect {

// Pixels of one image that a preview rasterises; larger images are sampled
// down to fit.
constexpr uint64_t MaxImagePixels = uint64_t{1} << 24;
// Bytes of one text string that are drawn.
constexpr size_t MaxTextBytes = 4096;
// A text is laid out in units of an em of this size, then scaled to its
// character size.
constexpr double kEm = 1024.0;

// Which part of the SCODL plane the output shows.
struct View {
    int width = 0;
    int height = 0;
    double scale = 1.0; // device pixels per SCODL unit
    double left = 0.0;  // SCODL x at the device's left edge
    double top = 0.0;   // SCODL y at the device's top edge

    double X(double x) const { return (x - left) * scale; }
    double Y(double y) const { return (top - y) * scale; }
};

// The whole square frame of SCODL coordinates, -32767 to 32767, y up.
View FrameView(int size);
// How much of lo..hi lies within 0..limit (device pixels of a span).
double Overlap(double lo, double hi, double limit);

// An affine map as (x, y) -> (xx x + xy y + x0, yx x + yy y + y0).
struct Affine {
    double xx = 1, yx = 0, xy = 0, yy = 1, x0 = 0, y0 = 0;
};

// A text's frame: kEm units from its position, along its angle, y down
// through the glyphs, scaled to its character size; to SCODL units.
Affine TextFrame(const RenderState& st);

// Whether the record draws anything: a polygon, an image or a text.
bool Draws(const Record& r);
// Whether the text string has glyphs to draw with the current size.
bool TextDrawable(const RenderState& st, const TextStringRecord& ts);
// Whether an image has rows and a rectangle of some size to be drawn on.
bool ImageDrawable(const ImageDataRecord& img, const RenderState& st);
// The last point repeats the first (its end flag aside): the outline is
// closed, and drawn with a join there rather than two line ends.
bool ReturnsToStart(const PolygonRecord& p);

// The samples of an image: every sx-th pixel of every sy-th row, no more
// than twice the device pixels its rectangle covers and no more than cap.
struct Sampling {
    uint64_t sx = 1;
    uint64_t sy = 1;
    uint64_t cols = 0;
    uint64_t rows = 0;
    double cellW = 0; // SCODL units of a sample, across and down
    double cellH = 0;
};
Sampling SampleImage(const ImageDataRecord& img, const ImageRectangleRecord& rect, const View& view,
                     uint64_t cap);

// Each sampled pixel in its colour table colour as 0xAARRGGBB, a row of
// `stride` words per sample row; the pixels a short row lacks are left as
// they were (transparent, where the caller cleared them).
void SampleRuns(const ImageDataRecord& img, const RenderState& st, const Sampling& s,
                uint32_t* pixels, size_t stride);

// The colour of the image's first pixel, which stands for it as a box.
uint8_t FirstPixelIndex(const ImageDataRecord& img);

} // namespace scodl::inspect
