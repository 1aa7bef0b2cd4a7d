// The SCODL reader: one typed record at a time, up to the first fault.
#include "reader.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "scodl/records.h"

namespace scodl::inspect {

namespace {

// The high byte comes first, and the value is signed: bytes 255, 254 make 0xFFFE, which is -2.
// Nothing is checked here, so the caller must know that at + 1 lies inside b.
int16_t Word(Bytes b, size_t at) {
    return static_cast<int16_t>(static_cast<uint16_t>((b[at] << 8) | b[at + 1]));
}

} // namespace

// Only the ratio of the two words matters to atan2, so their common scale needs no dividing out:
// cosine 0 with sine 32766 gives 90. Results run from -180 to 180; the pair 0, 0 has no direction
// and reads as 0.
double TextOrientationRecord::Degrees() const {
    if (cosine == 0 && sine == 0) return 0.0;
    return std::atan2(static_cast<double>(sine), static_cast<double>(cosine)) * 180.0 /
           std::numbers::pi;
}

// The name of a record whose opcode byte the reader took.
const char* NameOf(uint8_t byte) {
    Opcode op;
    return OpcodeOf(byte, &op) ? RecordName(op) : "unknown";
}

// Each case prints only the fields that the reader fills for that fault; the others may still hold
// defaults or values of an earlier record.
std::string Describe(const Problem& p) {
    char buf[160];
    switch (p.fault) {
    case Fault::None:
        return "no fault";
    case Fault::UnknownOpcode:
        std::snprintf(buf, sizeof buf, "unknown opcode %u", p.opcode);
        break;
    case Fault::CutShort:
        // ReadText fails without setting need or have, because a text has no length to compare
        // with, so it gets wording without byte counts.
        if (p.opcode == Byte(Opcode::TextString))
            std::snprintf(buf, sizeof buf,
                          "record cut short (text string without its closing byte 255)");
        else
            std::snprintf(buf, sizeof buf, "record cut short (%s record: %zu of %zu bytes)",
                          NameOf(p.opcode), p.have, p.need);
        break;
    case Fault::PolygonUnclosed:
        std::snprintf(buf, sizeof buf, "polygon without its closing flag (%s record)",
                      NameOf(p.opcode));
        break;
    case Fault::ImageRowUnended:
        std::snprintf(buf, sizeof buf, "image row without its end (row %llu, at offset %zu)",
                      static_cast<unsigned long long>(p.row), p.at);
        break;
    case Fault::BadRunUnit:
        std::snprintf(buf, sizeof buf, "bad run unit 0, %u (row %llu, at offset %zu)", p.index,
                      static_cast<unsigned long long>(p.row), p.at);
        break;
    case Fault::MissingEnd:
        return "missing end record";
    case Fault::TrailingBytes:
        std::snprintf(buf, sizeof buf, "%zu bytes after the end record", p.have);
        break;
    }
    return buf;
}

std::string FaultLine(const std::string& path, const Problem& p) {
    return path + ": offset " + std::to_string(p.offset) + ": " + Describe(p);
}

// Sets the fault and its offset only; callers fill in the other fields of problem_ first. pos_
// stays where it was, at the start of the faulty record.
Reader::Step Reader::Fail(Fault f, size_t offset) {
    failed_ = true;
    problem_.fault = f;
    problem_.offset = offset;
    return Step::Fault;
}

Reader::Step Reader::Next(Record& out) {
    // Repeats the first fault on every later call, with problem_ untouched.
    if (failed_) return Step::Fault;
    const size_t size = bytes_.size();
    // After the end record only the exact end of the bytes counts as Done, and further calls give
    // Done again.
    if (ended_) {
        if (pos_ >= size) return Step::Done;
        problem_.have = size - pos_;
        problem_.at = pos_;
        return Fail(Fault::TrailingBytes, pos_);
    }
    // Empty input ends up here too: MissingEnd at offset 0.
    if (pos_ >= size) {
        problem_.at = pos_;
        return Fail(Fault::MissingEnd, pos_);
    }

    problem_.opcode = bytes_[pos_];
    Opcode op;
    if (!OpcodeOf(bytes_[pos_], &op)) {
        problem_.at = pos_;
        return Fail(Fault::UnknownOpcode, pos_);
    }
    const int length = PayloadLength(op);
    const size_t payloadAt = pos_ + 1;
    // The colour planes lie behind the payload proper and are counted in, so one check covers
    // both. For polygons, image data and texts this is only the fixed part; their readers look for
    // the end mark themselves.
    const size_t need =
        static_cast<size_t>(length) + (op == Opcode::ColourTable ? ColourPlaneBytes : 0);
    // Written as a subtraction because it cannot wrap: pos_ < size holds here, so payloadAt is at
    // most size. An opcode as the very last byte leaves 0 bytes.
    if (size - payloadAt < need) {
        problem_.need = need;
        problem_.have = size - payloadAt;
        problem_.at = size;
        return Fail(Fault::CutShort, pos_);
    }

    // These are set before the variable-length readers run and may fail, so out means something
    // only after Step::Record.
    out.offset = pos_;
    out.opcode = op;
    const Bytes p = bytes_.subspan(payloadAt, need);
    switch (op) {
    case Opcode::ColourTable:
        out.body = ColourTableRecord{p.subspan(1, ColourPlaneBytes)};
        break;
    case Opcode::LineAttributes:
        out.body = LineAttributesRecord{p[0], Word(p, 1)};
        break;
    case Opcode::ColourPair:
        out.body = ColourPairRecord{p[0], p[1]};
        break;
    case Opcode::FilledPolygon:
    case Opcode::OutlinePolygon:
        return ReadPolygon(out, payloadAt);
    case Opcode::ImageRectangle:
        out.body = ImageRectangleRecord{Word(p, 1), Word(p, 3), Word(p, 5), Word(p, 7)};
        break;
    case Opcode::ImageData:
        return ReadImageData(out, payloadAt + 1);
    case Opcode::TextOrientation:
        out.body = TextOrientationRecord{Word(p, 0), Word(p, 2)};
        break;
    case Opcode::TextAttribute:
        out.body = TextAttributeRecord{p[0], p[1], Word(p, 2)};
        break;
    case Opcode::CharacterSize:
        out.body = CharacterSizeRecord{Word(p, 0), Word(p, 2)};
        break;
    case Opcode::TextPosition:
        out.body = TextPositionRecord{Word(p, 0), Word(p, 2)};
        break;
    case Opcode::TextString:
        return ReadText(out, payloadAt);
    case Opcode::End:
        out.body = EndRecord{};
        // Makes the next call look for trailing bytes instead of another opcode.
        ended_ = true;
        break;
    }
    out.size = 1 + need;
    pos_ = payloadAt + need;
    return Step::Record;
}

// A filled polygon has its outline index at payload byte 0, its fill index at byte 2 and its
// points from byte 3; an outline polygon has points from byte 1. pos_ still stands on the opcode,
// which tells them apart.
Reader::Step Reader::ReadPolygon(Record& out, size_t payloadAt) {
    const bool filled = bytes_[pos_] == Byte(Opcode::FilledPolygon);
    PolygonRecord poly;
    poly.filled = filled;
    poly.outline = bytes_[payloadAt];
    poly.fill = filled ? bytes_[payloadAt + 2] : poly.outline;
    const size_t first = payloadAt + (filled ? 3 : 1);
    // The end flag on the last y is the record's only end mark.
    size_t at = first;
    // One to three left-over bytes make no point, so they end the loop and the polygon counts as
    // unclosed.
    while (bytes_.size() - at >= 4) {
        // The low byte of y comes last: a y of 100 goes on, 101 closes the polygon. A flag on the
        // first point gives a polygon of one point.
        const bool last = (bytes_[at + 3] & 1) != 0;
        at += 4;
        if (last) {
            poly.points = bytes_.subspan(first, at - first);
            out.body = poly;
            out.size = at - pos_;
            pos_ = at;
            return Step::Record;
        }
    }
    problem_.at = bytes_.size();
    return Fail(Fault::PolygonUnclosed, pos_);
}

// Reads pairs of bytes until 0, 255. The stream 3, 5, 2, 7, 0, 0, 0, 255 gives two runs and one
// row of width 5. Totals are kept in 64 bits, and the pixels are not expanded.
Reader::Step Reader::ReadImageData(Record& out, size_t streamAt) {
    ImageDataRecord img;
    uint64_t rowWidth = 0;
    uint64_t rowUnits = 0;
    size_t at = streamAt;
    for (;;) {
        // img.rows counts the rows already ended, so it is also the index, from 0, of the row
        // being read.
        if (bytes_.size() - at < 2) {
            problem_.row = img.rows;
            problem_.at = at;
            return Fail(Fault::ImageRowUnended, pos_);
        }
        const uint8_t count = bytes_[at];
        const uint8_t index = bytes_[at + 1];
        if (count != 0) {
            ++img.runs;
            ++rowUnits;
            rowWidth += count;
            at += 2;
            continue;
        }
        if (index == 0) {
            // The first row has nothing to be compared with. Rows of 4 and then 6 pixels set
            // uneven and leave width at 6.
            if (img.rows > 0 && rowWidth != img.width) img.uneven = true;
            if (rowWidth > img.width) img.width = rowWidth;
            ++img.rows;
            rowWidth = 0;
            rowUnits = 0;
            at += 2;
            continue;
        }
        problem_.row = img.rows;
        problem_.at = at;
        if (index != 255) {
            problem_.index = index;
            return Fail(Fault::BadRunUnit, pos_);
        }
        // The image end after units: the last row lost its 0, 0.
        if (rowUnits != 0) return Fail(Fault::ImageRowUnended, pos_);
        at += 2;
        break;
    }
    img.stream = bytes_.subspan(streamAt, at - streamAt);
    out.body = img;
    out.size = at - pos_;
    pos_ = at;
    return Step::Record;
}

// A closing byte right at textAt gives an empty text, which is accepted.
Reader::Step Reader::ReadText(Record& out, size_t textAt) {
    for (size_t at = textAt; at < bytes_.size(); ++at) {
        if (bytes_[at] != TextStringEnd) continue;
        out.body = TextStringRecord{bytes_.subspan(textAt, at - textAt)};
        out.size = at + 1 - pos_;
        pos_ = at + 1;
        return Step::Record;
    }
    problem_.at = bytes_.size();
    return Fail(Fault::CutShort, pos_);
}

Problem CheckRecords(Bytes bytes) {
    Reader reader(bytes);
    Record r;
    for (;;) {
        switch (reader.Next(r)) {
        case Reader::Step::Record:
            break;
        case Reader::Step::Done:
            return Problem{};
        case Reader::Step::Fault:
            return reader.problem();
        }
    }
}

// count and index are overwritten for row ends and end marks too, so callers should use them only
// after Item::Run.
PixelStream::Item PixelStream::Next(uint8_t& count, uint8_t& index) {
    if (stream_.size() - pos_ < 2) return Item::ImageEnd;
    count = stream_[pos_];
    index = stream_[pos_ + 1];
    pos_ += 2;
    if (count != 0) return Item::Run;
    if (index == 0) return Item::RowEnd;
    // Moving to the end makes every later call give ImageEnd as well.
    pos_ = stream_.size();
    return Item::ImageEnd;
}

} // namespace scodl::inspect
