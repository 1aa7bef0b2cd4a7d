// SCODL files built byte by byte for the reader, listing and preview tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

#include "support/harness.h"

namespace scodl::test {

// The Overview's small drawing: a red triangle, 802 bytes.
inline std::string SmallDrawing() {
    return InitialColourTableRecord() +
           Bytes({216,  0,    0,    0,    242,  0,    0,    242,  40,   40,   4,
                  40,   0,    40,   0x00, 0x00, 0x00, 0x00, 0x0C, 0xCC, 0x00, 0x00,
                  0x0C, 0xCC, 0x0C, 0xCC, 0x00, 0x00, 0x00, 0x01, 128,  0});
}

// The frame of a drawing with nothing in it: 779 bytes.
inline std::string HeaderOnly() {
    return InitialColourTableRecord() + Bytes({216, 0, 0, 0, 242, 0, 0, 128, 0});
}

// A drawing: the frame, then body, then the end record.
inline std::string Drawing(const std::string& body) {
    return InitialColourTableRecord() + Bytes({216, 0, 0, 0, 242, 0, 0}) + body + Bytes({128, 0});
}

// A 16-bit value, big-endian.
inline std::string Word(int v) {
    return Bytes({(v >> 8) & 0xFF, v & 0xFF});
}

inline std::span<const uint8_t> View(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

} // namespace scodl::test
