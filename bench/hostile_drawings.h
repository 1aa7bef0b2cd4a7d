// Small SCODL files that cost a preview most for their size: many long
// texts turned at an angle, filled zigzags that run across the width,
// full-frame fills, wide round strokes, many hairline triangles. The
// benchmark times their previews against what the budget promises; the
// tests check, by work units and never by time, that the budget holds them.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace scodl::hostile {

inline std::string Word(int v) {
    return {static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
}

inline std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

// A whole file around body: the colour table record (the initial table's
// first bytes do not matter to a preview: any entries), the line attributes
// and colour pair records, and the end record.
inline std::string Drawing(const std::string& body) {
    std::string table = Bytes({248, 0});
    for (int i = 0; i < 768; ++i)
        table.push_back(static_cast<char>((i * 37) & 0xFF));
    return table + Bytes({216, 0, 0, 0, 242, 0, 0}) + body + Bytes({128, 0});
}

// n texts of `glyphs` characters at `degrees`, of the largest character
// size the format has, starting near the frame's edge or spread over it.
inline std::string Texts(int n, int glyphs, double degrees, bool nearEdge, int size = 32767) {
    const double a = degrees * 3.14159265358979 / 180;
    std::string s = Bytes({242, 15, 15, 244}) + Word(size) + Word(size);
    for (int i = 0; i < n; ++i) {
        const int x = nearEdge ? 30000 - (i * 7) % 2000 : -16000 + (i * 37) % 32000;
        const int y = nearEdge ? -30000 + (i * 11) % 2000 : -16000 + (i * 91) % 32000;
        s += Bytes({232}) + Word(static_cast<int>(32766 * std::cos(a))) +
             Word(static_cast<int>(32766 * std::sin(a))) + Bytes({243}) + Word(x) + Word(y) +
             Bytes({234});
        for (int j = 0; j < glyphs; ++j)
            s.push_back(static_cast<char>('A' + (i + j) % 26));
        s += Bytes({255});
    }
    return s;
}

// n filled polygons of `points` points that zigzag across the whole width.
inline std::string Zigzags(int n, int points) {
    std::string s;
    for (int k = 0; k < n; ++k) {
        s += Bytes({4, 15, 0, 40});
        for (int i = 0; i < points; ++i) {
            const int x = i % 2 == 0 ? -32000 : 32000;
            const int y = -32000 + (64000 * i / points) + k * 3;
            s += Word(x) + Word((y & ~1) | (i + 1 == points ? 1 : 0));
        }
    }
    return s;
}

inline std::string FullFrameRectangles(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += Bytes({4, 40, 0, 40}) + Word(-32767) + Word(-32766) + Word(32767) + Word(-32766) +
             Word(32767) + Word(32766) + Word(-32767) + Word(32767);
    return s;
}

// n small outline triangles one device pixel wide, as a converted drawing
// of hairlines holds them.
inline std::string HairlineTriangles(int n) {
    std::string s;
    uint32_t seed = 7;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % 64000) - 32000;
    };
    for (int i = 0; i < n; ++i) {
        const int x0 = next(), y0 = next() & ~1;
        s += Bytes({6, 15}) + Word(x0) + Word(y0) + Word(next()) + Word(next() & ~1) +
             Word(next()) + Word(next() & ~1) + Word(x0) + Word(y0 | 1);
    }
    return s;
}

// n polygons of `points` points strewn at random in a square of `extent`
// units each, spread over the frame: within a pixel at 1024 for an extent
// of 64.
inline std::string Clusters(int n, int points, int extent, bool filled, uint32_t seed = 3) {
    std::string s;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) & 0xFFFF);
    };
    for (int k = 0; k < n; ++k) {
        const int cx = next() % 60000 - 30000;
        const int cy = next() % 60000 - 30000;
        s += filled ? Bytes({4, 15, 0, 40}) : Bytes({6, 15});
        for (int i = 0; i < points; ++i) {
            const int y = cy + next() % extent;
            s += Word(cx + next() % extent) + Word((y & ~1) | (i + 1 == points ? 1 : 0));
        }
    }
    return s;
}

inline std::string LineAttributes(int width, bool round) {
    return Bytes({216, round ? 3 : 0}) + Word(width);
}

// Texts as Texts makes them, starting near the corner the 45 degree
// baseline crosses the whole frame from.
inline std::string TextsFromCorner(int n, int glyphs, int size) {
    std::string s = Bytes({242, 15, 15, 244}) + Word(size) + Word(size);
    for (int i = 0; i < n; ++i) {
        s += Bytes({232}) + Word(23169) + Word(23169) + Bytes({243}) +
             Word(-30000 + (i * 7) % 2000) + Word(-30000 + (i * 11) % 2000) + Bytes({234});
        for (int j = 0; j < glyphs; ++j)
            s.push_back(static_cast<char>('A' + (i + j) % 26));
        s += Bytes({255});
    }
    return s;
}

struct Case {
    const char* name;
    std::string file;
    int size;
    const char* format = nullptr; // only in this format, or in each
};

// The shapes that once broke the budget's promise, and the ordinary
// drawing that once was simplified for nothing.
inline std::vector<Case> Cases() {
    return {
        {"Texts1000x4096At45NearEdge_8192", Drawing(Texts(1000, 4096, 45, true, 1500)), 8192},
        {"Texts20000x4096At45_1024", Drawing(Texts(20000, 4096, 45, false, 1500)), 1024},
        {"Texts1000x1000At30_8192", Drawing(Texts(1000, 1000, 30, false, 1500)), 8192},
        {"Zigzags100x8000_8192", Drawing(Zigzags(100, 8000)), 8192},
        {"Zigzags100x8000_4096", Drawing(Zigzags(100, 8000)), 4096},
        {"Texts300x4096At45_8192", Drawing(Texts(300, 4096, 45, false, 1500)), 8192},
        {"HugeTexts60x4096At45_8192", Drawing(Texts(60, 4096, 45, false)), 8192},
        {"FullFrameRectangles1000_8192", Drawing(FullFrameRectangles(1000)), 8192},
        {"HairlineTriangles5000_1024", Drawing(HairlineTriangles(5000)), 1024},
        // Geometry the device cannot resolve, which cost the drawing
        // library what it drew rather than what it showed.
        {"HairlineClusters200x8000In64_1024", Drawing(Clusters(200, 8000, 64, false)), 1024, "png"},
        {"HairlineClusters200x8000In64_4096", Drawing(Clusters(200, 8000, 64, false)), 4096, "png"},
        {"FilledClusters200x8000In64_1024", Drawing(Clusters(200, 8000, 64, true)), 1024, "png"},
        {"RoundClusters30x8000In64Width64_1024",
         Drawing(LineAttributes(64, true) + Clusters(30, 8000, 64, false)), 1024, "png"},
        {"HairlineClusters30x8000In1920_1024", Drawing(Clusters(30, 8000, 1920, false)), 1024,
         "png"},
        {"WideRoundOutlines40x8000_4096",
         Drawing(LineAttributes(32767, true) + Clusters(40, 8000, 60000, false)), 4096, "pdf"},
        {"WideRoundLines100000x2_4096",
         Drawing(LineAttributes(32767, true) + Clusters(100000, 2, 60000, false)), 4096, "pdf"},
        {"Texts1000x4096At45FromCorner_8192", Drawing(TextsFromCorner(1000, 4096, 1500)), 8192,
         "png"},
    };
}

} // namespace scodl::hostile
