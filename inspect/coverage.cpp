// The even-odd coverage of a polygon, sample row by sample row.
#include "coverage.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace scodl::inspect {

namespace {

// An edge over the sample rows from top (taken) to bottom (not taken), so
// that a vertex two edges share is crossed once.
struct Edge {
    double top = 0;
    double bottom = 0;
    double x = 0;     // at top
    double slope = 0; // x per y
};

// The edges of the closed polygon that reach into the rows from low to high.
std::vector<Edge> EdgesWithin(std::span<const DevicePoint> points, double low, double high) {
    std::vector<Edge> edges;
    const size_t n = points.size();
    edges.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        DevicePoint a = points[i];
        DevicePoint b = points[(i + 1) % n];
        if (a.y == b.y) continue;
        if (a.y > b.y) std::swap(a, b);
        if (b.y <= low || a.y >= high) continue;
        const double slope = (b.x - a.x) / (b.y - a.y);
        edges.push_back({a.y, b.y, a.x, slope});
    }
    std::sort(edges.begin(), edges.end(),
              [](const Edge& a, const Edge& b) { return a.top < b.top; });
    return edges;
}

// Hands take(i, xs) the crossings, in no order, of the sample rows y =
// first + i step for i from 0 to count - 1.
template <typename Take>
void EachSampleRow(const std::vector<Edge>& edges, double first, double step, int count,
                   Take&& take) {
    std::vector<uint32_t> active;
    std::vector<double> xs;
    size_t next = 0;
    for (int i = 0; i < count; ++i) {
        const double y = first + step * i;
        for (; next < edges.size() && edges[next].top <= y; ++next)
            active.push_back(static_cast<uint32_t>(next));
        xs.clear();
        size_t kept = 0;
        for (const uint32_t a : active) {
            const Edge& e = edges[a];
            if (e.bottom <= y) continue;
            active[kept++] = a;
            xs.push_back(e.x + (y - e.top) * e.slope);
        }
        active.resize(kept);
        take(i, xs);
    }
}

// The sample columns of one pixel, as bits.
constexpr uint64_t kPixelColumns = (uint64_t{1} << kCoverageSampleColumns) - 1;

struct Box {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
};

Box BoxOf(std::span<const DevicePoint> points) {
    Box b{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const DevicePoint& p : points) {
        b.minX = std::min(b.minX, p.x);
        b.maxX = std::max(b.maxX, p.x);
        b.minY = std::min(b.minY, p.y);
        b.maxY = std::max(b.maxY, p.y);
    }
    return b;
}

} // namespace

CoverageMask EvenOddCoverage(std::span<const DevicePoint> points, int width, int height) {
    CoverageMask m;
    if (points.size() < 3) return m;
    const Box b = BoxOf(points);
    const int x0 = static_cast<int>(std::max(0.0, std::floor(b.minX)));
    const int x1 = static_cast<int>(std::min<double>(width, std::ceil(b.maxX)));
    const int y0 = static_cast<int>(std::max(0.0, std::floor(b.minY)));
    const int y1 = static_cast<int>(std::min<double>(height, std::ceil(b.maxY)));
    if (x0 >= x1 || y0 >= y1) return m;
    m.left = x0;
    m.top = y0;
    m.width = x1 - x0;
    m.height = y1 - y0;
    m.stride = (m.width + 3) & ~3;
    m.alpha.assign(static_cast<size_t>(m.stride) * static_cast<size_t>(m.height), 0);
    const std::vector<Edge> edges = EdgesWithin(points, y0, y1);
    // Each sample row is split into kCoverageSampleColumns columns a pixel:
    // a crossing toggles the columns from its own on, so that after a
    // running parity each bit says whether its sample is inside. No sort:
    // the work is the crossings and the samples, however the edges cross.
    constexpr int C = kCoverageSampleColumns;
    constexpr int S = kCoverageSampleRows;
    const size_t columns = static_cast<size_t>(m.width) * C;
    std::vector<uint64_t> toggles(columns / 64 + 1, 0);
    std::vector<uint16_t> inside(static_cast<size_t>(m.width), 0);
    EachSampleRow(edges, y0 + 0.5 / S, 1.0 / S, m.height * S, [&](int i, std::vector<double>& xs) {
        for (const double x : xs) {
            const double at = std::floor((x - x0) * C + 0.5);
            if (at >= static_cast<double>(columns)) continue;
            const size_t bit = at <= 0 ? 0 : static_cast<size_t>(at);
            toggles[bit / 64] ^= uint64_t{1} << (bit % 64);
        }
        uint64_t carry = 0;
        for (size_t k = 0; k < toggles.size(); ++k) {
            uint64_t v = toggles[k];
            for (int shift = 1; shift < 64; shift *= 2)
                v ^= v << shift;
            v ^= carry;
            carry = (v >> 63) != 0 ? ~uint64_t{0} : 0;
            toggles[k] = v;
        }
        for (size_t c = 0; c < inside.size(); ++c)
            inside[c] += static_cast<uint16_t>(
                std::popcount((toggles[c * C / 64] >> (c * C % 64)) & kPixelColumns));
        std::fill(toggles.begin(), toggles.end(), 0);
        if (i % S != S - 1) return;
        uint8_t* row = m.alpha.data() + static_cast<size_t>(i / S) * static_cast<size_t>(m.stride);
        for (size_t c = 0; c < inside.size(); ++c)
            row[c] = static_cast<uint8_t>((inside[c] * 255 + S * C / 2) / (S * C));
        std::fill(inside.begin(), inside.end(), 0);
    });
    return m;
}

double EvenOddArea(std::span<const DevicePoint> points, int rows) {
    if (points.size() < 3 || rows <= 0) return 0;
    const Box b = BoxOf(points);
    const double w = b.maxX - b.minX;
    const double h = b.maxY - b.minY;
    if (w <= 0 || h <= 0) return 0;
    // A sample grid of `rows` rows and 64 columns over the box, each row
    // one word of parity toggles: an edge toggles, in each sample row it
    // crosses, the columns from its crossing on. No edge list and no sort,
    // however crowded the polygon.
    constexpr int kColumns = 64;
    std::vector<uint64_t> toggles(static_cast<size_t>(rows), 0);
    const double stepY = h / rows;
    const double perColumn = kColumns / w;
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i) {
        DevicePoint a = points[i];
        DevicePoint e = points[(i + 1) % n];
        if (a.y == e.y) continue;
        if (a.y > e.y) std::swap(a, e);
        // Sample rows at minY + (k + 1/2) stepY with a.y <= y < e.y, and
        // the column from which each crossing toggles.
        const int first = std::max(0, static_cast<int>(std::ceil((a.y - b.minY) / stepY - 0.5)));
        const int last = std::min(rows, static_cast<int>(std::ceil((e.y - b.minY) / stepY - 0.5)));
        const double slope = (e.x - a.x) / (e.y - a.y) * stepY * perColumn;
        double at = ((a.x - b.minX) +
                     ((b.minY + (first + 0.5) * stepY) - a.y) * (e.x - a.x) / (e.y - a.y)) *
                        perColumn +
                    0.5;
        for (int k = first; k < last; ++k, at += slope) {
            const int c = static_cast<int>(std::clamp(at, 0.0, 64.0));
            if (c < kColumns) toggles[static_cast<size_t>(k)] ^= uint64_t{1} << c;
        }
    }
    int inside = 0;
    for (uint64_t v : toggles) {
        for (int shift = 1; shift < 64; shift *= 2)
            v ^= v << shift;
        inside += std::popcount(v);
    }
    return w * h * inside / (static_cast<double>(rows) * kColumns);
}

} // namespace scodl::inspect
