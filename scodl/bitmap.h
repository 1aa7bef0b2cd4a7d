// Bitmap images: the image rectangle and image data records, with each row
// read from the metafile's hex data and run-length coded into colour table
// indices.
#pragma once

#include <cstdint>

#include "../platform/status.h"

namespace scodl {

// The rows of an image come from the metafile's hex data block; the reader
// behind this decodes one row per call: the first opens the block, each
// later one goes on where the one before stopped. 0 when a row can't be read.
struct HexRowReader {
    Status (*read)(void* ctx, uint8_t* buffer, uint16_t bytes, bool first, uint16_t packed);
    void* ctx;
};

constexpr int PaletteEntries = 256;
constexpr int PaletteBytes = 3 * PaletteEntries;

// The palettes of the last few images and their maps. A drawing's images
// share a few palettes, and a map holds for as long as the colour table's
// answers do: the load's whole life.
struct RememberedPalettes {
    static constexpr int kKept = 4;
    uint8_t palettes[kKept][PaletteBytes];
    uint8_t maps[kKept][PaletteEntries];
    uint8_t kept = 0;
    uint8_t next = 0; // the slot to fill next: the oldest once all are kept
};

struct ScodlWriter;

// Fills PaletteMap with the colour table index of each of the 256 palette
// entries (red, green, blue triples): FindColour for each entry, or the map
// of the same palette remembered from an earlier image.
void MapPalette(ScodlWriter& w, const uint8_t* palette);
// Writes one row of pixel values as units of (count, colour index); 0 when
// a write failed or the row has no bytes.
[[nodiscard]] Status PackRow(ScodlWriter& w, const uint8_t* row, int32_t width, int32_t bits);
[[nodiscard]] Status WriteBitmap(ScodlWriter& w, const HexRowReader& rows, int16_t bits,
                                 int16_t left, int16_t top, int16_t third, int16_t fourth,
                                 int16_t width, int16_t height, int16_t packed,
                                 const uint8_t* palette);

} // namespace scodl
