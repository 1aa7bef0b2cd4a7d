/*
 * Walks the file record by record, skipping others by length and copying each polygon's payload
 * and points in file order; an unknown opcode ends the walk as the end record does, since its
 * length can't be told.
 */
#include "decoded_polygons.h"

#include "scodl/records.h"

namespace scodl::test {

std::vector<DecodedPolygon> Polygons(const std::string& scodl) {
    std::vector<DecodedPolygon> out;
    auto byte = [&](size_t i) { return static_cast<uint8_t>(scodl[i]); };
    auto word = [&](size_t i) { return static_cast<int16_t>((byte(i) << 8) | byte(i + 1)); };
    size_t at = 0;
    while (at < scodl.size()) {
        Opcode op;
        if (!OpcodeOf(byte(at++), &op) || op == Opcode::End) break;
        const int length = PayloadLength(op);
        if (op == Opcode::ColourTable) at += ColourPlaneBytes;
        if (op != Opcode::FilledPolygon && op != Opcode::OutlinePolygon) {
            at += static_cast<size_t>(length);
            continue;
        }
        DecodedPolygon p;
        p.opcode = Byte(op);
        for (int i = 0; i < length && at < scodl.size(); ++i)
            p.payload.push_back(byte(at++));
        while (at + 4 <= scodl.size()) {
            DecodedPoint pt{word(at), word(at + 2)};
            at += 4;
            p.points.push_back(pt);
            // The low bit of y marks a polygon's last point: y = 7 ends the list, y = 6 goes on.
            if (pt.y & 1) break;
        }
        out.push_back(p);
    }
    return out;
}

} // namespace scodl::test
