// What the records read so far imply for the next drawing record: the
// colour table, the line attributes, the colour pair, the image rectangle
// and the text settings. Polygons carry their own colour indices.
#pragma once

#include <array>
#include <cstdint>

#include "reader.h"
#include "scodl/records.h"

namespace scodl::inspect {

struct Rgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
};

struct RenderState {
    RenderState();

    // The initial table until a colour table record replaces it.
    std::array<uint8_t, ColourPlaneBytes> planes{};
    uint8_t lineEnd = 0;
    int16_t lineWidth = 0; // SCODL units; 0 or less draws no outline on fills
    uint8_t outline = 0;
    uint8_t fill = 0;
    bool haveImageRectangle = false;
    ImageRectangleRecord imageRectangle;
    TextOrientationRecord orientation{32766, 0};
    CharacterSizeRecord characterSize;
    TextPositionRecord textPosition;

    void Apply(const Record& r);
    Rgb Colour(uint8_t index) const {
        return {planes[index], planes[256 + index], planes[512 + index]};
    }
    bool RoundEnds() const { return lineEnd == 3; }
    double TextRadians() const;
};

} // namespace scodl::inspect
