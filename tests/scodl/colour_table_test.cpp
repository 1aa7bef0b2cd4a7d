// The colour table: its initial contents and FindColour's exact match, new
// entry and nearest entry.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/metafiles.h"
#include "support/records.h"

namespace scodl::test {
namespace {

using Rgb = std::array<int, 3>;

Rgb Entry(const ColourTable& t, int i) {
    return {t.Red(i), t.Green(i), t.Blue(i)};
}

// The initial table written out entry by entry from its description: the
// sixteen display colours, the greys, nine groups of 24 hues, black.
std::vector<Rgb> ExpectedInitialTable() {
    std::vector<Rgb> t = {
        {0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
        {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
        {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
        {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255},
    };
    for (int g : {255, 20, 32, 44, 56, 69, 81, 97, 113, 130, 146, 162, 182, 203, 227, 255})
        t.push_back({g, g, g});
    const int levels[9][5] = {
        {0, 65, 125, 190, 255}, {125, 158, 190, 223, 255}, {182, 199, 219, 235, 255},
        {0, 28, 56, 85, 113},   {56, 69, 85, 97, 113},     {81, 89, 97, 105, 113},
        {0, 16, 32, 48, 65},    {32, 40, 48, 56, 65},      {44, 48, 52, 60, 65},
    };
    enum { lo, m1, m2, m3, hi };
    const int hues[24][3] = {
        {lo, lo, hi}, {m1, lo, hi}, {m2, lo, hi}, {m3, lo, hi}, {hi, lo, hi}, {hi, lo, m3},
        {hi, lo, m2}, {hi, lo, m1}, {hi, lo, lo}, {hi, m1, lo}, {hi, m2, lo}, {hi, m3, lo},
        {hi, hi, lo}, {m3, hi, lo}, {m2, hi, lo}, {m1, hi, lo}, {lo, hi, lo}, {lo, hi, m1},
        {lo, hi, m2}, {lo, hi, m3}, {lo, hi, hi}, {lo, m3, hi}, {lo, m2, hi}, {lo, m1, hi},
    };
    for (const auto& l : levels)
        for (const auto& h : hues)
            t.push_back({l[h[0]], l[h[1]], l[h[2]]});
    t[96] = {182, 223, 182};
    while (t.size() < 256)
        t.push_back({0, 0, 0});
    return t;
}

TEST(InitialColourTable, HoldsTheDefaultPaletteAndEightBlacks) {
    const ColourTable t = InitialColourTable();
    const std::vector<Rgb> expected = ExpectedInitialTable();
    ASSERT_EQ(expected.size(), 256u);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(Entry(t, i), expected[static_cast<size_t>(i)]) << "entry " << i;
    for (int i = 0; i < SearchableEntries; ++i)
        EXPECT_EQ(t.used[i], 0) << "entry " << i;
    // Entries read off the format's tables as numbers, not made the way
    // the table is made: a fault in the groups' pattern shows here.
    const struct {
        int entry;
        Rgb rgb;
    } literal[] = {
        {0, {0, 0, 0}},        {1, {0, 0, 170}},      {6, {170, 85, 0}},     {15, {255, 255, 255}},
        {16, {255, 255, 255}}, {17, {20, 20, 20}},    {31, {255, 255, 255}}, {32, {0, 0, 255}},
        {33, {65, 0, 255}},    {36, {255, 0, 255}},   {37, {255, 0, 190}},   {40, {255, 0, 0}},
        {44, {255, 255, 0}},   {48, {0, 255, 0}},     {53, {0, 190, 255}},   {55, {0, 65, 255}},
        {56, {125, 125, 255}}, {79, {125, 158, 255}}, {80, {182, 182, 255}}, {96, {182, 223, 182}},
        {104, {0, 0, 113}},    {130, {85, 56, 113}},  {152, {81, 81, 113}},  {176, {0, 0, 65}},
        {200, {32, 32, 65}},   {224, {44, 44, 65}},   {247, {44, 48, 65}},   {248, {0, 0, 0}},
        {255, {0, 0, 0}},
    };
    for (const auto& l : literal)
        EXPECT_EQ(Entry(t, l.entry), l.rgb) << "entry " << l.entry;
    // The record carries the three planes one after the other.
    const std::string record = InitialColourTableRecord();
    EXPECT_EQ(static_cast<uint8_t>(record[2 + 40]), 255);      // red of entry 40
    EXPECT_EQ(static_cast<uint8_t>(record[2 + 256 + 40]), 0);  // its green
    EXPECT_EQ(static_cast<uint8_t>(record[2 + 512 + 1]), 170); // blue of entry 1
}

TEST(FindColour, FindsDefaultColoursOnAFreshTable) {
    const struct {
        int16_t c, m, y, k;
        uint16_t index;
    } cases[] = {
        {0, 0, 0, 255, 0},       // full black ink
        {0, 0, 0, 0, 15},        // white: entry 15 comes before entry 16
        {0, 255, 255, 0, 40},    // red
        {255, 255, 0, 0, 32},    // blue
        {255, 0, 255, 0, 48},    // green
        {0, 0, 0, 85, 7},        // (170, 170, 170)
        {73, 73, 73, 0, 28},     // (182, 182, 182), one of the greys
        {73, 32, 73, 0, 96},     // (182, 223, 182), the entry outside the pattern
        {100, 100, 100, 155, 0}, // sums of 255 and more give no light
        {0, 0, 0, 1000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.c << " " << c.m << " " << c.y << " " << c.k);
        ColourTable t = InitialColourTable();
        EXPECT_EQ(FindColour(t, c.c, c.m, c.y, c.k), c.index);
        EXPECT_NE(t.used[c.index], 0);
        // Nothing but the used flag changed.
        const ColourTable fresh = InitialColourTable();
        EXPECT_EQ(std::string(t.planes, t.planes + 768),
                  std::string(fresh.planes, fresh.planes + 768));
    }
}

TEST(FindColour, PutsNewColoursIntoTheHighestFreeEntries) {
    ColourTable t = InitialColourTable();
    EXPECT_EQ(FindColour(t, 0, 0, 0, 100), 254); // (155, 155, 155)
    EXPECT_EQ(Entry(t, 254), (Rgb{155, 155, 155}));
    EXPECT_EQ(FindColour(t, 200, 0, 0, 100), 253); // the cyan sum 300 counts as 255
    EXPECT_EQ(Entry(t, 253), (Rgb{0, 155, 155}));
    EXPECT_EQ(FindColour(t, 0, 0, 0, 100), 254);
    // A default colour found exactly becomes used and is never replaced.
    EXPECT_EQ(FindColour(t, 0, 0, 0, 255), 0);
    EXPECT_EQ(FindColour(t, 1, 2, 3, 4), 252);
    EXPECT_EQ(Entry(t, 252), (Rgb{250, 249, 248}));
    EXPECT_EQ(Entry(t, 255), (Rgb{0, 0, 0}));
}

TEST(FindColour, NeverTakesEntry255AndNeverOverwritesEntry0) {
    ColourTable t = InitialColourTable();
    std::set<uint16_t> seen;
    for (int16_t i = 1; i <= 300; ++i) {
        const uint16_t index =
            FindColour(t, static_cast<int16_t>(i % 256), static_cast<int16_t>(i / 7), 3, 0);
        EXPECT_LE(index, 254);
        seen.insert(index);
    }
    EXPECT_EQ(Entry(t, 255), (Rgb{0, 0, 0}));
    EXPECT_EQ(Entry(t, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(seen.count(0), 0u);
}

// A table whose entries 1 to 254 are all used.
ColourTable FullTable() {
    ColourTable t = InitialColourTable();
    // Entry 0 stays black and free: a new colour never goes there.
    for (int i = 1; i < SearchableEntries; ++i) {
        t.planes[i] = t.planes[256 + i] = t.planes[512 + i] = 200;
        t.used[i] = 1;
    }
    auto set = [&t](int i, Rgb c) {
        t.planes[i] = static_cast<uint8_t>(c[0]);
        t.planes[256 + i] = static_cast<uint8_t>(c[1]);
        t.planes[512 + i] = static_cast<uint8_t>(c[2]);
    };
    set(10, {60, 50, 0});
    set(20, {50, 60, 0});
    set(30, {0, 0, 30});
    set(255, {55, 55, 0}); // takes no part
    return t;
}

TEST(FindColour, AFullTableGivesTheNearestEntryAndChangesNothing) {
    const struct {
        Rgb sought;
        uint16_t index;
    } cases[] = {
        {{55, 55, 0}, 10},    // 10 and 20 are equally near: the lower wins
        {{52, 58, 0}, 20},    // nearest by the sum of the differences
        {{0, 0, 20}, 30},     // 10 away; black is 20 away
        {{0, 0, 5}, 0},       // black, at entry 0, is the nearest
        {{200, 200, 200}, 1}, // an exact match
        {{190, 200, 200}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.sought[0] << " " << c.sought[1] << " " << c.sought[2]);
        ColourTable t = FullTable();
        const ColourTable before = t;
        EXPECT_EQ(FindColour(t, static_cast<int16_t>(255 - c.sought[0]),
                             static_cast<int16_t>(255 - c.sought[1]),
                             static_cast<int16_t>(255 - c.sought[2]), 0),
                  c.index);
        EXPECT_EQ(std::string(t.planes, t.planes + 768),
                  std::string(before.planes, before.planes + 768));
        EXPECT_NE(t.used[c.index], 0);
    }
}

TEST(FindColour, ASecondConversionGoesOnBelowTheEntriesOfTheFirst) {
    Library lib;
    Conversion first = Convert(lib, kCentredBoxHeader + "@uF 0 0 0 100");
    Conversion second = Convert(lib, kCentredBoxHeader + "@uF 0 0 0 50");
    ASSERT_EQ(first.result, 1);
    ASSERT_EQ(second.result, 1);
    EXPECT_EQ(second.output.substr(770),
              Bytes({216, 0, 0, 0, 242, 254, 254, 242, 253, 253, 128, 0}));
    // Both greys are in the second file's table.
    EXPECT_EQ(static_cast<uint8_t>(second.output[2 + 254]), 155);
    EXPECT_EQ(static_cast<uint8_t>(second.output[2 + 253]), 205);
}

} // namespace
} // namespace scodl::test
