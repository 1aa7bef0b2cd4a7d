// FindColour with its vector searches, its hint for the highest free entry
// and its remembered answers agrees with the three plain passes over the
// table, kept here as the oracle, on random tables, used flags and colours;
// each search kernel agrees with the plain loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "scodl/scodllut/colour_search.h"
#include "support/oracle_scale.h"

namespace scodl::test {
namespace {

int AbsDiff(int a, int b) {
    return a > b ? a - b : b - a;
}

uint8_t Component(int16_t ink, int16_t black) {
    int16_t sum = static_cast<int16_t>(ink + black);
    if (sum > 255) sum = 255;
    return static_cast<uint8_t>(255 - (sum & 0xFF));
}

// The oracle: exact match from entry 0 up, then the highest free entry from
// 254 down to 1, then the nearest entry, the lowest among equals.
uint16_t OracleFindColour(ColourTable& t, int16_t c, int16_t m, int16_t y, int16_t k) {
    const uint8_t r = Component(c, k), g = Component(m, k), b = Component(y, k);
    for (int i = 0; i < 255; ++i) {
        if (t.Red(i) == r && t.Green(i) == g && t.Blue(i) == b) {
            t.used[i] = 1;
            return static_cast<uint16_t>(i);
        }
    }
    for (int i = 254; i >= 1; --i) {
        if (t.used[i] != 0) continue;
        t.planes[i] = r;
        t.planes[256 + i] = g;
        t.planes[512 + i] = b;
        t.used[i] = 1;
        return static_cast<uint16_t>(i);
    }
    int best = 0, bestDistance = 768;
    for (int i = 0; i < 255; ++i) {
        const int d = AbsDiff(r, t.Red(i)) + AbsDiff(g, t.Green(i)) + AbsDiff(b, t.Blue(i));
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    t.used[best] = 1;
    return static_cast<uint16_t>(best);
}

bool SameTable(const ColourTable& a, const ColourTable& b) {
    return std::equal(a.planes, a.planes + ColourPlaneBytes, b.planes) &&
           std::equal(a.used, a.used + SearchableEntries, b.used);
}

// Components from a few levels make exact matches and equal distances
// common; from all 256 they make the table fill up.
struct Levels {
    std::mt19937& rng;
    int spread;
    uint8_t operator()() {
        return spread == 0 ? static_cast<uint8_t>(rng())
                           : static_cast<uint8_t>((rng() % 4) * spread + rng() % 2);
    }
};

TEST(ColourSearchOracle, FindColourAgreesOnRandomTables) {
    std::mt19937 rng(2024);
    long calls = 0;
    for (int round = 0; round < Scaled(300); ++round) {
        Levels level{rng, static_cast<int>(rng() % 3) * 60};
        ColourTable fast = InitialColourTable();
        if (rng() % 2) {
            for (int i = 0; i < ColourEntries; ++i) {
                fast.planes[i] = level();
                fast.planes[256 + i] = level();
                fast.planes[512 + i] = level();
            }
        }
        // Flags set at random, few or most; the hint above them all.
        const uint32_t density = rng() % 4;
        for (int i = 0; i < SearchableEntries; ++i)
            fast.used[i] = (rng() % 4) < density ? 1 : 0;
        ColourTable plain = fast;
        const int calls_here = 200 + static_cast<int>(rng() % 400);
        for (int n = 0; n < calls_here; ++n, ++calls) {
            const int16_t c = static_cast<int16_t>(255 - level()),
                          m = static_cast<int16_t>(255 - level()),
                          y = static_cast<int16_t>(255 - level());
            const int16_t k = rng() % 8 == 0 ? static_cast<int16_t>(rng() % 300) : 0;
            const uint16_t want = OracleFindColour(plain, c, m, y, k);
            ASSERT_EQ(FindColour(fast, c, m, y, k), want) << "round " << round << ", call " << n;
            ASSERT_TRUE(SameTable(fast, plain)) << "round " << round << ", call " << n;
        }
    }
    EXPECT_GT(calls, 0);
}

// A drawing's colours: a few hundred, each asked for again and again, while
// the table fills and once it is full; on the initial table or on planes
// written before the first call.
TEST(ColourSearchOracle, RememberedAnswersAgreeWithTheSearch) {
    std::mt19937 rng(1955);
    int filled = 0;
    for (int round = 0; round < Scaled(40); ++round) {
        ColourTable fast = InitialColourTable();
        if (round % 2) {
            for (uint8_t& p : fast.planes)
                p = static_cast<uint8_t>(rng() % 4 * 85);
        }
        ColourTable plain = fast;
        std::vector<uint32_t> pool(100 + rng() % 400);
        for (uint32_t& c : pool)
            c = rng() % 3 == 0 ? rng() % 4 * 0x550000u + rng() % 4 * 0x5500u + rng() % 4 * 0x55u
                               : rng() & 0xFFFFFFu;
        for (int n = 0; n < 3000; ++n) {
            // Mostly the first colours of the pool, as a drawing's few favourites.
            const uint32_t rgb = pool[std::min(rng() % pool.size(), rng() % pool.size())];
            const int16_t c = static_cast<int16_t>(255 - (rgb >> 16)),
                          m = static_cast<int16_t>(255 - (rgb >> 8 & 0xFF)),
                          y = static_cast<int16_t>(255 - (rgb & 0xFF));
            ASSERT_EQ(FindColour(fast, c, m, y, 0), OracleFindColour(plain, c, m, y, 0))
                << "round " << round << ", call " << n;
            ASSERT_TRUE(SameTable(fast, plain)) << "round " << round << ", call " << n;
        }
        filled += fast.highestFree == 0 ? 1 : 0;
    }
    // Rounds that filled the table and rounds that did not.
    EXPECT_GT(filled, 0);
    EXPECT_LT(filled, Scaled(40));
}

TEST(ColourSearchOracle, EveryKernelAgreesWithThePlainLoop) {
    std::mt19937 rng(77);
    for (SearchKernel k :
         {SearchKernel::Plain, SearchKernel::Sse2, SearchKernel::Avx2, SearchKernel::Avx512}) {
        if (!SearchKernelAvailable(k)) continue;
        SCOPED_TRACE(static_cast<int>(k));
        for (int round = 0; round < Scaled(800); ++round) {
            Levels level{rng, static_cast<int>(rng() % 3) * 60};
            ColourTable t;
            for (uint8_t& p : t.planes)
                p = level();
            for (int n = 0; n < 50; ++n) {
                const uint8_t r = level(), g = level(), b = level();
                ASSERT_EQ(ExactEntry(k, t, r, g, b), ExactEntry(SearchKernel::Plain, t, r, g, b));
                ASSERT_EQ(NearestEntry(k, t, r, g, b),
                          NearestEntry(SearchKernel::Plain, t, r, g, b));
            }
            // Entry 255 takes no part, whatever it holds.
            const uint8_t r = t.planes[255], g = t.planes[511], b = t.planes[767];
            const int exact = ExactEntry(k, t, r, g, b);
            EXPECT_TRUE(exact < 255) << exact;
            EXPECT_LT(NearestEntry(k, t, r, g, b), 255);
        }
        // The least distance about 255, where a kernel's byte lanes stop
        // telling distances apart: every entry black against white (765)
        // but one at the least, and another at the same distance.
        for (const int least : {1, 254, 255, 256, 400, 764})
            for (const int at : {0, 31, 32, 200, 254}) {
                ColourTable t{};
                const int parts[3] = {std::min(least, 255), std::min(std::max(least - 255, 0), 255),
                                      std::max(least - 510, 0)};
                const int other = at == 254 ? 254 : 254 - at / 2;
                for (const int entry : {at, other})
                    for (int p = 0; p < 3; ++p)
                        t.planes[p * 256 + entry] = static_cast<uint8_t>(255 - parts[p]);
                ASSERT_EQ(NearestEntry(k, t, 255, 255, 255),
                          NearestEntry(SearchKernel::Plain, t, 255, 255, 255))
                    << least << " at " << at;
                ASSERT_EQ(NearestEntry(k, t, 255, 255, 255), std::min(at, other)) << least;
            }
    }
}

} // namespace
} // namespace scodl::test
