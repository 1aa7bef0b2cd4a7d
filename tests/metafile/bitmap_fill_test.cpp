// The pattern of a bitmap fill: which sizes are read, how its hex block
// is consumed, and the memory block that holds it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "metafile/conversion.h"
#include "support/harness.h"
#include "support/metafiles.h"
#include "support/records.h"

namespace scodl::test {
namespace {

// Notes how many memory blocks are live at each progress report.
struct BlockWatch {
    Library* lib = nullptr;
    std::vector<uint32_t> live;
    std::vector<uint16_t> answers;

    static uint16_t Proc(void* ctx, uint16_t request, void*) {
        auto* w = static_cast<BlockWatch*>(ctx);
        if (request != SCODL_REQUEST_PROGRESS) return 1;
        w->live.push_back(LoadOf(*w->lib).platform.memory.LiveBlocks());
        return w->live.size() <= w->answers.size() ? w->answers[w->live.size() - 1] : 1;
    }
};

// "@mbF" whose 7th to 10th values are red, with a pattern of the given size.
std::string RedBitmapFill(int width, int height) {
    return "@mbF 1 2 3 4 5 6 0 255 255 0 11 12 13 14 " + std::to_string(width) + " " +
           std::to_string(height) + " ";
}

TEST(BitmapFill, APatternOf65536BytesOrBelowZeroIsDropped) {
    const struct {
        int width, height;
        bool taken;
    } cases[] = {
        {2048, 256, false}, // 65,536 bytes
        {2047, 256, false}, // rows are padded to 32 bits: 65,536 bytes too
        {2048, 255, true},  // 65,280 bytes
        {2016, 256, true},  // 64,512 bytes
        {1, 1, true},       // 4 bytes
        {32, -1, false},    // -4 bytes
        {-64, 1, false},    // -4 bytes
        {0, 5, true},       // 0 bytes
        {-33, 1, true},     // the division truncates toward zero: 0 bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(RedBitmapFill(c.width, c.height));
        Library lib;
        Conversion r = Convert(lib, kCentredBoxHeader + RedBitmapFill(c.width, c.height) + "@xF");
        EXPECT_EQ(r.result, 1);
        EXPECT_EQ(r.progress.size(), 2u);
        EXPECT_EQ(DrawnRecords(r), c.taken ? kRedFillPair : "");
        EXPECT_EQ(LoadOf(lib).platform.memory.Allocations(), c.taken ? 1u : 0u);
        EXPECT_EQ(LoadOf(lib).platform.memory.LiveBlocks(), 0u);
    }
}

TEST(BitmapFill, AnEmptyPatternTakesItsBlockThroughTheEnd) {
    // The block is consumed through its ">", so the "@xO" right behind it is
    // seen; had only the "<" been taken, "11@xF>@xO" would be read as a
    // number and a word.
    Conversion c = ConvertFresh(kCentredBoxHeader + RedBitmapFill(0, 5) + "<00 11@xF>@xO");
    EXPECT_EQ(c.progress.size(), 2u);
    EXPECT_EQ(DrawnRecords(c), kRedFillPair + Bytes({216, 0, 0, 0, 242, 40, 40}));
}

TEST(BitmapFill, AWholePatternIsConsumedThroughItsEnd) {
    const std::string block = "<" + std::string(16, 'F') + ">";
    Conversion c = ConvertFresh(kCentredBoxHeader + RedBitmapFill(32, 2) + block + "@xO");
    EXPECT_EQ(c.progress.size(), 2u);
    EXPECT_EQ(DrawnRecords(c), kRedFillPair + Bytes({216, 0, 0, 0, 242, 40, 40}));
}

TEST(BitmapFill, AShortPatternIsNoFailure) {
    // The ">" that ends the short block stays in the input and starts a word
    // that swallows "@xO".
    Conversion c = ConvertFresh(kCentredBoxHeader + RedBitmapFill(32, 2) + "<00 11>@xO @xF");
    EXPECT_EQ(c.result, 1);
    EXPECT_EQ(c.progress.size(), 2u);
    EXPECT_EQ(DrawnRecords(c), kRedFillPair);
}

TEST(BitmapFill, ADroppedPatternLeavesItsBlockToTheLexer) {
    Conversion c = ConvertFresh(kCentredBoxHeader + RedBitmapFill(2048, 256) + "<00 11>@xO");
    EXPECT_EQ(c.progress.size(), 2u);
    EXPECT_EQ(DrawnRecords(c), Bytes({216, 0, 0, 0, 242, 0, 0}));
}

TEST(BitmapFill, WithoutMemoryTheFillIsSetAndTheBlockSkipped) {
    const std::string mf =
        kCentredBoxHeader + RedBitmapFill(32, 2) + "<" + std::string(16, '0') + ">@xO";
    for (bool lockFails : {false, true}) {
        SCOPED_TRACE(lockFails ? "lock fails" : "allocation fails");
        Library lib;
        BlockWatch watch;
        watch.lib = &lib;
        MemoryBlocks& memory = LoadOf(lib).platform.memory;
        if (lockFails)
            memory.FailLock(1);
        else
            memory.FailAllocation(1);
        Conversion c = ConvertWithHost(lib, mf, &BlockWatch::Proc, &watch);
        EXPECT_EQ(c.result, 1);
        EXPECT_TRUE(c.boxes.empty());
        EXPECT_EQ(DrawnRecords(c), kRedFillPair + Bytes({216, 0, 0, 0, 242, 40, 40}));
        EXPECT_EQ(watch.live, (std::vector<uint32_t>{0, 0}));
    }
}

TEST(BitmapFill, EachFillReplacesThePreviousPattern) {
    Library lib;
    BlockWatch watch;
    watch.lib = &lib;
    const std::string fill = RedBitmapFill(32, 2) + "<" + std::string(16, '0') + "> ";
    Conversion c =
        ConvertWithHost(lib, kCentredBoxHeader + fill + fill + "@xF", &BlockWatch::Proc, &watch);
    EXPECT_EQ(c.result, 1);
    EXPECT_EQ(watch.live, (std::vector<uint32_t>{1, 1, 1}));
    EXPECT_EQ(LoadOf(lib).platform.memory.Allocations(), 2u);
    EXPECT_EQ(LoadOf(lib).platform.memory.LiveBlocks(), 0u);
}

TEST(BitmapFill, ThePatternIsReleasedWhenTheHostStops) {
    Library lib;
    BlockWatch watch;
    watch.lib = &lib;
    watch.answers = {0};
    Conversion c = ConvertWithHost(lib, kCentredBoxHeader + RedBitmapFill(32, 2) + "@xF",
                                   &BlockWatch::Proc, &watch);
    EXPECT_EQ(c.result, 1);
    EXPECT_EQ(watch.live, (std::vector<uint32_t>{1}));
    EXPECT_EQ(LoadOf(lib).platform.memory.LiveBlocks(), 0u);
}

TEST(BitmapFill, ThePatternIsReleasedAfterAFailedConversion) {
    Library lib;
    Conversion c = Convert(lib, kCentredBoxHeader + RedBitmapFill(32, 2) + "@b1 1 2 3 4 5 6 7");
    EXPECT_EQ(c.result, 0);
    EXPECT_EQ(LoadOf(lib).platform.memory.Allocations(), 1u);
    EXPECT_EQ(LoadOf(lib).platform.memory.LiveBlocks(), 0u);
}

} // namespace
} // namespace scodl::test
