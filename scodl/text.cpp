// The five records of each text command.
#include "text.h"

#include <cstring>

#include "orientation.h"
#include "writer.h"

namespace scodl {

namespace {

struct CodeBytes {
    uint8_t a, b;
};
// Code bytes of the text attribute record for attribute codes 0 to 4; any
// other code takes those of code 0.
constexpr CodeBytes kAttributeCodes[5] = {{2, 26}, {2, 26}, {4, 27}, {8, 28}, {2, 26}};

// The low 16 bits of a value scaled by ScaleFactor, without clamp or flag.
int16_t Scaled16(ScodlWriter& w, int16_t v) {
    return Wrap16(Scaled(w, v));
}

// The four records before a text's string, each an opcode and two words:
// orientation, attribute, character size, position.
struct TextHead {
    struct Record {
        Opcode opcode;
        int32_t first, second;
    } records[4];
};
constexpr size_t kTextHeadBytes = 4 * 5;

uint16_t WriteFour(ScodlWriter& w, Opcode opcode, int32_t first, int32_t second) {
    uint8_t* s = w.out.RecordScratch;
    PutWord(s, first);
    PutWord(s + 2, second);
    return WriteRecord(w, opcode, s, PayloadLength(opcode), nullptr, 0);
}

// The byte 255 ends a text string record, so it never stands inside one.
bool InText(char c) {
    return static_cast<uint8_t>(c) != TextStringEnd;
}

int16_t TextLength(const char* text) {
    int16_t n = 0;
    for (const char* c = text; *c != '\0'; ++c)
        if (InText(*c)) ++n;
    return n;
}

// The records of one text. When all of them fit the buffer as it stands
// they go straight in, as the puts would put them; otherwise one record
// and one byte at a time, so that a write-out, and a failed one, comes at
// the same byte.
Status WriteTextRecords(ScodlWriter& w, const TextHead& head, const char* text) {
    static_assert(
        PayloadLength(Opcode::TextOrientation) == 4 && PayloadLength(Opcode::TextAttribute) == 4 &&
        PayloadLength(Opcode::CharacterSize) == 4 && PayloadLength(Opcode::TextPosition) == 4);
    OutputStream& s = w.out.stream;
    const size_t length = std::strlen(text);
    if (kTextHeadBytes + length + 2 <= s.Room()) {
        uint8_t* t = s.Tail();
        for (const TextHead::Record& r : head.records) {
            t[0] = Byte(r.opcode);
            PutWord(t + 1, r.first);
            PutWord(t + 3, r.second);
            t += 5;
        }
        *t++ = Byte(Opcode::TextString);
        for (size_t i = 0; i < length; ++i) {
            *t = static_cast<uint8_t>(text[i]);
            t += InText(text[i]) ? 1 : 0;
        }
        *t++ = TextStringEnd;
        s.Commit(static_cast<size_t>(t - s.Tail()));
        return 1;
    }
    for (const TextHead::Record& r : head.records)
        if (!WriteFour(w, r.opcode, r.first, r.second)) return ResetPath(w);
    if (!PutByte(w, Byte(Opcode::TextString))) return 0;
    for (const char* c = text; *c != '\0'; ++c)
        if (InText(*c) && !PutByte(w, static_cast<uint8_t>(*c))) return 0;
    return PutByte(w, TextStringEnd);
}

} // namespace

Status WriteText(ScodlWriter& w, int16_t x, int16_t y, int16_t size, int16_t angle, int16_t code,
                 int16_t attrsize, int16_t seventh, int16_t eighth, const char* text) {
    (void)seventh, (void)eighth;
    // Only whole degrees take effect.
    const UnitVector u = w.orientations.Get(Div16(angle, 10));
    const CodeBytes bytes = code >= 0 && code <= 4 ? kAttributeCodes[code] : kAttributeCodes[0];
    const int16_t values[4] = {attrsize, size, x, y};
    int32_t scaled[4];
    ScaledFour(w, values, scaled);
    const int16_t a = Wrap16(scaled[0]);
    const int16_t width = Wrap16(scaled[1]);
    const TextHead head{
        {{Opcode::TextOrientation, u.cosine, u.sine},
         {Opcode::TextAttribute, bytes.a << 8 | bytes.b, Div32(int32_t{a} * 32766, 100)},
         {Opcode::CharacterSize, width, width},
         {Opcode::TextPosition, Wrap16(scaled[2]), Wrap16(scaled[3])}}};
    return WriteTextRecords(w, head, text);
}

Status WriteBaselineText(ScodlWriter& w, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                         int16_t fifth, int16_t y3, int16_t seventh, int16_t eighth,
                         const char* text) {
    (void)fifth, (void)seventh, (void)eighth;
    const int16_t length = TextLength(text);
    const int16_t dx = Sub16(x2, x1);
    // An empty text has no spacing rather than a division by zero.
    const int16_t spacing = length == 0 ? 0 : Div16(dx, length);
    const int16_t height = Scaled16(w, Sub16(y3, y1));
    const int16_t width = Scaled16(w, spacing);
    // The run is never negative: a difference of -32,768 is 32,768 long.
    const int32_t run = dx < 0 ? -int32_t{dx} : int32_t{dx};
    const int32_t rise = width < 0 ? Sub16(y1, y2) : Sub16(y2, y1);
    const UnitVector u = BaselineOrientation(rise, run);
    const TextHead head{{{Opcode::TextOrientation, u.cosine, u.sine},
                         {Opcode::TextAttribute, (2 << 8) | 26, 0},
                         {Opcode::CharacterSize, width, height},
                         {Opcode::TextPosition, Scaled16(w, x1), Scaled16(w, y1)}}};
    return WriteTextRecords(w, head, text);
}

Status WriteChar(ScodlWriter& w, int16_t x, int16_t y, int16_t size, int16_t angle,
                 int16_t charcode) {
    const char text[2] = {static_cast<char>(Low8(charcode)), '\0'};
    return WriteText(w, x, y, size, angle, 1, 0, 0, 0, text);
}

Status SetFont(ScodlWriter&, const char*, int16_t, int16_t, int16_t) {
    return 1;
}

double TextAngle(int32_t y, int32_t x) {
    return BaselineAngle(y, x);
}

} // namespace scodl
