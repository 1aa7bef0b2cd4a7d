#include "bitmap.h"

#include "writer.h"

namespace scodl {

uint16_t WriteBitmap(ScodlWriter& w, const HexRowReader& rows, int16_t bits, int16_t left,
                     int16_t top, int16_t third, int16_t fourth, int16_t width, int16_t height,
                     int16_t packed, const uint8_t* palette) {
    (void)rows, (void)left, (void)top, (void)third, (void)fourth, (void)width, (void)height,
        (void)packed, (void)palette;
    // Only 8 bits per pixel can be written; the other depths end the
    // conversion without a message.
    if (bits != 8) return ResetPath(w.path, w.memory());
    return 1;
}

} // namespace scodl
