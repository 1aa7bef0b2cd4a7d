// Fill and outline attributes: DrawState and the line attributes and colour
// pair records that its operations write.
#pragma once

#include <cstdint>
#include <limits>

#include "../platform/status.h"

namespace scodl {

struct DrawState {
    uint16_t FillIndex = 0;
    uint16_t OutlineIndex = 0; // follows FillIndex while the outline is off
    uint16_t LineWidth = 0;    // SCODL units: low 16 bits of the scaled host width
    uint16_t LineEnd = 0;      // 1 or 3 once a line cap has been set
    uint16_t FillOff = 1;
    uint16_t OutlineOff = 0;
};

// The line widths scaled under one scale factor, remembered: a width's
// product is the same every time, and a drawing sets a few widths again
// and again. A slot holds the last width whose low bits name it.
struct LineWidthMemo {
    static constexpr int kSlots = 256;
    static constexpr int32_t kEmpty = INT32_MIN; // no 16-bit width
    // The factor the slots are of; none (no number) before the first width.
    double factor = std::numeric_limits<double>::quiet_NaN();
    int32_t width[kSlots] = {};
    uint16_t scaled[kSlots] = {};
};

struct ScodlWriter;

[[nodiscard]] Status NoFill(ScodlWriter& w);
[[nodiscard]] Status SetFillColour(ScodlWriter& w, int16_t c, int16_t m, int16_t y, int16_t k);
// values: the sixteen numbers of the bitmap fill command; the 7th to 10th
// are the colour. The pattern (may be null) is not written.
[[nodiscard]] Status SetBitmapFill(ScodlWriter& w, const int16_t values[16],
                                   const uint8_t* pattern);
[[nodiscard]] Status NoOutline(ScodlWriter& w);
[[nodiscard]] Status SetOutline(ScodlWriter& w, int16_t c, int16_t m, int16_t y, int16_t k);
[[nodiscard]] Status SetLineEnd(ScodlWriter& w, int16_t cap);
[[nodiscard]] Status SetLineWidth(ScodlWriter& w, int16_t width);

} // namespace scodl
