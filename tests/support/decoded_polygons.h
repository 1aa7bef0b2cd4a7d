// Test support: the polygon records of a SCODL file, decoded just far enough
// to compare points.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace scodl::test {

struct DecodedPoint {
    int16_t x = 0;
    int16_t y = 0;
    bool operator==(const DecodedPoint&) const = default;
};

struct DecodedPolygon {
    uint8_t opcode = 0;
    std::vector<uint8_t> payload;
    std::vector<DecodedPoint> points; // as written: scaled, with marks
};

// The polygon records of a file, in order. Other records are passed over by
// their payload lengths; decoding stops at the end record.
std::vector<DecodedPolygon> Polygons(const std::string& scodl);

} // namespace scodl::test
