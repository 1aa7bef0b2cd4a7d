// Polygon records reduced to what the device can show.
#include "shape.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace scodl::inspect {

namespace {

// A path within one pixel keeps up to this many segments as they are.
constexpr size_t kDotSegments = 6;
// Sample rows across a dot's extent that measure its fill (of 64 columns):
// a pixel's coverage to a 512th.
constexpr int kDotSamples = 8;
// Strokes whose half width is at least this share of the picture's larger side are tried
// for covering the picture whole, on a grid of kCoverCells a side.
constexpr double kCoverWidth = 0.125;
constexpr int kCoverCells = 16;

struct Extremes {
    size_t minX = 0, minY = 0, maxX = 0, maxY = 0;
};

Extremes ExtremesOf(const std::vector<Point>& pts) {
    Extremes e;
    Point lo = pts[0];
    Point hi = lo;
    for (size_t i = 1; i < pts.size(); ++i) {
        const Point pt = pts[i];
        if (pt.x < lo.x) lo.x = pt.x, e.minX = i;
        if (pt.x > hi.x) hi.x = pt.x, e.maxX = i;
        if (pt.y < lo.y) lo.y = pt.y, e.minY = i;
        if (pt.y > hi.y) hi.y = pt.y, e.maxY = i;
    }
    return e;
}

// The record's points, as written and in device pixels.
struct Decoded {
    std::vector<Point> points;
    std::vector<DevicePoint> device;
};

// Into buffers kept from record to record: a file of many small polygons
// would spend more on allocating than on its points.
Decoded& Decode(const PolygonRecord& p, const View& v) {
    thread_local Decoded d;
    const size_t n = p.Count();
    d.points.resize(n);
    d.device.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const Point pt = p.At(i);
        d.points[i] = pt;
        d.device[i] = {v.X(pt.x), v.Y(pt.y)};
    }
    return d;
}

double Distance(const DevicePoint& a, const DevicePoint& b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

double Cross(const DevicePoint& a, const DevicePoint& b) {
    return a.x * b.y - a.y * b.x;
}

// Keeps the points that a path through the kept ones would pass farther
// than the tolerance from. From each kept point (the anchor) the path runs
// on to the farthest point whose direction lies within the cone of
// directions that pass within t of every point before it; a point that
// turns back towards the anchor by more than t ends the run, so that a
// spike is kept. Every point dropped lies within t of the segment that
// replaces it, or within t of its line and t beyond its end: with t the
// tolerance over the square root of 2, within the tolerance.
const std::vector<size_t>& KeptPoints(const std::vector<DevicePoint>& device, const Extremes& ex) {
    const size_t n = device.size();
    thread_local std::vector<size_t> kept;
    kept.clear();
    if (n <= 2) {
        for (size_t i = 0; i < n; ++i)
            kept.push_back(i);
        return kept;
    }
    const double t = kDeviceTolerance / std::numbers::sqrt2;
    kept.push_back(0);
    DevicePoint anchor = device[0];
    bool cone = false;
    DevicePoint lo{}, hi{}; // the cone, counter-clockwise from lo to hi
    double far = 0;
    size_t candidate = 0;
    const auto restart = [&](size_t at, const DevicePoint& d) {
        kept.push_back(at);
        anchor = d;
        cone = false;
        far = 0;
        candidate = at;
    };
    size_t i = 1;
    DevicePoint last = anchor;
    while (i < n) {
        const DevicePoint d = device[i];
        const DevicePoint v{d.x - anchor.x, d.y - anchor.y};
        const double dist = std::sqrt(v.x * v.x + v.y * v.y);
        bool fits = dist >= far - t;
        if (fits && dist > t) {
            const DevicePoint u{v.x / dist, v.y / dist};
            if (cone) fits = Cross(lo, u) >= 0 && Cross(u, hi) >= 0;
            if (fits) {
                const double s = t / dist;
                const double c = std::sqrt(1 - s * s);
                const DevicePoint a{u.x * c + u.y * s, u.y * c - u.x * s};
                const DevicePoint b{u.x * c - u.y * s, u.y * c + u.x * s};
                if (!cone) {
                    lo = a;
                    hi = b;
                    cone = true;
                } else {
                    if (Cross(lo, a) > 0) lo = a;
                    if (Cross(hi, b) < 0) hi = b;
                }
                far = std::max(far, dist);
            }
        }
        if (!fits) {
            restart(candidate, last);
            continue;
        }
        candidate = i;
        last = d;
        if (i == n - 1 || i == ex.minX || i == ex.maxX || i == ex.minY || i == ex.maxY)
            restart(i, d);
        ++i;
    }
    return kept;
}

// A round stroke of half width r over a path of extent b covers the path's
// convex hull widened by r but for at most b^2 / 8r at its rim: when that is
// within the tolerance, and r covers the hull's inside, the stroke of the
// hull is the stroke of the path.
bool WideAgainstExtent(double r, double b) {
    return r >= b && b * b <= 8 * r * kDeviceTolerance;
}

double Turn(const DevicePoint& o, const DevicePoint& a, const DevicePoint& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The indices of the kept points on their convex hull, in order round it
// (the monotone chain).
std::vector<size_t> HullOf(const Decoded& d, const std::vector<size_t>& kept) {
    std::vector<size_t> order(kept);
    const auto& pts = d.device;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return pts[a].x < pts[b].x || (pts[a].x == pts[b].x && pts[a].y < pts[b].y);
    });
    std::vector<size_t> hull(2 * order.size());
    size_t k = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        while (k >= 2 && Turn(pts[hull[k - 2]], pts[hull[k - 1]], pts[order[i]]) <= 0)
            --k;
        hull[k++] = order[i];
    }
    for (size_t i = order.size() - 1, lower = k + 1; i > 0; --i) {
        while (k >= lower && Turn(pts[hull[k - 2]], pts[hull[k - 1]], pts[order[i - 1]]) <= 0)
            --k;
        hull[k++] = order[i - 1];
    }
    hull.resize(k > 1 ? k - 1 : k);
    return hull;
}

// A rectangle of the given device size about the extent's centre.
std::array<Vertex, 4> Centred(const Shape& s, double w, double h, const View& view) {
    const double cx = (s.minX + s.maxX) / 2;
    const double cy = (s.minY + s.maxY) / 2;
    const double hx = w / 2 / view.scale;
    const double hy = h / 2 / view.scale;
    return {Vertex{cx - hx, cy - hy}, Vertex{cx + hx, cy - hy}, Vertex{cx + hx, cy + hy},
            Vertex{cx - hx, cy + hy}};
}

// The fill and the stroke of a polygon within one pixel, by how much of
// their extent each covers: the fill by its samples, the stroke by its
// length and width (segments strewn over a small area cover it as
// 1 - e^-(their area / its area)).
void MakeDots(Shape& s, const std::vector<DevicePoint>& pts, const Stroke& stroke, bool filled,
              const View& view) {
    double length = 0;
    for (size_t i = 1; i < pts.size(); ++i)
        length += Distance(pts[i - 1], pts[i]);
    if (s.closes) length += Distance(pts.back(), pts[0]);
    const double w = (s.maxX - s.minX) * view.scale;
    const double h = (s.maxY - s.minY) * view.scale;
    s.dot = true;
    if (filled) {
        const double area = EvenOddArea(pts, kDotSamples);
        if (area > 0 && w * h > 0) {
            const double k = std::sqrt(std::min(1.0, area / (w * h)));
            s.fillDot = Centred(s, w * k, h * k, view);
            s.fillDotShown = true;
        }
    }
    const double width = stroke.width * view.scale;
    if (width <= 0) return;
    const double dw = w + width;
    const double dh = h + width;
    const double extent =
        stroke.round ? w * h + width * (w + h) + std::numbers::pi / 4 * width * width : dw * dh;
    const double share = 1 - std::exp(-length * width / extent);
    const double k = std::sqrt(share * extent / (dw * dh));
    s.strokeDot = Centred(s, dw * k, dh * k, view);
    s.strokeDotShown = share > 0;
}

// Whether the stroke of the path covers every pixel of the picture: each
// cell of a grid over the picture lies wholly within one segment's band
// (or, with round ends and joins, one point's disc).
bool CoversPicture(Shape& s, const Stroke& stroke, const View& view) {
    const double r = stroke.width * view.scale / 2;
    if (r < kCoverWidth * std::max(view.width, view.height) || s.path.empty()) return false;
    // Only a stroke whose extent, widened by half its width, holds the
    // picture can cover it.
    if (view.X(s.minX) - r > 0 || view.X(s.maxX) + r < view.width || view.Y(s.maxY) - r > 0 ||
        view.Y(s.minY) + r < view.height)
        return false;
    const int G = kCoverCells;
    const double cw = static_cast<double>(view.width) / G;
    const double ch = static_cast<double>(view.height) / G;
    std::array<bool, kCoverCells * kCoverCells> covered{};
    int left = G * G;
    const auto corners = [&](int cx, int cy) {
        return std::array<DevicePoint, 4>{
            DevicePoint{cx * cw, cy * ch}, DevicePoint{(cx + 1) * cw, cy * ch},
            DevicePoint{cx * cw, (cy + 1) * ch}, DevicePoint{(cx + 1) * cw, (cy + 1) * ch}};
    };
    const auto mark = [&](double x0, double y0, double x1, double y1, auto&& inside) {
        const int cx0 = std::max(0, static_cast<int>(std::floor(x0 / cw)));
        const int cx1 = std::min(G - 1, static_cast<int>(std::floor(x1 / cw)));
        const int cy0 = std::max(0, static_cast<int>(std::floor(y0 / ch)));
        const int cy1 = std::min(G - 1, static_cast<int>(std::floor(y1 / ch)));
        for (int cy = cy0; cy <= cy1; ++cy) {
            for (int cx = cx0; cx <= cx1; ++cx) {
                bool& c = covered[static_cast<size_t>(cy * G + cx)];
                if (c) continue;
                ++s.coverCells;
                const auto k = corners(cx, cy);
                if (std::all_of(k.begin(), k.end(), inside)) {
                    c = true;
                    --left;
                }
            }
        }
    };
    const std::vector<DevicePoint>& d = s.device;
    const size_t segments = s.closes ? d.size() : d.size() - 1;
    for (size_t i = 0; i < segments && left > 0; ++i) {
        const DevicePoint a = d[i];
        const DevicePoint b = d[(i + 1) % d.size()];
        const double len = Distance(a, b);
        if (len > 0) {
            const DevicePoint u{(b.x - a.x) / len, (b.y - a.y) / len};
            mark(std::min(a.x, b.x) - r, std::min(a.y, b.y) - r, std::max(a.x, b.x) + r,
                 std::max(a.y, b.y) + r, [&](const DevicePoint& q) {
                     const double along = (q.x - a.x) * u.x + (q.y - a.y) * u.y;
                     const double across = (q.x - a.x) * u.y - (q.y - a.y) * u.x;
                     return along >= 0 && along <= len && std::fabs(across) <= r;
                 });
        }
        if (stroke.round)
            mark(a.x - r, a.y - r, a.x + r, a.y + r,
                 [&](const DevicePoint& q) { return Distance(q, a) <= r; });
    }
    if (stroke.round && left > 0) {
        const DevicePoint a = d.back();
        mark(a.x - r, a.y - r, a.x + r, a.y + r,
             [&](const DevicePoint& q) { return Distance(q, a) <= r; });
    }
    return left == 0;
}

void SetExtent(Shape& s, const std::vector<Point>& pts, const Extremes& e) {
    s.minX = pts[e.minX].x;
    s.maxX = pts[e.maxX].x;
    s.minY = pts[e.minY].y;
    s.maxY = pts[e.maxY].y;
}

// The path of the points at the indices, closing or not.
void SetPath(Shape& s, const Decoded& d, const std::vector<size_t>& indices, bool filled) {
    for (const size_t i : indices) {
        s.path.push_back({static_cast<double>(d.points[i].x), static_cast<double>(d.points[i].y)});
        s.device.push_back(d.device[i]);
    }
    // A closed outline ends where it began: its last point gives way to
    // the closing join.
    if (!filled && s.closes) {
        s.path.pop_back();
        s.device.pop_back();
    }
}

} // namespace

Stroke StrokeOf(const PolygonRecord& p, const RenderState& st, const View& view) {
    if (p.filled)
        return {st.lineWidth > 0 ? static_cast<double>(st.lineWidth) : 0.0, st.RoundEnds()};
    return {std::max<double>(st.lineWidth, 1.0 / view.scale), st.RoundEnds()};
}

// A shape of nothing, keeping the room its paths had.
void Clear(Shape& s, const PolygonRecord& p) {
    std::vector<Vertex> path = std::move(s.path);
    std::vector<DevicePoint> device = std::move(s.device);
    s = Shape{};
    path.clear();
    device.clear();
    s.path = std::move(path);
    s.device = std::move(device);
    s.recordPoints = p.Count();
}

void ReducePolygon(const PolygonRecord& p, const Stroke& stroke, const View& view, Shape& s) {
    Clear(s, p);
    if (p.Count() == 0) return;
    const Decoded& d = Decode(p, view);
    const Extremes e = ExtremesOf(d.points);
    SetExtent(s, d.points, e);
    s.closes = p.filled || ReturnsToStart(p);
    const std::vector<size_t>& kept = KeptPoints(d.device, e);
    const double w = (s.maxX - s.minX) * view.scale;
    const double h = (s.maxY - s.minY) * view.scale;
    if (w <= 1 && h <= 1 && kept.size() > kDotSegments + 1) {
        MakeDots(s, d.device, stroke, p.filled, view);
        return;
    }
    if (stroke.round && kept.size() > kDotSegments + 1 &&
        WideAgainstExtent(stroke.width * view.scale / 2, std::hypot(w, h))) {
        SetPath(s, d, HullOf(d, kept), true);
        s.closes = true;
        s.hull = true;
    } else {
        SetPath(s, d, kept, p.filled);
    }
    s.coversPicture = stroke.width > 0 && CoversPicture(s, stroke, view);
}

void MeasureExtent(const PolygonRecord& p, Shape& s) {
    Clear(s, p);
    s.extentOnly = true;
    if (p.Count() == 0) return;
    Point lo = p.At(0);
    Point hi = lo;
    for (size_t i = 1; i < p.Count(); ++i) {
        const Point pt = p.At(i);
        lo.x = std::min(lo.x, pt.x);
        lo.y = std::min(lo.y, pt.y);
        hi.x = std::max(hi.x, pt.x);
        hi.y = std::max(hi.y, pt.y);
    }
    s.minX = lo.x;
    s.minY = lo.y;
    s.maxX = hi.x;
    s.maxY = hi.y;
}

void PolygonAsRecorded(const PolygonRecord& p, const View& view, Shape& s) {
    Clear(s, p);
    if (p.Count() == 0) return;
    const Decoded& d = Decode(p, view);
    SetExtent(s, d.points, ExtremesOf(d.points));
    s.closes = p.filled || ReturnsToStart(p);
    std::vector<size_t> all(p.Count());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = i;
    SetPath(s, d, all, p.filled);
}

std::array<Vertex, 4> PictureRectangle(const View& view) {
    const double right = view.left + view.width / view.scale;
    const double bottom = view.top - view.height / view.scale;
    return {Vertex{view.left, bottom}, Vertex{right, bottom}, Vertex{right, view.top},
            Vertex{view.left, view.top}};
}

} // namespace scodl::inspect
