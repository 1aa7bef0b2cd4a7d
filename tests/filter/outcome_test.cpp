// How a conversion ended and what it lost, as the C++ API tells a host:
// every failure has its cause, and drawing lost by a conversion that went on
// is counted.
#include <gtest/gtest.h>

#include <string>

#include "support/harness.h"
#include "support/metafiles.h"

namespace scodl::test {
namespace {

// A polygon of n lines after a move, closed. Lines grow the point buffer up
// to 8,096 points: with 8,095 lines the closing line is the one that finds
// no room.
std::string LinesThenClose(int n) {
    return ManyLines(n) + "@cl @p\n";
}

struct OutcomeCase {
    const char* name;
    std::string metafile;
    uint16_t result;
    Outcome outcome;
    const char* reason; // part of the reason line
};

TEST(Outcome, EachEndHasItsCause) {
    const OutcomeCase cases[] = {
        {"converted", kCentredBoxHeader + "@m 0 0 @l 5 5 @p\n", 1, Outcome::Converted, "converted"},
        {"empty", "", 0, Outcome::NoHeader, "no header at the start of the metafile"},
        {"no header", "@m 0 0 @l 5 5 @p\n", 0, Outcome::NoHeader, "no header"},
        {"short header", "@TavixMF 0 -1000 1000 1000 @m\n", 0, Outcome::HeaderIncomplete,
         "lacks some of its five numbers"},
        {"1-bit image", kCentredBoxHeader + "@b1 0 0 0 0 8 1 0 <00>\n", 0,
         Outcome::UnsupportedDepth, "an image of 1 bit per pixel"},
        {"24-bit image", kCentredBoxHeader + "@b24 0 0 0 0 8 1 0 <00>\n", 0,
         Outcome::UnsupportedDepth,
         "an image of 24 bits per pixel; only 8-bit images can be converted"},
        {"no width", kCentredBoxHeader + "@b8 0 0 0 0 0 1 0 <>\n", 0, Outcome::NoPixelsWide,
         "an image 0 pixels wide"},
        {"rows cut short", kCentredBoxHeader + "@b8 0 0 0 0 4 2 0 <> <01020304>\n", 0,
         Outcome::ImageDataShort, "rows end early"},
        {"too many lines", kCentredBoxHeader + "@m 0 0\n" + LinesThenClose(9000), 0,
         Outcome::PathPointLimit, "point limit"},
    };
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Library lib;
        const Conversion conv = Convert(lib, c.metafile);
        EXPECT_EQ(conv.result, c.result);
        EXPECT_EQ(lib.LastOutcome(), c.outcome);
        EXPECT_NE(lib.LastReason().find(c.reason), std::string::npos) << lib.LastReason();
    }
}

TEST(Outcome, AStopIsToldApartFromTheEndOfTheMetafile) {
    Library lib;
    RecordingHost host;
    host.answers = {0};
    const Conversion c =
        ConvertWithHost(lib, kCentredBoxHeader + "@xF @xF @xF\n", &RecordingHost::Proc, &host);
    EXPECT_EQ(c.result, 1);
    EXPECT_EQ(lib.LastOutcome(), Outcome::Stopped);
}

TEST(Outcome, AFullDiskNamesItsCause) {
    Library lib;
    LoadOf(lib).platform.faults.writeBudget = 100;
    const Conversion c = Convert(lib, kCentredBoxHeader);
    EXPECT_EQ(c.result, 0);
    EXPECT_EQ(lib.LastOutcome(), Outcome::WriteFailed);
    EXPECT_EQ(lib.LastReason(), "cannot write the output: No space left on device");
}

TEST(Outcome, ARefusedAllocationIsOutOfMemoryForTheRows) {
    Library lib;
    LoadOf(lib).platform.memory.FailAllocation(1);
    const Conversion c = Convert(lib, kCentredBoxHeader + "@b8 0 0 0 0 4 1 0 <> <01020304>\n");
    EXPECT_EQ(c.result, 0);
    EXPECT_EQ(lib.LastOutcome(), Outcome::RowMemory);
    EXPECT_NE(lib.LastReason().find("out of memory"), std::string::npos);
}

TEST(Outcome, PathsLostInAConversionThatWentOnAreCounted) {
    // The closing line of each polygon passes the point limit: its box is
    // shown, the path is dropped and the conversion goes on.
    Library lib;
    const Conversion c = Convert(lib, kCentredBoxHeader + LinesThenClose(8095) +
                                          LinesThenClose(8095) + "@m 0 0 @l 1 1 @p\n");
    EXPECT_EQ(c.result, 1);
    EXPECT_EQ(c.boxes.size(), 2u);
    EXPECT_EQ(lib.LastOutcome(), Outcome::Converted);
    EXPECT_EQ(lib.LastLosses().pathsAtPointLimit, 2u);
    EXPECT_EQ(lib.LastLosses().pathsWithoutMemory, 0u);
}

TEST(Outcome, ClampedCoordinatesAreCountedWithTheBoxThatCausedThem) {
    struct ClampCase {
        const char* header;
        const char* drawing;
        uint64_t clamped;
        bool centred;
    };
    const ClampCase cases[] = {
        {"@TavixMF 0 -1000 1000 1000 -1000\n", "@m 0 0 @l 1000 -1000 @p\n", 0, true},
        // Beyond the box on both axes at one point.
        {"@TavixMF 0 -1000 1000 1000 -1000\n", "@m 0 0 @l 2000 -2000 @p\n", 2, true},
        // A box from the origin: its far half is past the frame's edge.
        {"@TavixMF 0 0 1000 1000 0\n", "@m 0 0 @l 1000 1000 @l 400 400 @p\n", 2, false},
    };
    for (const ClampCase& c : cases) {
        SCOPED_TRACE(c.drawing);
        Library lib;
        const Conversion conv = Convert(lib, std::string(c.header) + c.drawing);
        EXPECT_EQ(conv.result, 1);
        EXPECT_EQ(lib.LastLosses().clampedCoordinates, c.clamped);
        EXPECT_EQ(lib.LastLosses().boxCentred, c.centred);
    }
}

} // namespace
} // namespace scodl::test
