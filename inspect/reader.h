// Reads the records of a SCODL file held in memory, one at a time. The
// decoder never reads past the bytes it is given and allocates nothing: a
// record's points, pixel stream and text are views into those bytes, so
// they must outlive the records taken from them.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "../scodl/records.h"

namespace scodl::inspect {

using Bytes = std::span<const uint8_t>;

struct ColourTableRecord {
    Bytes planes; // 768 bytes: the red, green and blue planes
};

struct LineAttributesRecord {
    uint8_t lineEnd = 0;
    int16_t width = 0; // SCODL units
};

struct ColourPairRecord {
    uint8_t outline = 0;
    uint8_t fill = 0;
};

struct Point {
    int16_t x = 0;
    int16_t y = 0; // as written: its lowest bit is the end flag
    bool last = false;
};

struct PolygonRecord {
    bool filled = false;
    uint8_t outline = 0;
    uint8_t fill = 0; // the outline index again for an outline polygon
    Bytes points;     // 4 bytes a point; the last y carries the end flag

    size_t Count() const { return points.size() / 4; }
    // Inline: the preview reads every point of a record several times.
    Point At(size_t i) const {
        const uint8_t* b = points.data() + 4 * i;
        Point p;
        p.x = static_cast<int16_t>(static_cast<uint16_t>((b[0] << 8) | b[1]));
        p.y = static_cast<int16_t>(static_cast<uint16_t>((b[2] << 8) | b[3]));
        p.last = (p.y & 1) != 0;
        return p;
    }
};

struct ImageRectangleRecord {
    int16_t left = 0;
    int16_t right = 0;
    int16_t top = 0;
    int16_t bottom = 0;
};

struct ImageDataRecord {
    Bytes stream;        // the units and row ends, up to and including 0, 255
    uint64_t rows = 0;   // rows ended by 0, 0
    uint64_t width = 0;  // pixels of the widest row
    uint64_t runs = 0;   // units in all rows
    bool uneven = false; // rows of different widths
};

struct TextOrientationRecord {
    int16_t cosine = 0; // cos x 32766
    int16_t sine = 0;   // sin x 32766

    double Degrees() const;
};

struct TextAttributeRecord {
    uint8_t codeA = 0;
    uint8_t codeB = 0;
    int16_t value = 0;
};

struct CharacterSizeRecord {
    int16_t width = 0;
    int16_t height = 0;
};

struct TextPositionRecord {
    int16_t x = 0;
    int16_t y = 0;
};

struct TextStringRecord {
    Bytes text; // without the closing 255
};

struct EndRecord {};

using RecordBody =
    std::variant<ColourTableRecord, LineAttributesRecord, ColourPairRecord, PolygonRecord,
                 ImageRectangleRecord, ImageDataRecord, TextOrientationRecord, TextAttributeRecord,
                 CharacterSizeRecord, TextPositionRecord, TextStringRecord, EndRecord>;

// An overload set for std::visit over a record's body, one function for
// each kind of record a concern handles: a kind that none takes does not
// compile, so a new record type cannot be forgotten.
template <typename... F> struct Overloaded : F... { using F::operator()...; };
template <typename... F> Overloaded(F...) -> Overloaded<F...>;

// The records that set the state the drawing records are drawn with, and
// the frame's own: they draw nothing themselves. The others draw: polygons,
// image data and text strings.
template <typename T>
concept StateRecord = std::same_as<T, ColourTableRecord> || std::same_as<T, LineAttributesRecord> ||
    std::same_as<T, ColourPairRecord> || std::same_as<T, ImageRectangleRecord> ||
    std::same_as<T, TextOrientationRecord> || std::same_as<T, TextAttributeRecord> ||
    std::same_as<T, CharacterSizeRecord> || std::same_as<T, TextPositionRecord> ||
    std::same_as<T, EndRecord>;

struct Record {
    size_t offset = 0; // of the opcode byte
    size_t size = 0;   // bytes taken, opcode and data behind the record included
    Opcode opcode = Opcode::End;
    RecordBody body;
};

enum class Fault : uint8_t {
    None,
    UnknownOpcode,   // a byte where a record should begin that is no opcode
    CutShort,        // the file ends inside a record's payload or text
    PolygonUnclosed, // the file ends before a point with the end flag
    ImageRowUnended, // the pixel stream ends, or ends the image, inside a row
    BadRunUnit,      // a unit of count 0 that is neither row end nor image end
    MissingEnd,      // the file ends without an end record
    TrailingBytes,   // bytes follow the end record
};

struct Problem {
    Fault fault = Fault::None;
    size_t offset = 0; // where the faulty record begins (or the byte at fault)
    size_t at = 0;     // where the decoder met the fault
    uint8_t opcode = 0;
    size_t need = 0; // bytes a cut-short record needed
    size_t have = 0; // and what was left
    uint64_t row = 0;
    uint8_t index = 0; // the second byte of a bad unit
};

// "unknown opcode 7", "record cut short (...)": the reason of a problem.
std::string Describe(const Problem& p);
// "FILE: offset N: reason"
std::string FaultLine(const std::string& path, const Problem& p);

class Reader {
  public:
    explicit Reader(Bytes bytes) : bytes_(bytes) {}

    enum class Step { Record, Done, Fault };

    // The next record; Done after the end record when nothing follows it,
    // Fault (see problem()) otherwise. A fault is final.
    Step Next(Record& out);
    const Problem& problem() const { return problem_; }

  private:
    Step Fail(Fault f, size_t offset);
    Step ReadPolygon(Record& out, size_t payloadAt);
    Step ReadImageData(Record& out, size_t streamAt);
    Step ReadText(Record& out, size_t textAt);

    Bytes bytes_;
    size_t pos_ = 0;
    bool ended_ = false;
    bool failed_ = false;
    Problem problem_;
};

// The first fault of bytes, Fault::None for a well-formed file.
Problem CheckRecords(Bytes bytes);

// Hands each record of bytes in turn to take, which returns false to end
// the walk there; returns the fault that ended the file, or none (after
// the end record, or when take ended it).
template <typename Take> Problem EachRecord(Bytes bytes, Take&& take) {
    Reader reader(bytes);
    Record r;
    for (;;) {
        switch (reader.Next(r)) {
        case Reader::Step::Record:
            if (!take(r)) return Problem{};
            break;
        case Reader::Step::Done:
            return Problem{};
        case Reader::Step::Fault:
            return reader.problem();
        }
    }
}

// Walks a pixel stream that the reader has accepted.
class PixelStream {
  public:
    explicit PixelStream(Bytes stream) : stream_(stream) {}

    enum class Item { Run, RowEnd, ImageEnd };
    // count and index are set for a Run. Past the end (or on a stream the
    // reader did not accept) it gives ImageEnd.
    Item Next(uint8_t& count, uint8_t& index);

  private:
    Bytes stream_;
    size_t pos_ = 0;
};

} // namespace scodl::inspect
