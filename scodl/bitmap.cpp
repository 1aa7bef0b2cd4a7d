// 8-bit images as the image rectangle and image data records, rows run-length coded.
#include "bitmap.h"

#include <cstring>

#include "../filter/messages.h"
#include "writer.h"

namespace scodl {

namespace {

constexpr uint8_t kMostInUnit = 255;

uint16_t Unit(ScodlWriter& w, uint8_t count, uint8_t pixel) {
    return PutByte(w, count) && PutByte(w, w.PaletteMap[pixel]) ? 1 : 0;
}

void ReleaseRows(MemoryBlocks& m, GlobalHandle block) {
    m.GlobalUnlock(block);
    m.GlobalFree(block);
}

} // namespace

void MapPalette(ScodlWriter& w, const uint8_t* palette) {
    RememberedPalettes& r = w.palettes;
    for (int i = 0; i < r.kept; ++i) {
        if (std::memcmp(r.palettes[i], palette, PaletteBytes) != 0) continue;
        std::memcpy(w.PaletteMap, r.maps[i], PaletteEntries);
        return;
    }
    for (int p = 0; p < PaletteEntries; ++p) {
        const uint8_t* rgb = palette + 3 * p;
        // Cyan, magenta and yellow inks that leave exactly (r, g, b).
        w.PaletteMap[p] = static_cast<uint8_t>(
            FindColour(w.colours, static_cast<int16_t>(255 - rgb[0]),
                       static_cast<int16_t>(255 - rgb[1]), static_cast<int16_t>(255 - rgb[2]), 0));
    }
    // The oldest goes first.
    const int slot = r.next;
    r.next = static_cast<uint8_t>((slot + 1) % RememberedPalettes::kKept);
    if (r.kept < RememberedPalettes::kKept) ++r.kept;
    std::memcpy(r.palettes[slot], palette, PaletteBytes);
    std::memcpy(r.maps[slot], w.PaletteMap, PaletteEntries);
}

Status PackRow(ScodlWriter& w, const uint8_t* row, int32_t width, int32_t bits) {
    // The byte count in 32 bits: rows of up to 32,767 pixels.
    const uint32_t n = (static_cast<uint32_t>(width) * static_cast<uint32_t>(bits) + 7u) / 8u;
    if (n == 0) return 0;
    uint32_t pos = 0;
    while (pos < n) {
        if (pos == n - 1 || row[pos + 1] != row[pos]) {
            if (!Unit(w, 1, row[pos])) return 0;
            ++pos;
            continue;
        }
        // A run of pixel values (not colour indices), cut at 255.
        uint32_t j = 2;
        while (pos + j < n && row[pos + j] == row[pos + j - 1] && j < kMostInUnit)
            ++j;
        if (!Unit(w, static_cast<uint8_t>(j), row[pos])) return 0;
        pos += j;
    }
    return 1;
}

Status WriteBitmap(ScodlWriter& w, const HexRowReader& rows, int16_t bits, int16_t left,
                   int16_t top, int16_t third, int16_t fourth, int16_t width, int16_t height,
                   int16_t packed, const uint8_t* palette) {
    (void)third, (void)fourth;
    // Only 8 bits per pixel can be written; other depths, and images with
    // no pixels in a row, end the conversion without a message.
    if (bits != 8 || width < 1) {
        w.report.Fail(bits != 8 ? Outcome::UnsupportedDepth : Outcome::NoPixelsWide);
        w.report.depth = bits;
        w.report.width = width;
        return ResetPath(w);
    }
    MapPalette(w, palette);

    uint8_t* s = w.out.RecordScratch;
    s[0] = 0;
    PutWord(s + 1, left);
    PutWord(s + 3, int32_t{left} + width);
    PutWord(s + 5, top);
    PutWord(s + 7, int32_t{top} - height);
    if (!WriteRecord(w, Opcode::ImageRectangle, s, PayloadLength(Opcode::ImageRectangle), nullptr,
                     0))
        return ResetPath(w);
    s[0] = 0;
    if (!WriteRecord(w, Opcode::ImageData, s, PayloadLength(Opcode::ImageData), nullptr, 0))
        return ResetPath(w);

    // Rows are padded to a multiple of 32 bits; computed in 32 bits so that
    // wide rows neither overflow nor overrun the buffer.
    const int32_t rowBytes = (int32_t{width} * bits + 31) / 32 * 4;
    MemoryBlocks& m = w.memory();
    const GlobalHandle block = m.GlobalAlloc(GMEM_MOVEABLE, static_cast<uint32_t>(2 * rowBytes));
    if (block == 0) {
        w.report.Fail(Outcome::RowMemory);
        ShowOutOfMemory(*w.platform, ConditionAlloc, "SCODL", 1038);
        return ResetPath(w);
    }
    auto* row = static_cast<uint8_t*>(m.GlobalLock(block));
    if (row == nullptr) {
        w.report.Fail(Outcome::RowMemory);
        ShowOutOfMemory(*w.platform, ConditionLock, "SCODL", 1045);
        m.GlobalFree(block);
        return ResetPath(w);
    }

    const uint16_t rowCount = static_cast<uint16_t>(height);
    for (uint32_t r = 0; r < rowCount; ++r) {
        // The first row opens the image's hex block; the closing ">" is left
        // for the command reader.
        if (!rows.read(rows.ctx, row, static_cast<uint16_t>(rowBytes), r == 0,
                       static_cast<uint16_t>(packed))) {
            w.report.Fail(Outcome::ImageDataShort);
            ReleaseRows(m, block);
            return 0;
        }
        if (!PackRow(w, row, width, 8) || !PutByte(w, 0) || !PutByte(w, 0)) {
            ReleaseRows(m, block);
            return 0;
        }
    }
    ReleaseRows(m, block);
    if (!PutByte(w, 0) || !PutByte(w, 255)) return 0;
    return 1;
}

} // namespace scodl
