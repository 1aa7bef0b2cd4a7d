// The preview's work and memory budget: what each drawing record costs at
// each level of detail, and which records are drawn with less so that the
// whole preview stays within its limits.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "reader.h"

namespace scodl::inspect {

// From the most faithful to none at all. What each level draws depends on
// the record: a filled polygon's fill, its outline, its box; a text's
// glyphs, then its box; an image, then its rectangle.
enum class Level : uint8_t { Full, Reduced, Box, Skip };
constexpr size_t kLevels = 4;
constexpr Level kAllLevels[kLevels] = {Level::Full, Level::Reduced, Level::Box, Level::Skip};

// The level with one detail less (Skip stays Skip), and one more (Full stays Full).
constexpr Level Less(Level l) {
    return l == Level::Skip ? l : static_cast<Level>(static_cast<uint8_t>(l) + 1);
}
constexpr Level More(Level l) {
    return l == Level::Full ? l : static_cast<Level>(static_cast<uint8_t>(l) - 1);
}

// A work unit is about one edge crossing one device row, or a few device
// pixels painted: near a nanosecond of drawing on a current machine.
struct Cost {
    uint64_t work = 0;
    uint64_t retained = 0; // bytes a vector picture keeps until it is written
};

struct RecordCost {
    std::array<Cost, kLevels> at{}; // by level; at Skip zero
    // The most faithful level that the memory limit allows for the record.
    Level least = Level::Full;

    Cost& operator[](Level l) { return at[static_cast<size_t>(l)]; }
    const Cost& operator[](Level l) const { return at[static_cast<size_t>(l)]; }
};

// Work and memory as whole units, held at 4e18, which no sum of them passes.
uint64_t Units(double v);
Cost Spend(double work, double retained);
// The costs of a record made so that less detail never costs more.
RecordCost Ordered(RecordCost c);

// The budget is settled over the costs of all drawing records, then asked
// for each record's level in the same order. Records are grouped by their
// full cost in powers of two. Every record is first given its box, the
// cheapest groups first; then, again from the cheapest group up, each
// group gets all the detail the rest of the budget pays for. In the group
// where the budget runs out, the records that come first in the file get
// the next level up as long as it lasts; the costlier groups keep their
// boxes (or, where even boxes ran out, draw nothing).
class Budget {
  public:
    Budget(uint64_t work, uint64_t retained) : spare_{work, retained} {}

    void Add(const RecordCost& c);
    // Work that is paid whatever is drawn (laying out texts, encoding the
    // picture), taken from the budget before it is settled.
    void Reserve(uint64_t work);
    void Settle();
    // The level to draw the next record at.
    Level Take(const RecordCost& c);
    // The group of a record's costs, which the walk that draws may keep
    // from the walk that plans; whether every record of a group is left out
    // (then the record need not be costed again).
    static uint8_t GroupOf(const RecordCost& c) { return static_cast<uint8_t>(Group(c)); }
    bool LeavesOut(uint8_t group) const {
        return group != 0 && group != partial_ && level_[group] == Level::Skip;
    }

  private:
    // A file's sums can pass 64 bits.
    struct Sum {
        unsigned __int128 work = 0;
        unsigned __int128 retained = 0;
    };
    static constexpr int kGroups = 65; // by the bit length of the full work
    static int Group(const RecordCost& c);
    static Cost At(const RecordCost& c, Level level);
    Sum& SumAt(int g, Level level) { return sums_[g][static_cast<size_t>(level)]; }
    // Takes what raising group g from level `from` to `to` costs, if the
    // spare budget pays for all of it.
    bool Raise(int g, Level from, Level to);
    void Partly(int g, Level from, Level to);

    Sum spare_;
    // Sums over each group of the costs at each level (limited by memory).
    Sum sums_[kGroups][kLevels] = {};
    // Settled: each group's level; in `partial_` the records that come first
    // are raised to `raiseTo_` while the spare budget lasts.
    Level level_[kGroups] = {};
    int partial_ = -1;
    Level raiseFrom_ = Level::Full;
    Level raiseTo_ = Level::Full;
};

// The records that the budget drew with less detail, or not at all.
struct Simplified {
    uint64_t fillsAsOutlines = 0;
    uint64_t outlinesAsHairlines = 0;
    uint64_t polygonsAsBoxes = 0;
    uint64_t textsAsBoxes = 0;
    uint64_t imagesAsRectangles = 0;
    uint64_t notDrawn = 0;

    bool Any() const {
        return fillsAsOutlines + outlinesAsHairlines + polygonsAsBoxes + textsAsBoxes +
                   imagesAsRectangles + notDrawn !=
               0;
    }
};

// "2 filled polygons as outlines, 1 text as a box"; empty for nothing.
std::string Describe(const Simplified& s);

// The work (in units of about a nanosecond of drawing) and the memory that
// a preview of this size may take unless told otherwise: about 2 s and
// 256 MiB at 1024 pixels, 10 s and 1 GiB at 8192.
uint64_t DefaultWorkLimit(int size);
uint64_t DefaultMemoryLimit(int size);

// A lesser level that the estimates found no cheaper than the one above it
// draws as that one.
Level Drawn(const RecordCost& c, Level level);
// Counts a drawing record drawn at level among the simplified ones.
void CountSimplified(const Record& r, Level level, Simplified& s);

} // namespace scodl::inspect
