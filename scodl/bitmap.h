// Bitmap images: the image rectangle and image data records, with each row
// read from the metafile's hex data and run-length coded into colour table
// indices.
#pragma once

#include <cstdint>

namespace scodl {

// The rows of an image come from the metafile's hex data block; the reader
// behind this decodes one row per call (mode 1 for the first, 0 after it).
struct HexRowReader {
    uint16_t (*read)(void* ctx, uint8_t* buffer, uint16_t bytes, uint16_t mode, uint16_t packed);
    void* ctx;
};

struct ScodlWriter;

// Fills PaletteMap with the colour table index of each of the 256 palette
// entries (red, green, blue triples).
void MapPalette(ScodlWriter& w, const uint8_t* palette);
// Writes one row of pixel values as units of (count, colour index); 0 when
// a write failed or the row has no bytes.
uint16_t PackRow(ScodlWriter& w, const uint8_t* row, int32_t width, int32_t bits);
uint16_t WriteBitmap(ScodlWriter& w, const HexRowReader& rows, int16_t bits, int16_t left,
                     int16_t top, int16_t third, int16_t fourth, int16_t width, int16_t height,
                     int16_t packed, const uint8_t* palette);

} // namespace scodl
