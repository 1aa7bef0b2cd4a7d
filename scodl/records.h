// The SCODL record catalogue: opcodes and the payload length that each
// opcode fixes. Shared by the writer and by the readers of SCODL files.
#pragma once

#include <cstdint>

namespace scodl {

constexpr uint8_t OpColourTable = 248;     // 0xF8: payload 0, then 768 bytes of colour planes
constexpr uint8_t OpLineAttributes = 216;  // 0xD8: line end, width (big-endian)
constexpr uint8_t OpColourPair = 242;      // 0xF2: outline index, fill index
constexpr uint8_t OpFilledPolygon = 4;     // outline index, 0, fill index; then points
constexpr uint8_t OpOutlinePolygon = 6;    // outline index; then points
constexpr uint8_t OpImageRectangle = 220;  // 0xDC: 0, left, right, top, bottom
constexpr uint8_t OpImageData = 219;       // 0xDB: 0; then the run-length pixel stream
constexpr uint8_t OpTextOrientation = 232; // 0xE8: cos x 32766, sin x 32766
constexpr uint8_t OpTextAttribute = 233;   // 0xE9: code A, code B, value
constexpr uint8_t OpCharacterSize = 244;   // 0xF4: width, height
constexpr uint8_t OpTextPosition = 243;    // 0xF3: x, y
constexpr uint8_t OpTextString = 234;      // 0xEA: the text's bytes, then 255
constexpr uint8_t OpEnd = 128;             // 0x80: 0

constexpr int ColourPlaneBytes = 768;
constexpr int ColourTableRecordBytes = 2 + ColourPlaneBytes; // 770 with the opcode
constexpr uint8_t TextStringEnd = 255;

// Payload bytes after the opcode (the colour table's 768 plane bytes and the
// data written behind polygon, image data and text string records excluded);
// -1 for a byte that is no opcode of the catalogue.
constexpr int PayloadLength(uint8_t opcode) {
    switch (opcode) {
    case OpColourTable:
        return 1;
    case OpLineAttributes:
        return 3;
    case OpColourPair:
        return 2;
    case OpFilledPolygon:
        return 3;
    case OpOutlinePolygon:
        return 1;
    case OpImageRectangle:
        return 9;
    case OpImageData:
        return 1;
    case OpTextOrientation:
    case OpTextAttribute:
    case OpCharacterSize:
    case OpTextPosition:
        return 4;
    case OpTextString:
        return 0;
    case OpEnd:
        return 1;
    default:
        return -1;
    }
}

} // namespace scodl
