// What one conversion reports besides its result: how it ended and what it
// lost on the way. Every failure site notes its cause here; the last one
// noted is the one that ended the conversion.
#pragma once

#include <cstdint>

#include "../include/scodl/outcome.hpp"

namespace scodl {

struct ConversionReport {
    Outcome outcome = Outcome::Converted;
    int error = 0;     // errno of a failed write or seek
    int16_t depth = 0; // of a refused image
    int16_t width = 0; // of a refused image
    Losses losses;

    void Fail(Outcome o, int err = 0) {
        outcome = o;
        error = err;
    }
};

} // namespace scodl
