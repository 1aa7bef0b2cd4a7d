// The colour table that travels in every SCODL file: 256 RGB entries in
// three planes, with a used flag for entries 0 to 254, and FindColour, which
// turns a host CMYK colour into an entry index.
#pragma once

#include <cstdint>

#include "../../platform/status.h"
#include "../records.h"

namespace scodl {

constexpr int ColourEntries = 256;
constexpr int SearchableEntries = 255; // entry 255 never takes part

// How FindColour searches the table's entries: chosen once per load, by
// BestSearchKernel (colour_search.h).
enum class SearchKernel : uint8_t {
    Plain,  // one entry at a time, on every processor
    Sse2,   // sixteen entries at a time (every x86-64 processor)
    Avx2,   // the nearest search sixteen distances at a time, where the processor has AVX2
    Avx512, // the nearest search thirty-two at a time, where it has AVX-512BW and VBMI2
};

struct ColourTable {
    // The red plane (entries 0 to 255), then the green, then the blue: the
    // 768 bytes of the colour table record, in file order.
    uint8_t planes[ColourPlaneBytes];
    uint16_t used[SearchableEntries];
    // Every entry above this one is used: the search for a free entry starts
    // here. Used flags never go back to 0, so it only ever comes down.
    int16_t highestFree = SearchableEntries - 1;
    SearchKernel kernel = SearchKernel::Plain;
    // Answers FindColour has given, by colour: 0 for none, else
    // (index + 1) << 24 | rgb. An answer holds for the table's whole
    // life: the entry it names is used and never changes, a new colour goes
    // into an entry only when no entry holds it, and a full table changes no
    // more. Planes written other than through FindColour must be written
    // before its first call.
    static constexpr int kAnswerBits = 10; // 512 pairs
    static constexpr int kAnswerSlots = 1 << kAnswerBits;
    uint32_t answers[kAnswerSlots];

    uint8_t Red(int i) const { return planes[i]; }
    uint8_t Green(int i) const { return planes[ColourEntries + i]; }
    uint8_t Blue(int i) const { return planes[2 * ColourEntries + i]; }
};

// The table as the library is loaded: the default palette of the 256-colour
// display mode in entries 0 to 247, with its two exceptions, then black;
// searched with the best kernel this build and processor have.
ColourTable InitialColourTable();

// An entry index from 0 to 254 for the colour (c, m, y, k); sets its used
// flag and changes at most one entry's colour.
uint16_t FindColour(ColourTable& t, int16_t c, int16_t m, int16_t y, int16_t k);

struct ScodlWriter;
// Writes the colour table record: first nonzero takes the output position
// and writes it there, first 0 rewrites it in place.
[[nodiscard]] Status WriteColourTable(ScodlWriter& w, uint16_t first);

} // namespace scodl
