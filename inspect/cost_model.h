// What drawing a record costs a painter at each level of detail, from what
// is handed to its drawing library: the reduced shape's vertices, the device
// rows its edges cross and the pixels it paints, an image's samples, a
// text's glyphs. One model serves every painter; what differs between them
// (cairo on an image, cairo writing SVG or PDF, the web page's canvas) is
// the table of costs it is given.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <variant>
#include <vector>

#include "budget.h"
#include "draw_rules.h"
#include "reader.h"
#include "render_state.h"
#include "shape.h"

namespace scodl::inspect {

// The work (in units of about a nanosecond) and the memory of each thing a
// painter does; 0 where it does not do it.
struct PainterCosts {
    // A record drawn: its operation handed over, one call into the library.
    double record = 0;
    // In each of the two walks: a drawing record read, a point read from it
    // and reduced, a point kept and measured, a point of a dot measured or
    // of a hull sorted, a cell tried for a stroke covering the picture.
    double walkRecord = 0; // any record, drawing or not
    double recordRead = 0;
    double imageRun = 0; // a unit of an image's pixel stream, read or decoded
    double recordPoint = 0;
    double keptPoint = 0;
    double dotPoint = 0;
    double coverCell = 0;
    double extentPoint = 0; // a point of a record measured for its extent alone
    // A vertex handed over: put into a path, and written out by a vector
    // picture.
    double vertex = 0;

    // Fills: an antialiased edge across one device row (an upright one
    // costs less), doubled at `crowding` edges a row, and a cell it passes
    // along a row; a device pixel filled.
    double edgeRow = 0;
    double uprightRow = 0;
    double crowding = 1e300;
    double edgeColumn = 0;
    double area = 0;
    // An upright and level polygon, filled as boxes on the device grid where
    // the library has boxes of its own (boxFills).
    bool boxFills = false;
    double boxEdge = 0;
    double boxArea = 0;
    // A fill with more than maskEdges edges a device row on average is
    // drawn through its coverage mask (coverage.h): a sample row an edge
    // crosses, and a pixel of the mask. No masks when maskEdges is 0.
    double maskEdges = 0;
    double maskCrossing = 0;
    double maskPixel = 0;

    // Strokes, handed over in runs of segments (strokeBatchRows device rows
    // crossed at most, strokeBatch segments at most; 0: the whole path):
    // a run, a segment with its join, an edge of the outline the library
    // makes of it (four a segment, more for round joins and ends), a device
    // row an edge crosses (busyRow more where the run's edges begin and end
    // in every row), a cell along a row, a pixel painted.
    size_t strokeBatch = 0;
    double strokeBatchRows = 0;
    double strokeRun = 0;
    double strokeSegment = 0;
    double strokeEdge = 0;
    double fanEdge = 0; // an edge of a round join's fan, for a vector picture's bounds
    double capEdge = 0; // and of a round end's
    double strokeRow = 0;
    double busyRow = 0;
    double strokeColumn = 0;
    double strokePixel = 0;
    // A pixel of a row's span of a stroke, up to spanCap pixels a row: a
    // short span is composited a pixel at a time, where a long one is
    // filled at once (a slanted band some tens of pixels wide costs by its
    // rows times its width, many times what its pixels cost as a fill).
    double spanPixel = 0;
    double spanCap = 0;
    // A device row of the extent of each fill, stroke run or hairline run
    // handed over, which the library scans and composites whatever crosses it.
    double spanRow = 0;
    double hairSpanRow = 0;

    // Hairlines, unantialiased and in runs as strokes are: a segment, a
    // device row and a cell it crosses, a pixel along it.
    double hairSegment = 0;
    double hairRow = 0;
    double hairColumn = 0;
    double hairPixel = 0; // a device pixel along its length
    // A box's outline: a device row of its sides.
    double boxRow = 0;

    // Images: a sample decoded (and, for a vector picture, written), a
    // device pixel of an enlarged and of a reduced image.
    double imageSample = 0;
    double scaledPixel = 0;
    double filteredPixel = 0;
    double filterSample = 0; // a sample the filter of a reduced image reads

    // Texts: a glyph, a device pixel of its em square's box through the
    // glyph cache (turnedGlyphPixel off the device's axes), a device row of
    // a glyph filled as its outline; a run of glyphs handed over together.
    double glyph = 0;
    double glyphPixel = 0;
    double turnedGlyphPixel = 0;
    double outlineRow = 0;
    double outlinePixel = 0; // of its box, filled as an outline
    double outlineGlyph = 0; // its outline handed over and written
    double glyphRun = 0;
    // A glyph laid out, in each of the two walks (0: texts are not laid out).
    double layoutGlyph = 0;
    // Glyphs larger than this many device pixels are filled as outlines.
    double largestCachedGlyph = 1e300;

    // Memory: bytes an edge takes while a fill or a stroke is drawn; bytes
    // a picture keeps of each record, vertex, sample and glyph until it is
    // written (a vector picture, a drawing list), in all.
    double edgeBytes = 0;
    double keptRecord = 0;
    double keptVertex = 0;
    double keptSample = 0;
    double keptGlyph = 0;
};

// cairo on an image surface, cairo writing SVG and PDF, and the web page's
// canvas painting a drawing list.
extern const PainterCosts kImageCosts;
extern const PainterCosts kSvgCosts;
extern const PainterCosts kPdfCosts;
extern const PainterCosts kCanvasCosts;

// A polygon as the device sees it: its reduced path, padded by `pad`
// device pixels on every side.
struct Outline {
    double rows = 0;    // device rows its edges cross in the picture, and one more each
    double upright = 0; // of those, the rows of its upright edges
    double columns = 0; // device columns its edges run along in the picture
    double length = 0;  // device pixels of its edges, in the picture or not
    double segments = 0;
    double slanted = 0; // segments neither upright nor level
    double area = 0;    // device pixels of its box in the picture
    double spanRows = 1;
};

Outline Measure(const Shape& s, const View& view, double pad);

// Whether the painter draws the fill of the shape through its coverage mask.
bool MaskedFill(const Shape& s, const Outline& thin, const PainterCosts& k);

// The runs a path is stroked in, by the first segment of each (segment i
// runs from point i to the next, the last of a closing path back to the
// first): as many segments as strokeBatch and strokeBatchRows allow, so
// that no run crowds the rows it crosses with edges.
std::vector<size_t> StrokeRuns(const std::vector<DevicePoint>& path, bool closes,
                               const PainterCosts& k);

// The work of reading, reducing and measuring the polygon, in each walk.
uint64_t ReadWork(const Shape& s, const PainterCosts& k);
// The most that ReadWork can come to for the record, known before its
// points are read.
uint64_t MostReadWork(const PolygonRecord& p, const PainterCosts& k);
// The work of reading any record in each walk, but for what ReadWork
// counts of a polygon.
uint64_t WalkWork(const Record& r, const PainterCosts& k);

// The polygons of the walks over the records, the one that plans and the
// one that draws: each reduced once a walk (or measured for its extent
// alone, past the reading budget) and kept for its cost and then its
// drawing. Whether a polygon is reduced is decided in the first walk,
// before its points are read, and its reading is costed there for both.
class PolygonWalk {
  public:
    void BeginWalk() {
        ++walk_;
        index_ = 0;
    }
    // Reading and reducing the polygons may take this much work in all.
    void SetReadLimit(uint64_t work) { readLimit_ = work; }
    // A drawing record passed over in a walk.
    void Pass(const Record& r) {
        if (std::holds_alternative<PolygonRecord>(r.body)) ++index_;
    }
    // The work of reading and reducing the polygons' points in both walks.
    uint64_t ReadWork() const { return 2 * readWork_; }
    // The polygon's shape in the view; `reduce` false hands it over as
    // recorded, for the pictures that the reduced ones are compared with.
    const Shape& ShapeOf(const Record& r, const PolygonRecord& p, const RenderState& st,
                         const View& view, const PainterCosts& k, bool reduce = true);

  private:
    size_t offset_ = SIZE_MAX; // of the record whose shape is kept
    Shape shape_;
    int walk_ = 0;
    uint64_t readWork_ = 0;
    uint64_t readLimit_ = UINT64_MAX;
    std::vector<bool> reduced_; // of each polygon, in file order
    size_t index_ = 0;
};

// The costs of a polygon record at each level, by its shape in the view.
RecordCost PolygonCost(const Shape& s, const PolygonRecord& p, const RenderState& st,
                       const View& view, const PainterCosts& k, uint64_t recordMemory);

// An image record: its samples and the device pixels of its rectangle.
RecordCost ImageCost(const ImageDataRecord& img, const RenderState& st, const View& view,
                     const PainterCosts& k, uint64_t sampleCap);

// A text as the painter lays it out: the glyphs it draws, in runs, and the
// device pixels of an em along the baseline and across it, and of its em
// square's box as turned.
struct TextMeasure {
    double glyphs = 0;
    double runs = 0;
    double emX = 0, emY = 0;
    double boxX = 0, boxY = 0;
    bool turned = false;
    // The corners of the whole text's box in device pixels, for its outline.
    std::array<DevicePoint, 4> box{};
};

// Glyphs larger than this many device pixels are filled as outlines: a
// glyph cache of that size takes gigabytes.
constexpr double kLargestCachedGlyph = 256;
// A run of glyphs handed over together covers at most this many device
// pixels with its box, so that no scratch mask of the library's is larger.
constexpr double kGlyphRunPixels = 1 << 20;

RecordCost TextCost(const TextMeasure& t, const View& view, const PainterCosts& k);
// A text drawn as the hairline of its turned box only (not laid out).
RecordCost TextBoxCost(const std::array<DevicePoint, 4>& box, const View& view,
                       const PainterCosts& k);
// The corners of a box in a text's frame (kEm units), in device pixels.
std::array<DevicePoint, 4> DeviceBox(const Affine& frame, const View& view, double x0, double y0,
                                     double x1, double y1);

// A box's outline, with `rows` device rows.
Cost BoxCost(double rows, const View& view, const PainterCosts& k);

} // namespace scodl::inspect
