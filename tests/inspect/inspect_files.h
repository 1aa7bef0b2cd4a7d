// SCODL records built byte by byte for the reader, listing and preview tests, and their views.
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "support/records.h"

namespace scodl::test {

// The lines of a text, without their ends.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

inline std::span<const uint8_t> View(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// The shapes that cost a preview most, made as small as a test wants them.

// A polygon of n points spread over the whole frame at random (the same
// ones for the same seed), in white (15) and red (40).
inline std::string RandomPolygon(int n, bool filled, unsigned seed = 1) {
    std::string s = filled ? Bytes({4, 15, 0, 40}) : Bytes({6, 15});
    for (int i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int x = static_cast<int>((seed >> 8) % 64000) - 32000;
        seed = seed * 1103515245u + 12345u;
        const int y = ((static_cast<int>((seed >> 8) % 64000) - 32000) & ~1) | (i + 1 == n);
        s += Word(x) + Word(y);
    }
    return s;
}

// A red rectangle over the whole frame.
inline std::string FullFrameRectangle() {
    return Bytes({4, 40, 0, 40}) + Word(-32767) + Word(-32766) + Word(32767) + Word(-32766) +
           Word(32767) + Word(32766) + Word(-32767) + Word(32767);
}

// The image rectangle over the whole frame, and an image of 2 x 2 pixels.
inline std::string FullFrameImageRectangle() {
    return Bytes({220, 0}) + Word(-32767) + Word(32767) + Word(32767) + Word(-32767);
}
inline std::string TinyImage() {
    return Bytes({219, 0, 1, 40, 1, 15, 0, 0, 1, 15, 1, 40, 0, 0, 0, 255});
}

// A text string of n bytes at (x, y), after its orientation record.
inline std::string TextAt(int x, int y, double degrees, size_t n) {
    const double r = degrees * 3.14159265358979 / 180;
    std::string s = Bytes({232}) + Word(static_cast<int>(32766 * std::cos(r))) +
                    Word(static_cast<int>(32766 * std::sin(r))) + Bytes({243}) + Word(x) + Word(y) +
                    Bytes({234});
    for (size_t i = 0; i < n; ++i)
        s.push_back(static_cast<char>('A' + i % 26));
    return s + Bytes({255});
}

// The character size record.
inline std::string CharacterSize(int width, int height) {
    return Bytes({244}) + Word(width) + Word(height);
}

} // namespace scodl::test
