// Families of SCODL drawings with parameters, for the search for the
// drawing that costs the preview most against what its budget promises
// (worst_search.cpp), and for the benchmarks of the worst ones found
// (worst_drawings.h). A drawing is made from its family's parameter values
// and a seed: the same values and seed give the same bytes.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "hostile_drawings.h"

namespace scodl::families {

using hostile::Bytes;
using hostile::Drawing;
using hostile::Word;

struct Param {
    const char* name;
    double lo;
    double hi;
    bool log = false;     // searched on a logarithmic scale
    bool integer = false; // rounded to an integer
};

// The points and records of a drawing, made from values in the family's
// order; `seed` chooses the points.
using Maker = std::string (*)(const std::vector<double>& v, uint32_t seed);

struct Family {
    const char* name;
    const char* about;
    std::vector<Param> params;
    Maker make;
};

// A small, fast generator: the same sequence on every machine.
class Random {
  public:
    explicit Random(uint32_t seed) : s_(seed * 2654435761u + 1) {}
    uint32_t Next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_;
    }
    // In [0, 1).
    double Unit() { return (Next() >> 8) * (1.0 / 16777216.0); }
    int Between(int lo, int hi) { return lo + static_cast<int>(Unit() * (hi - lo + 1)); }

  private:
    uint32_t s_;
};

// Points and drawings the records fill into.
inline int Clamp16(double v) {
    return static_cast<int>(std::clamp(std::lround(v), -32767l, 32767l));
}

// A polygon record: its points' y get the end flag on the last one only.
inline std::string Polygon(const std::vector<std::pair<int, int>>& pts, bool filled,
                           int colour = 15, int fill = 40) {
    std::string s = filled ? Bytes({4, colour, 0, fill}) : Bytes({6, colour});
    s.reserve(s.size() + 4 * pts.size());
    for (size_t i = 0; i < pts.size(); ++i) {
        const int y = (pts[i].second & ~1) | (i + 1 == pts.size() ? 1 : 0);
        s += Word(pts[i].first) + Word(y);
    }
    return s;
}

inline std::string LineAttributes(double width, bool round) {
    return Bytes({216, round ? 3 : 0}) + Word(Clamp16(width));
}

inline std::string ColourPair(int outline, int fill) {
    return Bytes({242, outline & 0xFF, fill & 0xFF});
}

// At most this many points in a drawing, and this many records: the files
// stay below about 64 MB.
constexpr double kMostPoints = 16e6;
constexpr double kMostRecords = 2e6;

inline int Count(double count, double each) {
    return static_cast<int>(
        std::max(1.0, std::min({count, kMostPoints / std::max(1.0, each), kMostRecords})));
}

// A centre for record i: spread over `spread` of the frame about (cx, cy).
inline std::pair<double, double> Place(Random& r, double spread, double cx, double cy) {
    return {cx + (r.Unit() * 2 - 1) * 32000 * spread, cy + (r.Unit() * 2 - 1) * 32000 * spread};
}

// A family of polygons: its values begin with the count and the points of
// each, and the line's width, lined, round ends, filled and spread follow
// the family's own at `line` (a colours flag after them when `colours`).
// Polygons are placed in nests of `nests` about one centre, each in the
// next fill colour when `shades`; shape(r, k, cx, cy, pts) sets the points
// of polygon k about its centre.
template <typename Shape>
std::string Polygons(const std::vector<double>& v, size_t line, bool colours, int nests,
                     bool shades, uint32_t seed, Shape&& shape) {
    const int points = static_cast<int>(v[1]);
    const int count = Count(v[0], points);
    const double width = v[line + 1] > 0 ? v[line] : 0;
    Random r(seed);
    std::string s = LineAttributes(width, v[line + 2] > 0);
    std::vector<std::pair<int, int>> pts(static_cast<size_t>(points));
    double cx = 0, cy = 0;
    for (int k = 0; k < count; ++k) {
        if (k % nests == 0) std::tie(cx, cy) = Place(r, v[line + 4], 0, 0);
        shape(r, k, cx, cy, pts);
        if (colours && v[line + 5] > 0) s += ColourPair(r.Between(1, 254), r.Between(1, 254));
        s += Polygon(pts, v[line + 3] > 0, 15, shades ? 40 + k % 200 : 40);
    }
    return s;
}

// Polygons of points strewn at random in a square of `extent` units:
// scribbles within a pixel, within a few, or over the whole frame.
inline std::string Scribbles(const std::vector<double>& v, uint32_t seed) {
    const double extent = v[2];
    return Polygons(v, 3, true, 1, false, seed,
                    [&](Random& r, int, double cx, double cy, auto& pts) {
                        for (auto& p : pts)
                            p = {Clamp16(cx + (r.Unit() - 0.5) * extent),
                                 Clamp16(cy + (r.Unit() - 0.5) * extent)};
                    });
}

// Polygons that run back and forth across a band, crossing themselves at
// every turn: `extent` long, `aspect` of it across, turned by `angle`.
inline std::string Zigzags(const std::vector<double>& v, uint32_t seed) {
    const double extent = v[2];
    const double across = extent * v[3];
    const double a = v[4] * 3.14159265358979 / 180;
    return Polygons(
        v, 5, false, 1, false, seed, [&](Random&, int, double cx, double cy, auto& pts) {
            const size_t n = pts.size();
            for (size_t i = 0; i < n; ++i) {
                const double along = (i % 2 == 0 ? -0.5 : 0.5) * extent;
                const double off = (static_cast<double>(i) / static_cast<double>(n) - 0.5) * across;
                pts[i] = {Clamp16(cx + along * std::cos(a) - off * std::sin(a)),
                          Clamp16(cy + along * std::sin(a) + off * std::cos(a))};
            }
        });
}

// Points on a curve about a centre: point i of n at the radius and angle
// that at(i, n) gives.
template <typename At>
void Curve(std::vector<std::pair<int, int>>& pts, double cx, double cy, At&& at) {
    const size_t n = pts.size();
    for (size_t i = 0; i < n; ++i) {
        const auto [radius, t] = at(static_cast<double>(i), static_cast<double>(n));
        pts[i] = {Clamp16(cx + radius * std::cos(t)), Clamp16(cy + radius * std::sin(t))};
    }
}

// Rings inside each other, each a circle of `points` points: from the
// outermost `radius` in to nothing, `nesting` of them about each centre.
inline std::string Rings(const std::vector<double>& v, uint32_t seed) {
    const int nests =
        std::max(1, std::min(Count(v[0], static_cast<int>(v[1])), static_cast<int>(v[2])));
    const double radius = v[3];
    return Polygons(v, 4, false, nests, true, seed,
                    [&](Random&, int k, double cx, double cy, auto& pts) {
                        const double rr = radius * (1 - static_cast<double>(k % nests) / nests);
                        Curve(pts, cx, cy, [&](double i, double n) {
                            return std::pair{rr, 2 * 3.14159265358979 * i / n};
                        });
                    });
}

// Spirals of `points` points winding `turns` times out to `radius`: long
// smooth curves with many points to a pixel.
inline std::string Spirals(const std::vector<double>& v, uint32_t seed) {
    const double turns = v[2];
    const double radius = v[3];
    return Polygons(v, 4, false, 1, false, seed,
                    [&](Random&, int, double cx, double cy, auto& pts) {
                        Curve(pts, cx, cy, [&](double i, double n) {
                            const double f = i / n;
                            return std::pair{radius * f, 2 * 3.14159265358979 * turns * f};
                        });
                    });
}

// Strokes far wider than most of the picture, of random points spread
// over `extent`.
inline std::string WideStrokes(const std::vector<double>& v, uint32_t seed) {
    const int points = static_cast<int>(v[1]);
    const int count = Count(v[0], points);
    const double extent = v[2];
    Random r(seed);
    std::string s = LineAttributes(v[3], v[4] > 0);
    std::vector<std::pair<int, int>> pts(static_cast<size_t>(points));
    for (int k = 0; k < count; ++k) {
        const auto [cx, cy] = Place(r, v[6], 0, 0);
        for (auto& p : pts)
            p = {Clamp16(cx + (r.Unit() - 0.5) * extent), Clamp16(cy + (r.Unit() - 0.5) * extent)};
        s += Polygon(pts, v[5] > 0);
    }
    return s;
}

// Texts of `glyphs` characters at `size` and `angle`, starting about
// (x, y) and spread over `spread` of the frame; a colour change before each
// when asked.
inline std::string Texts(const std::vector<double>& v, uint32_t seed) {
    const int glyphs = static_cast<int>(v[1]);
    const int count = Count(v[0], glyphs);
    const double a = v[3] * 3.14159265358979 / 180;
    Random r(seed);
    std::string s = ColourPair(15, 15) + Bytes({244}) + Word(Clamp16(v[2])) + Word(Clamp16(v[2])) +
                    Bytes({232}) + Word(static_cast<int>(32766 * std::cos(a))) +
                    Word(static_cast<int>(32766 * std::sin(a)));
    for (int k = 0; k < count; ++k) {
        const auto [x, y] = Place(r, v[6], v[4] * 32000, v[5] * 32000);
        if (v[7] > 0) s += ColourPair(r.Between(1, 254), r.Between(1, 254));
        s += Bytes({243}) + Word(Clamp16(x)) + Word(Clamp16(y)) + Bytes({234});
        for (int j = 0; j < glyphs; ++j)
            s.push_back(static_cast<char>('A' + (k + j) % 58));
        s += Bytes({255});
    }
    return s;
}

// Images of `width` x `rows` pixels in runs of `run` pixels, each on a
// rectangle of `extent` units.
inline std::string Images(const std::vector<double>& v, uint32_t seed) {
    const int width = static_cast<int>(v[1]);
    const int rows = static_cast<int>(v[2]);
    const int count = Count(v[0], static_cast<double>(width) * rows / 4);
    const double extent = v[3];
    const int run = std::max(1, std::min(255, static_cast<int>(v[4])));
    Random r(seed);
    std::string s;
    for (int k = 0; k < count; ++k) {
        const auto [cx, cy] = Place(r, v[5], 0, 0);
        s += Bytes({220, 0}) + Word(Clamp16(cx - extent / 2)) + Word(Clamp16(cx + extent / 2)) +
             Word(Clamp16(cy + extent / 2)) + Word(Clamp16(cy - extent / 2)) + Bytes({219, 0});
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < width; x += run) {
                const int n = std::min(run, width - x);
                s += Bytes({n, r.Between(1, 254)});
            }
            s += Bytes({0, 0});
        }
        s += Bytes({0, 255});
    }
    return s;
}

// Filled rectangles of `extent` units on a side, outlined at a width.
inline std::string Rectangles(const std::vector<double>& v, uint32_t seed) {
    const int count = Count(v[0], 5);
    const double e = v[1] / 2;
    const double width = v[3] > 0 ? v[2] : 0;
    Random r(seed);
    std::string s = LineAttributes(width, v[4] > 0);
    for (int k = 0; k < count; ++k) {
        const auto [cx, cy] = Place(r, v[5], 0, 0);
        if (v[6] > 0) s += ColourPair(r.Between(1, 254), r.Between(1, 254));
        s += Polygon({{Clamp16(cx - e), Clamp16(cy - e)},
                      {Clamp16(cx + e), Clamp16(cy - e)},
                      {Clamp16(cx + e), Clamp16(cy + e)},
                      {Clamp16(cx - e), Clamp16(cy + e)},
                      {Clamp16(cx - e), Clamp16(cy - e)}},
                     true, r.Between(1, 254), r.Between(1, 254));
    }
    return s;
}

// A family of polygons' parameters: the count and points, its own, then
// the line, the fill and the spread (Polygons reads them in that order).
inline std::vector<Param> PolygonParams(double most, double fewestPoints, double mostPoints,
                                        std::vector<Param> own) {
    std::vector<Param> all = {{"count", 1, most, true, true},
                              {"points", fewestPoints, mostPoints, true, true}};
    all.insert(all.end(), own.begin(), own.end());
    all.insert(all.end(), {{"width", 1, 32767, true},
                           {"lined", 0, 1, false, true},
                           {"round", 0, 1, false, true},
                           {"filled", 0, 1, false, true},
                           {"spread", 0, 1}});
    return all;
}

inline std::vector<Param> With(std::vector<Param> all, Param more) {
    all.push_back(more);
    return all;
}

inline const std::vector<Family>& Families() {
    static const Param kColours{"colours", 0, 1, false, true};
    static const Param kSpread{"spread", 0, 1};
    static const std::vector<Family> all = {
        {"scribbles", "polygons of points strewn in a square",
         With(PolygonParams(1e6, 2, 1e5, {{"extent", 1, 65534, true}}), kColours), &Scribbles},
        {"zigzags", "polygons crossing themselves back and forth across a band",
         PolygonParams(1e5, 3, 1e5,
                       {{"extent", 4, 65534, true}, {"aspect", 0.001, 1, true}, {"angle", 0, 90}}),
         &Zigzags},
        {"rings", "circles nested inside each other",
         PolygonParams(1e5, 3, 1e5, {{"nesting", 1, 1e4, true, true}, {"radius", 1, 32767, true}}),
         &Rings},
        {"spirals", "long smooth curves with many points a pixel",
         PolygonParams(1e4, 10, 1e6, {{"turns", 1, 1e4, true}, {"radius", 1, 32767, true}}),
         &Spirals},
        {"wide",
         "strokes wider than much of the picture",
         {{"count", 1, 1e5, true, true},
          {"points", 2, 1e4, true, true},
          {"extent", 1, 65534, true},
          {"width", 1000, 32767, true},
          {"round", 0, 1, false, true},
          {"filled", 0, 1, false, true},
          kSpread},
         &WideStrokes},
        {"texts",
         "texts of many glyphs at a size, an angle and a place",
         {{"count", 1, 1e5, true, true},
          {"glyphs", 1, 4096, true, true},
          {"size", 1, 32767, true},
          {"angle", 0, 360},
          {"x", -1, 1},
          {"y", -1, 1},
          kSpread,
          kColours},
         &Texts},
        {"images",
         "images of many pixels on rectangles of any size",
         {{"count", 1, 1e4, true, true},
          {"width", 1, 4092, true, true},
          {"rows", 1, 4096, true, true},
          {"extent", 1, 65534, true},
          {"run", 1, 255, true, true},
          kSpread},
         &Images},
        {"rectangles",
         "filled rectangles of any size, outlined",
         {{"count", 1, 2e6, true, true},
          {"extent", 1, 65534, true},
          {"width", 1, 32767, true},
          {"lined", 0, 1, false, true},
          {"round", 0, 1, false, true},
          kSpread,
          kColours},
         &Rectangles},
    };
    return all;
}

inline const Family* FindFamily(const std::string& name) {
    for (const Family& f : Families())
        if (name == f.name) return &f;
    return nullptr;
}

} // namespace scodl::families
