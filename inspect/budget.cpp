// The preview's work and memory budget: what each record may cost at each level of detail.
#include "budget.h"

#include <algorithm>
#include <bit>

namespace scodl::inspect {

namespace {

// The one of two levels with less detail.
Level Least(Level a, Level b) {
    // Level's values rise as detail falls (Full is 0, Skip is 3), so the larger one has less
    // detail: Least(Reduced, Box) is Box.
    return std::max(a, b);
}

} // namespace

int Budget::Group(const RecordCost& c) {
    // Work of 0 gives group 0 and the largest 64-bit value gives 64, so the result always indexes
    // kGroups entries; work of 1000 falls in group 10, which holds 512 to 1023.
    return std::bit_width(c[Level::Full].work);
}

Cost Budget::At(const RecordCost& c, Level level) {
    // A level more faithful than the record may have costs what its own limit costs, so the sums
    // in Add and the differences in Take match what is drawn.
    return c[Least(level, c.least)];
}

void Budget::Add(const RecordCost& c) {
    const int g = Group(c);
    for (const Level level : kAllLevels) {
        const Cost a = At(c, level);
        SumAt(g, level).work += a.work;
        SumAt(g, level).retained += a.retained;
    }
}

void Budget::Reserve(uint64_t work) {
    spare_.work = work >= spare_.work ? 0 : spare_.work - work;
}

// All or nothing: on failure neither the spare budget nor the group's level changes, so Settle can
// go on to try a smaller step.
bool Budget::Raise(int g, Level from, Level to) {
    // Less detail never costs more, so the differences are not negative.
    const Sum need{SumAt(g, to).work - SumAt(g, from).work,
                   SumAt(g, to).retained - SumAt(g, from).retained};
    if (need.work > spare_.work || need.retained > spare_.retained) return false;
    spare_.work -= need.work;
    spare_.retained -= need.retained;
    level_[g] = to;
    return true;
}

void Budget::Partly(int g, Level from, Level to) {
    partial_ = g;
    raiseFrom_ = from;
    raiseTo_ = to;
}

void Budget::Settle() {
    // Level's zero value is Full, so without this the groups that an early return never reaches
    // would be drawn in full.
    std::fill(std::begin(level_), std::end(level_), Level::Skip);
    for (int g = 0; g < kGroups; ++g) {
        // An empty group needs nothing and always passes. With work of 100 and boxes costing 30,
        // 50 and 40, two groups are raised and the third shares out the remaining 20.
        if (Raise(g, Level::Skip, Level::Box)) continue;
        Partly(g, Level::Skip, Level::Box);
        return;
    }
    for (int g = 0; g < kGroups; ++g) {
        if (Raise(g, Level::Box, Level::Full)) continue;
        // The whole group may still afford Reduced; what is left then lifts single records to
        // Full. Otherwise single records rise from Box to Reduced at most.
        if (Raise(g, Level::Box, Level::Reduced))
            Partly(g, Level::Reduced, Level::Full);
        else
            Partly(g, Level::Box, Level::Reduced);
        return;
    }
}

// Spends the spare budget as it goes, so call it once for each record, after Settle.
Level Budget::Take(const RecordCost& c) {
    const int g = Group(c);
    Level level = level_[g];
    if (g == partial_) {
        const Cost from = At(c, raiseFrom_);
        const Cost to = At(c, raiseTo_);
        const uint64_t work = to.work - from.work;
        const uint64_t retained = to.retained - from.retained;
        // A record that doesn't fit is passed over without ending the raises: with 20 spare and
        // needs of 15, 10 and 5, the first and third are raised.
        if (work <= spare_.work && retained <= spare_.retained) {
            spare_.work -= work;
            spare_.retained -= retained;
            level = raiseTo_;
        }
    }
    return Least(level, c.least);
}

uint64_t Units(double v) {
    constexpr double kMost = 4.0e18;
    // The cap is tested before the cast, since converting a double too large for the integer type
    // is undefined.
    return v <= 0 ? 0 : v >= kMost ? static_cast<uint64_t>(kMost) : static_cast<uint64_t>(v);
}

Cost Spend(double work, double retained) {
    return {Units(work), Units(retained)};
}

RecordCost Ordered(RecordCost c) {
    // Goes from more detail to less, so each level is held to one already lowered: work of 10, 12,
    // 11 becomes 10, 10, 10. In the opposite order Box would stay at 11, above Reduced.
    for (const Level level : {Level::Reduced, Level::Box, Level::Skip}) {
        c[level].work = std::min(c[level].work, c[More(level)].work);
        c[level].retained = std::min(c[level].retained, c[More(level)].retained);
    }
    return c;
}

std::string Describe(const Simplified& s) {
    struct Part {
        uint64_t count;
        const char* one;
        const char* many;
    };
    const Part parts[] = {
        {s.fillsAsOutlines, "filled polygon as its outline", "filled polygons as outlines"},
        {s.outlinesAsHairlines, "outline polygon as a hairline", "outline polygons as hairlines"},
        {s.polygonsAsBoxes, "polygon as its box", "polygons as boxes"},
        {s.textsAsBoxes, "text as a box", "texts as boxes"},
        {s.imagesAsRectangles, "image as its rectangle", "images as rectangles"},
        {s.notDrawn, "record not drawn", "records not drawn"},
    };
    std::string out;
    for (const Part& p : parts) {
        if (p.count == 0) continue;
        if (!out.empty()) out += ", ";
        out += std::to_string(p.count) + " " + (p.count == 1 ? p.one : p.many);
    }
    return out;
}

uint64_t DefaultWorkLimit(int size) {
    // Widened before multiplying, as the square of a large size would overflow an int.
    const uint64_t pixels = static_cast<uint64_t>(size) * static_cast<uint64_t>(size);
    return uint64_t{1800} * 1000 * 1000 + 100 * pixels;
}

uint64_t DefaultMemoryLimit(int size) {
    const uint64_t pixels = static_cast<uint64_t>(size) * static_cast<uint64_t>(size);
    const uint64_t base = uint64_t{256} << 20;
    constexpr uint64_t kDefaultPixels = uint64_t{1} << 20;
    // The test also keeps the unsigned subtraction from wrapping. At 8192 pixels a side the result
    // is 1012 MiB.
    return pixels <= kDefaultPixels ? base : base + 12 * (pixels - kDefaultPixels);
}

Level Drawn(const RecordCost& c, Level level) {
    // Climbs only while both work and memory are equal, and never past the record's own limit.
    // Skip stays Skip even if a box would cost nothing.
    while (level > c.least && level != Level::Skip && c[level].work == c[More(level)].work &&
           c[level].retained == c[More(level)].retained)
        level = More(level);
    return level;
}

void CountSimplified(const Record& r, Level level, Simplified& s) {
    if (level == Level::Full) return;
    // Tested before the record's kind, so a skipped record counts once here and under no other
    // heading.
    if (level == Level::Skip) {
        ++s.notDrawn;
        return;
    }
    std::visit(Overloaded{[&](const PolygonRecord& p) {
                              if (level == Level::Box)
                                  ++s.polygonsAsBoxes;
                              else if (p.filled)
                                  ++s.fillsAsOutlines;
                              else
                                  ++s.outlinesAsHairlines;
                          },
                          [&](const ImageDataRecord&) { ++s.imagesAsRectangles; },
                          [&](const TextStringRecord&) { ++s.textsAsBoxes; },
                          [](const StateRecord auto&) {}}, // draws nothing: never simplified
               r.body);
}

} // namespace scodl::inspect
