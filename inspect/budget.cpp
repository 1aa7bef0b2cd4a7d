// The preview's work and memory budget: what each record may cost at each level of detail.
#include "budget.h"

#include <algorithm>
#include <bit>

namespace scodl::inspect {

namespace {

constexpr int kFull = static_cast<int>(Level::Full);
constexpr int kReduced = static_cast<int>(Level::Reduced);
constexpr int kBox = static_cast<int>(Level::Box);
constexpr int kSkip = static_cast<int>(Level::Skip);

} // namespace

int Budget::Group(const RecordCost& c) {
    return std::bit_width(c.at[kFull].work);
}

Cost Budget::At(const RecordCost& c, int level) {
    return c.at[std::max(level, static_cast<int>(c.least))];
}

void Budget::Add(const RecordCost& c) {
    const int g = Group(c);
    for (int level = 0; level < kLevels; ++level) {
        const Cost a = At(c, level);
        sums_[g][level].work += a.work;
        sums_[g][level].retained += a.retained;
    }
}

void Budget::Reserve(uint64_t work) {
    spare_.work = work >= spare_.work ? 0 : spare_.work - work;
}

bool Budget::Raise(int g, int from, int to) {
    // Less detail never costs more, so the differences are not negative.
    const Sum need{sums_[g][to].work - sums_[g][from].work,
                   sums_[g][to].retained - sums_[g][from].retained};
    if (need.work > spare_.work || need.retained > spare_.retained) return false;
    spare_.work -= need.work;
    spare_.retained -= need.retained;
    level_[g] = to;
    return true;
}

void Budget::Partly(int g, int from, int to) {
    partial_ = g;
    raiseFrom_ = from;
    raiseTo_ = to;
}

void Budget::Settle() {
    std::fill(std::begin(level_), std::end(level_), kSkip);
    for (int g = 0; g < kGroups; ++g) {
        if (Raise(g, kSkip, kBox)) continue;
        Partly(g, kSkip, kBox);
        return;
    }
    for (int g = 0; g < kGroups; ++g) {
        if (Raise(g, kBox, kFull)) continue;
        if (Raise(g, kBox, kReduced))
            Partly(g, kReduced, kFull);
        else
            Partly(g, kBox, kReduced);
        return;
    }
}

Level Budget::Take(const RecordCost& c) {
    const int g = Group(c);
    int level = level_[g];
    if (g == partial_) {
        const Cost from = At(c, raiseFrom_);
        const Cost to = At(c, raiseTo_);
        const uint64_t work = to.work - from.work;
        const uint64_t retained = to.retained - from.retained;
        if (work <= spare_.work && retained <= spare_.retained) {
            spare_.work -= work;
            spare_.retained -= retained;
            level = raiseTo_;
        }
    }
    return static_cast<Level>(std::max(level, static_cast<int>(c.least)));
}

uint64_t Units(double v) {
    constexpr double kMost = 4.0e18;
    return v <= 0 ? 0 : v >= kMost ? static_cast<uint64_t>(kMost) : static_cast<uint64_t>(v);
}

Cost Spend(double work, double retained) {
    return {Units(work), Units(retained)};
}

RecordCost Ordered(RecordCost c) {
    for (int level = 1; level < kLevels; ++level) {
        c.at[level].work = std::min(c.at[level].work, c.at[level - 1].work);
        c.at[level].retained = std::min(c.at[level].retained, c.at[level - 1].retained);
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
    const uint64_t pixels = static_cast<uint64_t>(size) * static_cast<uint64_t>(size);
    return uint64_t{1800} * 1000 * 1000 + 100 * pixels;
}

uint64_t DefaultMemoryLimit(int size) {
    const uint64_t pixels = static_cast<uint64_t>(size) * static_cast<uint64_t>(size);
    const uint64_t base = uint64_t{256} << 20;
    constexpr uint64_t kDefaultPixels = uint64_t{1} << 20;
    return pixels <= kDefaultPixels ? base : base + 12 * (pixels - kDefaultPixels);
}

Level Drawn(const RecordCost& c, Level level) {
    int l = static_cast<int>(level);
    while (l > static_cast<int>(c.least) && l < kLevels - 1 && c.at[l].work == c.at[l - 1].work &&
           c.at[l].retained == c.at[l - 1].retained)
        --l;
    return static_cast<Level>(l);
}

void CountSimplified(const Record& r, Level level, Simplified& s) {
    if (level == Level::Full) return;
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
