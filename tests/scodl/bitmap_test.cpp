// 8-bit images become an image rectangle record, an image data record and
// run-length coded rows of colour table indices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/metafiles.h"
#include "support/records.h"

namespace scodl::test {
namespace {

std::string Hex(const std::string& bytes) {
    std::string out;
    char pair[3];
    for (unsigned char b : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", b);
        out += pair;
    }
    return out;
}

// Palette entry p is the grey (p, p, p): on a fresh load, entries 1, 2, 3 ...
// take colour table entries 254, 253, 252 ...
std::string GreyPalette() {
    std::string p;
    for (int i = 0; i < 256; ++i)
        p += std::string(3, static_cast<char>(i));
    std::string block = "<";
    block += Hex(p);
    block += ">";
    return block;
}

std::string Image(int left, int top, int width, int height, int packed, const std::string& rows) {
    char head[96];
    std::snprintf(head, sizeof head, "@b8 %d %d 0 0 %d %d %d\n", left, top, width, height, packed);
    std::string s(head);
    s += GreyPalette();
    s += "\n";
    s += rows;
    s += "\n";
    return s;
}

const std::string kRecords100 =
    Bytes({220, 0, 0, 100, 0, 150, 0, 200}); // left 100, width 50, top 200

TEST(Bitmap, HeightZeroWritesTheRecordsAndTheImageEnd) {
    Conversion c =
        ConvertFresh(kCentredBoxHeader + Image(100, 200, 50, 0, 0, "<0102>") + "@ch 0 0 1 0 65");
    ASSERT_EQ(c.result, 1);
    // The unread rows' block is skipped by the command reader.
    EXPECT_EQ(DrawnRecords(c).substr(0, 14), kRecords100 + Bytes({0, 200, 219, 0, 0, 255}));
    EXPECT_EQ(c.progress.size(), 2u);
}

TEST(Bitmap, PackedRowsAndTheRectangle) {
    // Each row of 52 bytes (50 pixels and padding) is one repeat run.
    std::string rows = "<";
    for (int r = 0; r < 20; ++r)
        rows += "CD03\n";
    rows += ">";
    Conversion c = ConvertFresh(kCentredBoxHeader + Image(100, 200, 50, 20, 1, rows));
    ASSERT_EQ(c.result, 1);
    std::string expected = kRecords100 + Bytes({0, 180, 219, 0});
    for (int r = 0; r < 20; ++r)
        expected += Bytes({50, 252, 0, 0});
    expected += Bytes({0, 255});
    EXPECT_EQ(DrawnRecords(c), expected);
}

struct RowCase {
    const char* name;
    int width;
    std::string row;     // plain hex data of one row, padding included
    std::string encoded; // the units, without the row end
};

class Rows : public ::testing::TestWithParam<RowCase> {};

TEST_P(Rows, AreRunLengthCoded) {
    const RowCase& tc = GetParam();
    Conversion c =
        ConvertFresh(kCentredBoxHeader + Image(0, 0, tc.width, 1, 0, "<" + tc.row + ">"));
    ASSERT_EQ(c.result, 1);
    EXPECT_EQ(DrawnRecords(c).substr(12), tc.encoded + Bytes({0, 0, 0, 255}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Rows,
    ::testing::Values(
        // 8 bytes are read for 5 pixels; the padding is not encoded.
        RowCase{"FivePixels", 5, "0507070709000000", Bytes({1, 250, 3, 248, 1, 246})},
        RowCase{"ThreePixels", 3, "01010109", Bytes({3, 254})},
        RowCase{"Runs300", 300, Hex(std::string(300, '\x02')), Bytes({255, 253, 45, 253})},
        RowCase{"Runs256", 256, Hex(std::string(256, '\x02')), Bytes({255, 253, 1, 253})},
        RowCase{"LastPixelAlone", 4, "02020203", Bytes({3, 253, 1, 252})},
        // 4092 pixels is the widest row a 16-bit row length could hold;
        // wider rows work too.
        RowCase{"Wide", 5000, Hex(std::string(5000, '\x01')),
                [] {
                    std::string s;
                    for (int i = 0; i < 19; ++i)
                        s += Bytes({255, 254});
                    return s + Bytes({155, 254});
                }()}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs compare pixel values: two values of the same colour are two units.
TEST(Bitmap, NeighboursOfTheSameColourAreTwoUnits) {
    std::string palette = "<";
    palette += Hex(std::string(768, '\x10')); // all entries alike
    palette += ">";
    Conversion c =
        ConvertFresh(kCentredBoxHeader + "@b8 0 0 0 0 2 1 0\n" + palette + "\n<00010000>");
    ASSERT_EQ(c.result, 1);
    EXPECT_EQ(DrawnRecords(c).substr(12, 4), Bytes({1, 254, 1, 254}));
}

// A short palette leaves its ">" in the input, where the first row would
// need its "<": only an image without rows survives it.
TEST(Bitmap, AShortPaletteLeavesTheRestBlack) {
    Library lib;
    Conversion c = Convert(lib, kCentredBoxHeader + "@b8 0 0 0 0 2 0 0\n<FFFFFF 102030>\n");
    ASSERT_EQ(c.result, 1);
    const uint8_t* map = LoadOf(lib).writer.PaletteMap;
    EXPECT_EQ(map[0], 15);  // white
    EXPECT_EQ(map[1], 254); // a new colour
    EXPECT_EQ(map[2], 0);   // black
    EXPECT_EQ(map[255], 0);
}

TEST(Bitmap, APaletteCanFillTheColourTable) {
    std::string p;
    for (int i = 0; i < 256; ++i)
        p += Bytes({i, 7, 11}); // none is in the initial table
    Library lib;
    Conversion c = Convert(lib, kCentredBoxHeader + "@b8 0 0 0 0 1 0 0\n<" + Hex(p) + ">\n");
    ASSERT_EQ(c.result, 1);
    const uint8_t* map = LoadOf(lib).writer.PaletteMap;
    for (int i = 0; i < 254; ++i)
        EXPECT_EQ(map[i], 254 - i) << i;
    // Entries 254 and 255 of the palette find the nearest of what is there.
    EXPECT_EQ(map[254], 1);
    EXPECT_EQ(map[255], 1);
    // The finished file carries them in its colour table record.
    EXPECT_EQ(static_cast<uint8_t>(c.output[2 + 254]), 0);
    EXPECT_EQ(static_cast<uint8_t>(c.output[2 + 256 + 254]), 7);
}

TEST(Bitmap, OtherDepthsAndEmptyRowsAreRefusedWithoutAMessage) {
    for (const char* cmd : {"@b1 0 0 0 0 8 1 0", "@b24 0 0 0 0 8 1 0", "@b8 0 0 0 0 0 1 0 <00>",
                            "@b8 0 0 0 0 -3 1 0 <00>"}) {
        Library lib;
        Conversion c = Convert(lib, kCentredBoxHeader + cmd + " <00>\n@ch 0 0 1 0 65\n");
        EXPECT_EQ(c.result, 0) << cmd;
        EXPECT_TRUE(c.boxes.empty()) << cmd;
        EXPECT_EQ(c.output.size(), kFileStartSize) << cmd;
        EXPECT_TRUE(c.progress.empty()) << cmd;
        EXPECT_TRUE(c.inputOpen && c.outputOpen) << cmd;
    }
}

TEST(Bitmap, ARowThatEndsTheInputEarlyFailsWithoutAMessage) {
    Conversion c = ConvertFresh(kCentredBoxHeader + Image(0, 0, 4, 3, 0, "<01010101 0202"));
    EXPECT_EQ(c.result, 0);
    EXPECT_TRUE(c.boxes.empty());
    // The records and the first row stay in the file.
    EXPECT_EQ(c.output.substr(kFileStartSize + 12), Bytes({4, 254, 0, 0}));
}

TEST(Bitmap, RowBufferOutOfMemory) {
    const std::pair<bool, const char*> cases[] = {{false, "Condition #1000-SCODL-1038"},
                                                  {true, "Condition #1001-SCODL-1045"}};
    for (const auto& [lock, caption] : cases) {
        Library lib;
        MemoryBlocks& m = LoadOf(lib).platform.memory;
        if (lock)
            m.FailLock(1);
        else
            m.FailAllocation(1);
        Conversion c = Convert(lib, kCentredBoxHeader + Image(0, 0, 4, 1, 0, "<01010101>"));
        EXPECT_EQ(c.result, 0);
        ASSERT_EQ(c.boxes.size(), 1u);
        EXPECT_EQ(c.boxes[0].caption, caption);
        EXPECT_EQ(m.LiveBlocks(), 0u);
    }
}

TEST(Bitmap, TheRowBufferIsAllocatedOncePerImage) {
    std::string rows = "<";
    for (int r = 0; r < 50; ++r)
        rows += "01020304";
    Library lib;
    Conversion c = Convert(lib, kCentredBoxHeader + Image(0, 0, 4, 50, 0, rows + ">"));
    ASSERT_EQ(c.result, 1);
    EXPECT_EQ(LoadOf(lib).platform.memory.Allocations(), 1u);
    EXPECT_EQ(LoadOf(lib).platform.memory.LiveBlocks(), 0u);
}

// A palette seen before takes its remembered map: the map that FindColour
// gives for each entry, on a table that has filled since, with more palettes
// than are remembered, palettes that differ in one entry only, and named
// colours between them.
TEST(Bitmap, ARememberedPaletteMapsAsTheSearchWould) {
    Library lib;
    ScodlWriter& w = LoadOf(lib).writer;
    std::mt19937 rng(8);
    std::vector<std::vector<uint8_t>> palettes(RememberedPalettes::kKept + 2);
    palettes[0].resize(PaletteBytes);
    for (uint8_t& b : palettes[0])
        b = static_cast<uint8_t>(rng() % 6 * 51);
    for (size_t i = 1; i < palettes.size(); ++i) {
        palettes[i] = palettes[i % 2 ? 0 : i - 1];
        // One entry changed, at the start or at the end.
        palettes[i][i % 2 ? rng() % 3 : PaletteBytes - 1 - rng() % 3] ^= 0x10;
    }
    for (int n = 0; n < 200; ++n) {
        SCOPED_TRACE(n);
        const std::vector<uint8_t>& p = palettes[rng() % palettes.size()];
        ColourTable plain = w.colours;
        MapPalette(w, p.data());
        for (int i = 0; i < PaletteEntries; ++i) {
            const uint8_t* rgb = &p[3 * i];
            ASSERT_EQ(w.PaletteMap[i], FindColour(plain, static_cast<int16_t>(255 - rgb[0]),
                                                  static_cast<int16_t>(255 - rgb[1]),
                                                  static_cast<int16_t>(255 - rgb[2]), 0))
                << i;
        }
        ASSERT_EQ(std::string(w.colours.planes, w.colours.planes + ColourPlaneBytes),
                  std::string(plain.planes, plain.planes + ColourPlaneBytes));
        ASSERT_TRUE(std::equal(w.colours.used, w.colours.used + SearchableEntries, plain.used));
        (void)FindColour(w.colours, static_cast<int16_t>(rng() % 256),
                         static_cast<int16_t>(rng() % 256), static_cast<int16_t>(rng() % 256), 0);
    }
    EXPECT_EQ(w.colours.highestFree, 0);
}

} // namespace
} // namespace scodl::test
