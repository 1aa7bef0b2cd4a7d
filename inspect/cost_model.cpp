// The preview's cost model, and the cost tables of its painters.
#include "cost_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace scodl::inspect {
namespace {

// Rectangles that stand for a dot or the whole picture: four vertices.
constexpr double kRectangleVertices = 4;
// cairo's miter limit, which the painters keep.
constexpr double kMiterLimit = 10;

// Costs that every painter shares: reading and reducing the records in
// each walk.
PainterCosts Reading() {
    PainterCosts k;
    k.walkRecord = 60;
    k.recordRead = 500;
    k.imageRun = 4;
    k.recordPoint = 50;
    k.keptPoint = 110;
    k.dotPoint = 90;
    k.coverCell = 20;
    k.extentPoint = 5;
    return k;
}

PainterCosts ImageTable() {
    PainterCosts k = Reading();
    k.record = 700;
    k.vertex = 120;
    k.edgeRow = 250;
    k.uprightRow = 65;
    k.crowding = 11000;
    k.edgeColumn = 3;
    k.area = 0.5;
    k.boxFills = true;
    k.boxEdge = 50;
    k.boxArea = 0.25;
    k.maskEdges = 128;
    k.maskCrossing = 6;
    k.maskPixel = 120;
    k.strokeBatch = 64;
    k.strokeBatchRows = 1024;
    k.strokeRun = 700;
    k.strokeSegment = 100;
    k.strokeEdge = 170;
    k.fanEdge = 140;
    k.capEdge = 140;
    k.strokeRow = 40;
    k.busyRow = 110;
    k.strokeColumn = 3;
    k.strokePixel = 0.45;
    k.spanPixel = 1.5;
    k.spanCap = 256;
    k.spanRow = 70;
    k.hairSegment = 200;
    k.hairRow = 50;
    k.hairColumn = 0.5;
    k.hairSpanRow = 40;
    k.boxRow = 20;
    k.imageSample = 4;
    k.scaledPixel = 2.5;
    k.filteredPixel = 35;
    k.filterSample = 15;
    k.glyph = 1000;
    k.glyphPixel = 4;
    k.turnedGlyphPixel = 3;
    k.outlineRow = 400;
    k.outlinePixel = 0.15;
    k.glyphRun = 2000;
    k.layoutGlyph = 70;
    k.largestCachedGlyph = kLargestCachedGlyph;
    k.edgeBytes = 100;
    return k;
}

// A vector picture keeps every operation for its page and writes them all
// at the end; drawing only records them, and the library strokes a round
// join's fan once to find what it covers.
PainterCosts VectorTable(double record, double vertex, double segment, double outlineGlyph,
                         double imageSample) {
    PainterCosts k = Reading();
    k.record = record;
    k.vertex = vertex;
    k.strokeSegment = segment;
    k.strokeEdge = 50;
    k.fanEdge = 60;
    k.capEdge = 300;
    k.hairSegment = segment;
    k.imageSample = imageSample;
    k.glyph = 1000;
    k.outlineGlyph = outlineGlyph;
    k.glyphRun = 2000;
    k.layoutGlyph = 70;
    k.largestCachedGlyph = kLargestCachedGlyph;
    k.keptRecord = 1200;
    k.keptVertex = 64;
    k.keptSample = 4;
    k.keptGlyph = 2000;
    return k;
}

PainterCosts CanvasTable() {
    PainterCosts k = Reading();
    k.record = 2000;
    k.vertex = 60;
    k.edgeRow = 40;
    k.area = 0.5;
    k.strokeSegment = 150;
    k.strokePixel = 1;
    k.hairPixel = 0.3;
    k.imageSample = 4;
    k.scaledPixel = 1;
    k.filteredPixel = 1;
    k.glyph = 500;
    k.glyphPixel = 1;
    k.turnedGlyphPixel = 1;
    k.outlineRow = 0;
    k.keptRecord = 96;
    k.keptVertex = 16;
    k.keptSample = 4;
    k.keptGlyph = 1;
    return k;
}

// Vertices of the round pen the library strokes joins and ends with.
double PenVertices(double width) {
    const double r = width / 2;
    if (r <= kDeviceTolerance) return 4;
    return std::max(4.0, std::ceil(std::numbers::pi / std::acos(1 - kDeviceTolerance / r)));
}

// The device rows that the mitred join at b reaches beyond the stroke's
// sides: out to the miter limit, past which the join is bevelled.
double MiterRows(const DevicePoint& a, const DevicePoint& b, const DevicePoint& c, double half,
                 double height) {
    const double ux = b.x - a.x, uy = b.y - a.y, vx = c.x - b.x, vy = c.y - b.y;
    const double lu = std::sqrt(ux * ux + uy * uy), lv = std::sqrt(vx * vx + vy * vy);
    if (lu == 0 || lv == 0) return 0;
    const double turn = (ux * vx + uy * vy) / (lu * lv); // cosine of the turn
    const double ratio = 1 / std::sqrt(std::max(1e-12, (1 + turn) / 2));
    if (ratio > kMiterLimit) return 0;
    return std::min(height, ratio * half);
}

// What a polygon hands over at one level of detail, in the quantities the
// costs are of.
struct Handed {
    double records = 0, vertices = 0;
    double fillRows = 0, fillUpright = 0, fillCrowded = 0, fillColumns = 0, fillArea = 0;
    double boxEdges = 0, boxArea = 0;
    double maskCrossings = 0, maskPixels = 0;
    double runs = 0, segments = 0, strokeEdges = 0, fanEdges = 0, capEdges = 0, strokeRows = 0,
           busyRows = 0;
    double strokeColumns = 0, painted = 0, spanPixels = 0;
    double hairSegments = 0, hairRows = 0, hairColumns = 0, hairLength = 0;
    double boxRows = 0;
    double heldEdges = 0; // edges held while it is drawn
    double spanRows = 0;  // rows of each call's extent
    double hairSpanRows = 0;

    double Work(const PainterCosts& k) const {
        return k.record * records + k.vertex * vertices + k.edgeRow * fillRows +
               k.uprightRow * fillUpright + k.edgeRow / k.crowding * fillCrowded +
               k.edgeColumn * fillColumns + k.area * fillArea + k.boxEdge * boxEdges +
               k.boxArea * boxArea + k.maskCrossing * maskCrossings + k.maskPixel * maskPixels +
               k.strokeRun * runs + k.strokeSegment * segments + k.strokeEdge * strokeEdges +
               k.fanEdge * fanEdges + k.capEdge * capEdges + k.strokeRow * strokeRows +
               k.busyRow * busyRows + k.strokeColumn * strokeColumns + k.strokePixel * painted +
               k.spanPixel * spanPixels + k.hairSegment * hairSegments + k.hairRow * hairRows +
               k.hairColumn * hairColumns + k.hairPixel * hairLength + k.boxRow * boxRows +
               k.spanRow * spanRows + k.hairSpanRow * hairSpanRows;
    }
    Cost Spent(const PainterCosts& k) const {
        return Spend(Work(k), k.keptRecord * records + k.keptVertex * vertices);
    }
};

// The fill of the shape's path (not its dots).
void HandFill(const Shape& s, const Outline& thin, const PainterCosts& k, Handed& h) {
    if (s.path.size() < 3) return;
    h.records += 1;
    h.vertices += static_cast<double>(s.path.size());
    h.heldEdges = std::max(h.heldEdges, thin.segments);
    h.spanRows += thin.spanRows;
    if (MaskedFill(s, thin, k)) {
        h.maskCrossings += kCoverageSampleRows * thin.rows;
        h.maskPixels += thin.area;
    } else if (k.boxFills && thin.slanted == 0) {
        h.boxEdges += thin.segments;
        h.boxArea += thin.area;
    } else {
        h.fillRows += thin.rows - thin.upright;
        h.fillUpright += thin.upright;
        h.fillCrowded += thin.rows * thin.rows / thin.spanRows;
        h.fillColumns += thin.columns;
        h.fillArea += thin.area;
    }
}

// The stroke of the shape's path at a width (device pixels), run by run.
// The library makes four edges a segment, crossing its rows and its width,
// a fan of edges for every round join and end and a point for a mitred
// one; a row where an edge of the run begins or ends is scanned in all its
// sample rows, one that none does at once.
void HandStroke(const Shape& s, const View& view, double width, bool round,
                const std::vector<size_t>& runs, const PainterCosts& k, Handed& h) {
    const size_t n = s.path.size();
    if (n < 2) return;
    const std::vector<DevicePoint>& d = s.device;
    const size_t segments = s.closes ? n : n - 1;
    const double pad = width / 2;
    const double height = view.height;
    const double across = std::min(width, height);
    const double fan = round ? std::max(2.0, PenVertices(width) / 2) : 2.0;
    for (size_t r = 0; r < runs.size(); ++r) {
        const size_t end = r + 1 < runs.size() ? runs[r + 1] : segments;
        double edgeRows = 0;
        double lo = height;
        double hi = 0;
        double left = view.width;
        double right = 0;
        double length = 0;
        for (size_t i = runs[r]; i < end; ++i) {
            const DevicePoint a = d[i];
            const DevicePoint b = d[(i + 1) % n];
            const double y0 = std::max(0.0, std::min(a.y, b.y) - pad);
            const double y1 = std::min(height, std::max(a.y, b.y) + pad);
            left = std::min(left, std::max(0.0, std::min(a.x, b.x) - pad));
            right = std::max(right, std::min<double>(view.width, std::max(a.x, b.x) + pad));
            const double segment = std::hypot(b.x - a.x, b.y - a.y);
            length += segment;
            if (k.spanPixel > 0) {
                // A row crosses the band over its width along the row, at
                // most the segment's length and the picture's width.
                const double dy = std::fabs(b.y - a.y);
                const double along = dy > 0 ? width * segment / dy : segment + width;
                const double span =
                    std::min({along, segment + width, k.spanCap, static_cast<double>(view.width)});
                h.spanPixels += std::max(0.0, y1 - y0) * span;
            }
            edgeRows += 2 * (std::max(0.0, y1 - y0) + 1) + (round ? 4 : 2) * across;
            if (!round && (i + 1 < n || s.closes))
                edgeRows += 2 * MiterRows(a, b, d[(i + 2) % n], pad, height);
            lo = std::min(lo, y0);
            hi = std::max(hi, y1);
        }
        // Each of its edges begins and ends in a row.
        const double edges = static_cast<double>(end - runs[r]) * (4 + fan);
        const double busy = std::min(1.0, 2 * edges / std::max(1.0, hi - lo));
        h.strokeRows += edgeRows;
        h.busyRows += edgeRows * busy;
        h.spanRows += std::max(0.0, hi - lo) + 1;
        // Each run is composited apart: the pixels it paints lie along its
        // edges, and no more than its box.
        h.painted += std::min(std::max(0.0, right - left) * std::max(0.0, hi - lo),
                              (length + width) * width);
    }
    const Outline wide = Measure(s, view, pad);
    h.records += 1;
    h.vertices += static_cast<double>(n);
    h.runs += static_cast<double>(runs.size());
    h.segments += wide.segments;
    h.strokeEdges += wide.segments * (4 + fan);
    // A fan at every join, and at both ends of an open path.
    if (round) {
        h.fanEdges += (wide.segments - (s.closes ? 0 : 1)) * fan;
        h.capEdges += (s.closes ? 0 : 2) * fan;
    }
    h.strokeColumns += wide.columns;

    h.heldEdges = std::max(h.heldEdges, wide.segments * (4 + fan));
}

// A hairline of the path, unantialiased, in runs.
void HandHairline(const Shape& s, const View& view, const Outline& thin,
                  const std::vector<size_t>& runs, Handed& h) {
    const size_t n = s.device.size();
    const size_t segments = n < 2 ? 0 : s.closes ? n : n - 1;
    for (size_t r = 0; r < runs.size(); ++r) {
        const size_t end = r + 1 < runs.size() ? runs[r + 1] : segments;
        double lo = view.height, hi = 0;
        for (size_t i = runs[r]; i <= end && i < n + 1; ++i) {
            const double y = std::clamp<double>(s.device[i % n].y, 0, view.height);
            lo = std::min(lo, y);
            hi = std::max(hi, y);
        }
        h.hairSpanRows += std::max(0.0, hi - lo) + 1;
    }
    h.records += 1;
    h.vertices += static_cast<double>(s.path.size());
    h.runs += static_cast<double>(runs.size());
    h.hairSegments += thin.segments;
    h.hairRows += thin.rows;
    h.hairColumns += thin.columns;
    h.hairLength += thin.length;
}

// A box's outline one device pixel wide: four strips of `rows` rows and
// of one row.
void HandBox(double rows, const View& view, Handed& h) {
    h.records += 1;
    h.vertices += 4 * kRectangleVertices;
    h.boxRows += 2 * std::min<double>(rows, view.height) + 2;
}

// A rectangle filled, of `rows` device rows and `pixels` pixels: a dot,
// or the whole picture on the device grid.
void HandRectangle(double rows, double pixels, bool onGrid, const PainterCosts& k, Handed& h) {
    h.records += 1;
    h.vertices += kRectangleVertices;
    if (onGrid && k.boxFills) {
        h.boxEdges += kRectangleVertices;
        h.boxArea += pixels;
    } else {
        h.fillRows += 2 * (rows + 1);
        h.fillArea += pixels;
    }
}

} // namespace

const PainterCosts kImageCosts = ImageTable();
const PainterCosts kSvgCosts = VectorTable(10000, 1000, 500, 45000, 450);
const PainterCosts kPdfCosts = VectorTable(10000, 2200, 1500, 80000, 170);
const PainterCosts kCanvasCosts = CanvasTable();

Outline Measure(const Shape& s, const View& view, double pad) {
    Outline o;
    const size_t n = s.device.size();
    if (n == 0) return o;
    const double height = view.height;
    const auto segment = [&](size_t i, size_t j) {
        const DevicePoint a = s.device[i];
        const DevicePoint b = s.device[j];
        const double lo = std::max(0.0, std::min(a.y, b.y) - pad);
        const double hi = std::min(height, std::max(a.y, b.y) + pad);
        const double rows = std::max(0.0, hi - lo) + 1;
        o.rows += rows;
        o.columns += Overlap(std::min(a.x, b.x) - pad, std::max(a.x, b.x) + pad, view.width);
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        o.length += std::sqrt(dx * dx + dy * dy);
        const Vertex& u = s.path[i];
        const Vertex& v = s.path[j];
        if (u.x == v.x) o.upright += rows;
        if (u.x != v.x && (static_cast<int>(u.y) | 1) != (static_cast<int>(v.y) | 1))
            o.slanted += 1;
        o.segments += 1;
    };
    for (size_t i = 1; i < n; ++i)
        segment(i - 1, i);
    if (s.closes) segment(n - 1, 0);
    const double padUnits = pad / view.scale;
    const double w = Overlap(view.X(s.minX - padUnits), view.X(s.maxX + padUnits), view.width);
    const double h = Overlap(view.Y(s.maxY + padUnits), view.Y(s.minY - padUnits), height);
    o.area = w * h;
    o.spanRows = std::max(1.0, h);
    return o;
}

bool MaskedFill(const Shape& s, const Outline& thin, const PainterCosts& k) {
    return k.maskEdges > 0 && s.path.size() >= 3 && thin.rows / thin.spanRows > k.maskEdges;
}

std::vector<size_t> StrokeRuns(const std::vector<DevicePoint>& path, bool closes,
                               const PainterCosts& k) {
    std::vector<size_t> starts;
    const size_t n = path.size();
    const size_t count = n < 2 ? 0 : closes ? n : n - 1;
    size_t start = 0;
    while (start < count) {
        starts.push_back(start);
        size_t end = start;
        double rows = 0;
        while (end < count && (k.strokeBatch == 0 || end - start < k.strokeBatch)) {
            const double r = std::fabs(path[(end + 1) % n].y - path[end].y) + 1;
            if (end > start && k.strokeBatchRows > 0 && rows + r > k.strokeBatchRows) break;
            rows += r;
            ++end;
        }
        start = end;
    }
    return starts;
}

uint64_t ReadWork(const Shape& s, const PainterCosts& k) {
    const double points = static_cast<double>(s.recordPoints);
    if (s.extentOnly) return Units(k.recordRead + k.extentPoint * points);
    return Units(k.recordRead + k.recordPoint * points +
                 k.keptPoint * static_cast<double>(s.path.size()) +
                 (s.dot || s.hull ? k.dotPoint * points : 0) +
                 k.coverCell * static_cast<double>(s.coverCells));
}

uint64_t MostReadWork(const PolygonRecord& p, const PainterCosts& k) {
    // Cells are tried only for the few strokes wide enough to cover the
    // picture, at most 256 a segment.
    return Units(k.recordRead +
                 (k.recordPoint + k.keptPoint + k.dotPoint) * static_cast<double>(p.Count()));
}

const Shape& PolygonWalk::ShapeOf(const Record& r, const PolygonRecord& p, const RenderState& st,
                                  const View& view, const PainterCosts& k, bool reduce) {
    if (r.offset == offset_) return shape_;
    offset_ = r.offset;
    const size_t index = index_++;
    if (index == reduced_.size())
        reduced_.push_back(ReadWork() + 2 * MostReadWork(p, k) <= readLimit_);
    if (!reduced_[index])
        MeasureExtent(p, shape_);
    else if (reduce)
        ReducePolygon(p, StrokeOf(p, st, view), view, shape_);
    else
        PolygonAsRecorded(p, view, shape_);
    if (walk_ == 1) readWork_ += inspect::ReadWork(shape_, k);
    return shape_;
}

uint64_t WalkWork(const Record& r, const PainterCosts& k) {
    const double read =
        std::visit(Overloaded{[&](const ImageDataRecord& img) {
                                  return k.recordRead + k.imageRun * static_cast<double>(img.runs);
                              },
                              [&](const TextStringRecord&) { return k.recordRead; },
                              [](const PolygonRecord&) { return 0.0; },
                              [](const StateRecord auto&) { return 0.0; }},
                   r.body);
    return Units(k.walkRecord + read);
}

Cost BoxCost(double rows, const View& view, const PainterCosts& k) {
    Handed h;
    HandBox(rows, view, h);
    return h.Spent(k);
}

RecordCost PolygonCost(const Shape& s, const PolygonRecord& p, const RenderState& st,
                       const View& view, const PainterCosts& k, uint64_t recordMemory) {
    RecordCost c;
    const Stroke stroke = StrokeOf(p, st, view);
    const double width = stroke.width * view.scale;
    Handed box, reduced, full;
    if (s.extentOnly) {
        HandBox(Overlap(view.Y(s.maxY), view.Y(s.minY), view.height), view, box);
        c[Level::Full] = c[Level::Reduced] = c[Level::Box] = box.Spent(k);
        c.least = Level::Box;
        return c;
    }
    if (s.dot) {
        // A pixel's worth: a rectangle or two, however it is simplified.
        for (const bool shown : {s.fillDotShown, s.strokeDotShown})
            if (shown) HandRectangle(1, 1, false, k, full);
        HandBox(1, view, box);
        c[Level::Full] = c[Level::Reduced] = full.Spent(k);
        c[Level::Box] = box.Spent(k);
        return Ordered(c);
    }
    const Outline thin = Measure(s, view, 0);
    HandBox(thin.spanRows, view, box);
    c[Level::Box] = box.Spent(k);
    const std::vector<size_t> runs = StrokeRuns(s.device, s.closes, k);
    HandHairline(s, view, thin, runs, reduced);
    c[Level::Reduced] = reduced.Spent(k);
    if (s.coversPicture) {
        HandRectangle(view.height, static_cast<double>(view.width) * view.height, true, k, full);
        c[Level::Full] = full.Spent(k);
        return Ordered(c);
    }
    if (p.filled) HandFill(s, thin, k, full);
    if (width > 0) HandStroke(s, view, width, stroke.round, runs, k, full);
    full.records = std::max(1.0, full.records);
    c[Level::Full] = full.Spent(k);
    if (k.edgeBytes * full.heldEdges > static_cast<double>(recordMemory)) c.least = Level::Reduced;
    // An outline no wider than a device pixel is a hairline already: less
    // detail would draw it no plainer.
    if (!p.filled && width <= 1.0) c[Level::Reduced] = c[Level::Full];
    return Ordered(c);
}

RecordCost ImageCost(const ImageDataRecord& img, const RenderState& st, const View& view,
                     const PainterCosts& k, uint64_t sampleCap) {
    if (!ImageDrawable(img, st)) return {};
    const ImageRectangleRecord& rect = st.imageRectangle;
    const Sampling s = SampleImage(img, rect, view, sampleCap);
    const double x0 = view.X(std::min(rect.left, rect.right));
    const double x1 = view.X(std::max(rect.left, rect.right));
    const double y0 = view.Y(std::max(rect.top, rect.bottom));
    const double y1 = view.Y(std::min(rect.top, rect.bottom));
    const double rows = Overlap(y0, y1, view.height);
    const double area = Overlap(x0, x1, view.width) * rows;
    const double cells = static_cast<double>(s.cols) * static_cast<double>(s.rows);
    const double cell = std::min(std::fabs(s.cellW), std::fabs(s.cellH)) * view.scale;
    RecordCost c;
    c[Level::Box] = c[Level::Reduced] = BoxCost(rows, view, k);
    // Every unit of the pixel stream is decoded, whichever samples it gives;
    // an image made smaller is filtered over its samples.
    c[Level::Full] = Spend(
        k.record + kRectangleVertices * k.vertex + k.imageRun * static_cast<double>(img.runs) +
            k.imageSample * cells +
            (cell >= 1.0 ? k.scaledPixel * area : k.filteredPixel * area + k.filterSample * cells),
        k.keptRecord + k.keptSample * cells);
    return Ordered(c);
}

namespace {

// The hairline of a turned box: four segments, each its rows and columns.
Cost TurnedBoxCost(const std::array<DevicePoint, 4>& box, const View& view, const PainterCosts& k) {
    // Turned with the text's frame, set apart, stroked: a vector picture
    // writes it as three operations.
    Handed h;
    h.records = 3;
    h.vertices = 4;
    h.runs = 1;
    h.hairSegments = 4;
    double lo = view.height, hi = 0;
    for (size_t i = 0; i < 4; ++i) {
        const DevicePoint a = box[i];
        const DevicePoint b = box[(i + 1) % 4];
        h.hairRows += Overlap(std::min(a.y, b.y), std::max(a.y, b.y), view.height) + 1;
        h.hairColumns += Overlap(std::min(a.x, b.x), std::max(a.x, b.x), view.width);
        h.hairLength += std::hypot(b.x - a.x, b.y - a.y);
        lo = std::min(lo, std::clamp<double>(a.y, 0, view.height));
        hi = std::max(hi, std::clamp<double>(a.y, 0, view.height));
    }
    h.hairSpanRows = hi - lo + 1;
    return h.Spent(k);
}

} // namespace

std::array<DevicePoint, 4> DeviceBox(const Affine& f, const View& view, double x0, double y0,
                                     double x1, double y1) {
    std::array<DevicePoint, 4> out{};
    const double xs[4] = {x0, x1, x1, x0};
    const double ys[4] = {y0, y0, y1, y1};
    for (size_t i = 0; i < 4; ++i)
        out[i] = {view.X(f.xx * xs[i] + f.xy * ys[i] + f.x0),
                  view.Y(f.yx * xs[i] + f.yy * ys[i] + f.y0)};
    return out;
}

RecordCost TextBoxCost(const std::array<DevicePoint, 4>& box, const View& view,
                       const PainterCosts& k) {
    RecordCost c;
    c[Level::Full] = c[Level::Reduced] = c[Level::Box] = TurnedBoxCost(box, view, k);
    c.least = Level::Box;
    return c;
}

RecordCost TextCost(const TextMeasure& t, const View& view, const PainterCosts& k) {
    RecordCost c;
    c[Level::Box] = c[Level::Reduced] = TurnedBoxCost(t.box, view, k);
    // A glyph costs the box its em square covers on the device, turned or not.
    const double rows = std::min<double>(t.boxY, view.height);
    const double area = std::min<double>(t.boxX, view.width) * rows;
    const bool outlines = std::max(t.emX, t.emY) > k.largestCachedGlyph;
    const double each =
        k.glyph + (outlines ? k.outlineGlyph + k.outlineRow * rows + k.outlinePixel * area
                            : (t.turned ? k.turnedGlyphPixel : k.glyphPixel) * area);
    c[Level::Full] = Spend(k.record + k.glyphRun * t.runs + t.glyphs * each,
                           k.keptRecord + k.keptGlyph * t.glyphs);
    return Ordered(c);
}

} // namespace scodl::inspect
