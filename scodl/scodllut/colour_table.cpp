// The colour table: its initial contents, FindColour and the colour table record.
#include "colour_table.h"

#include "../../filter/messages.h"
#include "../writer.h"
#include "colour_search.h"

namespace scodl {

namespace {

struct Rgb {
    uint8_t r, g, b;
};

// A 6-bit level of the display's palette widened to 8 bits.
constexpr uint8_t Widen(int v) {
    return static_cast<uint8_t>(v * 4 + v / 16);
}

constexpr Rgb kFirstSixteen[16] = {
    {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},   {170, 0, 0},   {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},   {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
};

constexpr uint8_t kGreys[16] = {255, 20,  32,  44,  56,  69,  81,  97,
                                113, 130, 146, 162, 182, 203, 227, 255};

// The five levels lo, m1, m2, m3, hi of each group of 24 hues.
constexpr uint8_t kGroupLevels[9][5] = {
    {0, 65, 125, 190, 255}, {125, 158, 190, 223, 255}, {182, 199, 219, 235, 255},
    {0, 28, 56, 85, 113},   {56, 69, 85, 97, 113},     {81, 89, 97, 105, 113},
    {0, 16, 32, 48, 65},    {32, 40, 48, 56, 65},      {44, 48, 52, 60, 65},
};

// Which level each component takes at hue position h: 0 = lo ... 4 = hi.
constexpr uint8_t kHueLevels[24][3] = {
    {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
    {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
    {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},
};

constexpr ColourTable BuildInitialTable() {
    ColourTable t{};
    auto set = [&t](int i, Rgb c) {
        t.planes[i] = c.r;
        t.planes[ColourEntries + i] = c.g;
        t.planes[2 * ColourEntries + i] = c.b;
    };
    for (int i = 0; i < 16; ++i)
        set(i, kFirstSixteen[i]);
    for (int i = 0; i < 16; ++i)
        set(16 + i, Rgb{kGreys[i], kGreys[i], kGreys[i]});
    for (int g = 0; g < 9; ++g) {
        for (int h = 0; h < 24; ++h) {
            const uint8_t* lv = kGroupLevels[g];
            set(32 + 24 * g + h,
                Rgb{lv[kHueLevels[h][0]], lv[kHueLevels[h][1]], lv[kHueLevels[h][2]]});
        }
    }
    set(96, Rgb{182, 223, 182}); // the one entry that leaves the pattern
    for (int i = 248; i < ColourEntries; ++i)
        set(i, Rgb{0, 0, 0});
    for (uint16_t& u : t.used)
        u = 0;
    for (uint32_t& a : t.answers)
        a = 0;
    return t;
}

constexpr ColourTable kInitialTable = BuildInitialTable();

static_assert(Widen(42) == 170 && Widen(63) == 255);
static_assert(kInitialTable.planes[40] == 255 && kInitialTable.planes[256 + 40] == 0);
static_assert(kInitialTable.planes[16] == 255); // entry 16 is white

// One component of the colour sought: a sum of 255 or more gives 0.
constexpr uint8_t Component(int16_t ink, int16_t black) {
    int16_t sum = Add16(ink, black);
    if (sum > 255) sum = 255;
    return static_cast<uint8_t>(255 - Low8(sum));
}

// The search itself: the first entry that holds the colour, else the
// highest free entry, else (the table full) the nearest.
uint16_t SearchColour(ColourTable& t, uint8_t r, uint8_t g, uint8_t b) {
    const SearchKernel kernel = t.kernel;
    if (t.highestFree == 0) {
        // Entries 1 to 254 are all used: the nearest entry is the answer,
        // and when the colour is there, the first entry that holds it is
        // the lowest one at the distance 0.
        const int nearest = NearestEntry(kernel, t, r, g, b);
        t.used[nearest] = 1;
        return static_cast<uint16_t>(nearest);
    }
    const int exact = ExactEntry(kernel, t, r, g, b);
    if (exact >= 0) {
        t.used[exact] = 1;
        return static_cast<uint16_t>(exact);
    }
    // A new colour takes the highest free entry; entry 0 is never taken.
    for (int i = t.highestFree; i >= 1; --i) {
        if (t.used[i] != 0) continue;
        t.planes[i] = r;
        t.planes[ColourEntries + i] = g;
        t.planes[2 * ColourEntries + i] = b;
        t.used[i] = 1;
        t.highestFree = static_cast<int16_t>(i - 1);
        return static_cast<uint16_t>(i);
    }
    t.highestFree = 0;
    // The table is full: the nearest entry, the lowest among equals.
    const int best = NearestEntry(kernel, t, r, g, b);
    t.used[best] = 1;
    return static_cast<uint16_t>(best);
}

} // namespace

ColourTable InitialColourTable() {
    ColourTable t = kInitialTable;
    t.kernel = BestSearchKernel();
    return t;
}

uint16_t FindColour(ColourTable& t, int16_t c, int16_t m, int16_t y, int16_t k) {
    const uint8_t r = Component(c, k);
    const uint8_t g = Component(m, k);
    const uint8_t b = Component(y, k);
    const uint32_t rgb = uint32_t{r} << 16 | uint32_t{g} << 8 | b;
    // Two ways by a multiplicative hash of the colour: the newer answer in
    // the first slot of the pair, the older in the second.
    uint32_t* pair = t.answers + ((rgb * 2654435761u) >> (32 - ColourTable::kAnswerBits) & ~1u);
    for (int way = 0; way < 2; ++way)
        if (pair[way] != 0 && (pair[way] & 0xFFFFFFu) == rgb)
            return static_cast<uint16_t>((pair[way] >> 24) - 1);
    const uint16_t index = SearchColour(t, r, g, b);
    pair[1] = pair[0];
    pair[0] = uint32_t{index + 1u} << 24 | rgb;
    return index;
}

Status WriteColourTable(ScodlWriter& w, uint16_t first) {
    OutputStream& s = w.out.stream;
    if (first != 0) {
        int64_t at = s.Tell();
        if (at < 0) {
            w.report.Fail(Outcome::PositionFailed);
            ShowFileError(*w.platform, FileErrorWriting, "scodllut");
            return 0;
        }
        w.out.colourTablePos = at;
    } else if (!s.Seek(w.out.colourTablePos)) {
        // A write-out that fails on the way is the SCODL file's write error.
        if (s.Failed())
            ReportWriteError(w);
        else {
            w.report.Fail(Outcome::PositionFailed, s.Error());
            ShowFileError(*w.platform, FileErrorWriting, "scodllut");
        }
        return 0;
    }
    w.out.RecordScratch[0] = 0;
    if (!WriteRecord(w, Opcode::ColourTable, w.out.RecordScratch,
                     PayloadLength(Opcode::ColourTable), w.colours.planes, ColourPlaneBytes)) {
        ResetPath(w);
        return 0;
    }
    return 1;
}

} // namespace scodl
