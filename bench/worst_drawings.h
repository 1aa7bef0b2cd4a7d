// The worst drawings the search found (make bench-search), kept as
// benchmarks: each family's worst at the size and format it was found at,
// by its parameter values and seed (shape_families.h makes the same bytes
// from them), with the ratio of processor time over promise it was found at.
#pragma once

#include <cstdint>
#include <vector>

#include "shape_families.h"

namespace scodl::families {

struct Worst {
    const char* family;
    int size;
    const char* format;
    uint32_t seed;
    std::vector<double> values;
    double ratio; // when it was found
};

inline const std::vector<Worst>& WorstDrawings() {
    static const std::vector<Worst> all = {
        // WORST
    };
    return all;
}

} // namespace scodl::families
