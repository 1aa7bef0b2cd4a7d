// Fill and outline attributes and the line attributes and colour pair records.
#include "attributes.h"

#include "writer.h"

namespace scodl {

namespace {

uint16_t WriteLineAttributes(ScodlWriter& w, uint16_t width) {
    uint8_t* s = w.out.RecordScratch;
    s[0] = Low8(w.draw.LineEnd);
    s[1] = High8(width);
    s[2] = Low8(width);
    return WriteRecord(w, Opcode::LineAttributes, s, PayloadLength(Opcode::LineAttributes), nullptr,
                       0);
}

uint16_t WriteColourPair(ScodlWriter& w, uint16_t outline, uint16_t fill) {
    uint8_t* s = w.out.RecordScratch;
    s[0] = Low8(outline);
    s[1] = Low8(fill);
    return WriteRecord(w, Opcode::ColourPair, s, PayloadLength(Opcode::ColourPair), nullptr, 0);
}

// The low 16 bits of the width scaled, as Scaled gives them, remembered
// for the writer's scale factor. A factor that is no number is never equal
// to the one remembered, and each width is scaled anew.
uint16_t ScaledWidth(ScodlWriter& w, int16_t width) {
    LineWidthMemo& m = w.widths;
    if (!(m.factor == w.ScaleFactor)) {
        m.factor = w.ScaleFactor;
        for (int32_t& held : m.width)
            held = LineWidthMemo::kEmpty;
    }
    const int slot = width & (LineWidthMemo::kSlots - 1);
    if (m.width[slot] != width) {
        m.width[slot] = width;
        m.scaled[slot] = static_cast<uint16_t>(Scaled(w, width));
    }
    return m.scaled[slot];
}

} // namespace

Status NoFill(ScodlWriter& w) {
    w.draw.FillOff = 1;
    return 1;
}

Status SetFillColour(ScodlWriter& w, int16_t c, int16_t m, int16_t y, int16_t k) {
    DrawState& d = w.draw;
    d.FillIndex = FindColour(w.colours, c, m, y, k);
    if (d.OutlineOff) d.OutlineIndex = d.FillIndex;
    if (!WriteColourPair(w, d.OutlineIndex, d.FillIndex)) return ResetPath(w);
    d.FillOff = 0;
    return 1;
}

Status SetBitmapFill(ScodlWriter& w, const int16_t values[16], const uint8_t* pattern) {
    (void)pattern; // a SCODL file has no fill patterns
    return SetFillColour(w, values[6], values[7], values[8], values[9]);
}

Status NoOutline(ScodlWriter& w) {
    DrawState& d = w.draw;
    if (!WriteLineAttributes(w, 0)) return ResetPath(w);
    d.OutlineOff = 1;
    d.OutlineIndex = d.FillIndex;
    if (!WriteColourPair(w, d.FillIndex, d.FillIndex)) return ResetPath(w);
    return 1;
}

Status SetOutline(ScodlWriter& w, int16_t c, int16_t m, int16_t y, int16_t k) {
    DrawState& d = w.draw;
    d.OutlineIndex = FindColour(w.colours, c, m, y, k);
    if (!WriteLineAttributes(w, d.LineWidth)) return ResetPath(w);
    d.OutlineOff = 0;
    if (!WriteColourPair(w, d.OutlineIndex, d.FillIndex)) return ResetPath(w);
    return 1;
}

Status SetLineEnd(ScodlWriter& w, int16_t cap) {
    DrawState& d = w.draw;
    d.LineEnd = cap == 1 ? 3 : 1;
    if (d.OutlineOff) return 1;
    if (!WriteLineAttributes(w, d.LineWidth)) return ResetPath(w);
    return 1;
}

Status SetLineWidth(ScodlWriter& w, int16_t width) {
    DrawState& d = w.draw;
    d.LineWidth = ScaledWidth(w, width);
    if (d.OutlineOff) return 1;
    if (!WriteLineAttributes(w, d.LineWidth)) return ResetPath(w);
    return 1;
}

} // namespace scodl
