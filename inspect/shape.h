// A polygon record as the preview hands it to a drawing library at one
// view: the record's points that the device can tell apart, and what stands
// for geometry it cannot resolve. The SCODL file is never changed; only what
// is drawn of it, within kDeviceTolerance of the record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "coverage.h"
#include "draw_rules.h"
#include "reader.h"

namespace scodl::inspect {

// Device pixels by which a reduced path may lie off the record's: a quarter
// of a pixel, which antialiasing shows as a step of a quarter of a pixel's
// coverage at most. The drawing library flattens round joins and ends, and
// the outlines of large glyphs, to the same tolerance.
constexpr double kDeviceTolerance = 0.25;

// A point in SCODL units, as the drawing library takes it.
struct Vertex {
    double x = 0;
    double y = 0;
};

// The line a polygon is stroked with, in SCODL units: no stroke for a width
// of 0 or less.
struct Stroke {
    double width = 0;
    bool round = false;
};

// The stroke of a polygon record in the view: a fill's outline at the line
// width when it is above 0, an outline at the line width but at least one
// device pixel.
Stroke StrokeOf(const PolygonRecord& p, const RenderState& st, const View& view);

struct Shape {
    // The path: the first and last points, the extreme ones of each axis
    // and those that lie farther than the tolerance from the path through
    // the others.
    std::vector<Vertex> path;
    std::vector<DevicePoint> device; // the path in device pixels
    // The fill, or an outline whose last point is its first: the path
    // closes (an outline's last point then gives way to the closing join,
    // and is not in the path).
    bool closes = false;
    // The record's extent, SCODL units, which the path keeps.
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    // A polygon within one device pixel whose path has more segments than
    // the pixel shows: the fill and the stroke are each a rectangle about
    // the extent's centre that covers as much of the pixel (no rectangle
    // where they cover nothing).
    bool dot = false;
    std::array<Vertex, 4> fillDot{};
    std::array<Vertex, 4> strokeDot{};
    bool fillDotShown = false;
    bool strokeDotShown = false;
    // A round stroke far wider than the path's extent: the path is its
    // convex hull, closed, whose stroke covers what the path's would (and
    // the fill beneath it).
    bool hull = false;
    // The stroke covers the whole picture: the picture's rectangle in the
    // outline colour stands for it, and for the fill beneath.
    bool coversPicture = false;
    // Only the extent was measured: the record is drawn as its box at most.
    bool extentOnly = false;
    // Points read from the record, and cells tried for covering the
    // picture: the work of reducing it.
    size_t recordPoints = 0;
    size_t coverCells = 0;
};

// The record reduced for the view, into a shape whose room is reused.
void ReducePolygon(const PolygonRecord& p, const Stroke& stroke, const View& view, Shape& into);
// The record's extent alone, for a record that the budget can only give
// its box.
void MeasureExtent(const PolygonRecord& p, Shape& into);
// The record's points as they are, for comparison with the reduced shape.
void PolygonAsRecorded(const PolygonRecord& p, const View& view, Shape& into);

// The view's picture as a rectangle in SCODL units.
std::array<Vertex, 4> PictureRectangle(const View& view);

} // namespace scodl::inspect
