// The two searches of the colour table that FindColour runs over all 255
// entries: the first entry of an exact colour and the nearest entry. Each
// comes as the plain loop and, on x86-64, as a vector loop over the three
// planes; both give the same answer for every table.
#pragma once

#include <cstdint>

#include "colour_table.h"

namespace scodl {

// The kernels this build and this processor can run, and the best of them.
bool SearchKernelAvailable(SearchKernel k);
SearchKernel BestSearchKernel();

// The lowest entry 0 to 254 that holds (r, g, b), or -1.
int ExactEntry(SearchKernel k, const ColourTable& t, uint8_t r, uint8_t g, uint8_t b);
// The entry 0 to 254 of the least sum of absolute differences from
// (r, g, b), the lowest among equals.
int NearestEntry(SearchKernel k, const ColourTable& t, uint8_t r, uint8_t g, uint8_t b);

} // namespace scodl
