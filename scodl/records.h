// The SCODL record catalogue: opcodes and the payload length that each
// opcode fixes. Shared by the writer and by the readers of SCODL files.
#pragma once

#include <cstdint>

namespace scodl {

// The record catalogue, one row a record: its enumerator, its opcode, the
// payload bytes after the opcode (the colour table's 768 plane bytes and the
// data written behind polygon, image data and text string records
// excluded) and its name as the listing shows it. The opcode type, the
// payload lengths, the names and the one check of a byte read from a file
// follow from it; the reader's decoding is a switch over Opcode, which the
// build stops at when a record is left out.
#define SCODL_RECORDS(X)                                                                           \
    X(ColourTable, 248, 1, "colour table")         /* 0, then 768 bytes of colour planes */        \
    X(LineAttributes, 216, 3, "line attributes")   /* line end, width (big-endian) */              \
    X(ColourPair, 242, 2, "colour pair")           /* outline index, fill index */                 \
    X(FilledPolygon, 4, 3, "filled polygon")       /* outline index, 0, fill index; then points */ \
    X(OutlinePolygon, 6, 1, "outline polygon")     /* outline index; then points */                \
    X(ImageRectangle, 220, 9, "image rectangle")   /* 0, left, right, top, bottom */               \
    X(ImageData, 219, 1, "image data")             /* 0; then the run-length pixel stream */       \
    X(TextOrientation, 232, 4, "text orientation") /* cos x 32766, sin x 32766 */                  \
    X(TextAttribute, 233, 4, "text attribute")     /* code A, code B, value */                     \
    X(CharacterSize, 244, 4, "character size")     /* width, height */                             \
    X(TextPosition, 243, 4, "text position")       /* x, y */                                      \
    X(TextString, 234, 0, "text string")           /* the text's bytes, then 255 */                \
    X(End, 128, 1, "end")                          /* 0 */

#define SCODL_RECORD_ENUMERATOR(name, code, payload, words) name = code,
enum class Opcode : uint8_t { SCODL_RECORDS(SCODL_RECORD_ENUMERATOR) };
#undef SCODL_RECORD_ENUMERATOR

constexpr uint8_t Byte(Opcode op) {
    return static_cast<uint8_t>(op);
}

// Payload bytes after the opcode.
constexpr int PayloadLength(Opcode op) {
    switch (op) {
#define SCODL_RECORD_PAYLOAD(name, code, payload, words)                                           \
    case Opcode::name:                                                                             \
        return payload;
        SCODL_RECORDS(SCODL_RECORD_PAYLOAD)
#undef SCODL_RECORD_PAYLOAD
    }
    return -1; // not reached: the switch has every record
}

// The record's name as the listing shows it ("filled polygon").
constexpr const char* RecordName(Opcode op) {
    switch (op) {
#define SCODL_RECORD_NAME(name, code, payload, words)                                              \
    case Opcode::name:                                                                             \
        return words;
        SCODL_RECORDS(SCODL_RECORD_NAME)
#undef SCODL_RECORD_NAME
    }
    return "unknown"; // not reached
}

// A byte read where a record begins, checked against the catalogue once:
// true, with the opcode it is, or false for a byte that opens no record.
constexpr bool OpcodeOf(uint8_t byte, Opcode* op) {
    switch (byte) {
#define SCODL_RECORD_CASE(name, code, payload, words)                                              \
    case code:                                                                                     \
        *op = Opcode::name;                                                                        \
        return true;
        SCODL_RECORDS(SCODL_RECORD_CASE)
#undef SCODL_RECORD_CASE
    }
    return false;
}

constexpr int ColourPlaneBytes = 768;
constexpr int ColourTableRecordBytes = 2 + ColourPlaneBytes; // 770 with the opcode
constexpr uint8_t TextStringEnd = 255;

} // namespace scodl
