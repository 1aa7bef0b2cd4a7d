// The percentage kept with its span of positions is the percentage that the
// division gives, for positions that move forward, back and far.
#include <gtest/gtest.h>

#include <random>

#include "metafile/conversion.h"

namespace scodl::test {
namespace {

TEST(PercentSpan, GivesWhatTheDivisionGives) {
    std::mt19937_64 rng(3);
    for (int64_t length :
         {int64_t{-1}, int64_t{0}, int64_t{1}, int64_t{3}, int64_t{99}, int64_t{100}, int64_t{101},
          int64_t{65536}, int64_t{100000055}, int64_t{3000000000}}) {
        SCOPED_TRACE(length);
        PercentSpan span;
        int64_t position = 0;
        for (int i = 0; i < 20000; ++i) {
            switch (rng() % 4) {
            case 0:
                position += static_cast<int64_t>(rng() % 5);
                break;
            case 1:
                position -= static_cast<int64_t>(rng() % 3);
                break;
            case 2:
                position = length > 0
                               ? static_cast<int64_t>(rng() % static_cast<uint64_t>(length + 2))
                               : static_cast<int64_t>(rng() % 1000);
                break;
            default:
                position += length > 100 ? length / 100 : 1;
            }
            ASSERT_EQ(PercentRead(span, position, length), PercentRead(position, length))
                << position;
        }
    }
}

} // namespace
} // namespace scodl::test
