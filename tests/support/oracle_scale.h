// How many random cases an oracle test runs: the count that keeps the
// sanitizer build quick, times SCODL_ORACLE_SCALE when it is set (for the
// long runs of millions of calls).
#pragma once

#include <cstdlib>

namespace scodl::test {

inline int Scaled(int n) {
    const char* s = std::getenv("SCODL_ORACLE_SCALE");
    const int scale = s != nullptr ? std::atoi(s) : 1;
    return n * (scale > 0 ? scale : 1);
}

} // namespace scodl::test
