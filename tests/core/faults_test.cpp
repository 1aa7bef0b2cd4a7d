// Write failures of whole conversions: a disk that takes only so many bytes,
// a position that can't be taken or restored. Each failure gives one box and
// the result 0, and what fitted reaches the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/harness.h"

namespace scodl::test {
namespace {

const std::string kHeader = "@TavixMF 0 -1000 1000 1000 -1000\n";
const std::string kHeaderOnlyFile =
    InitialColourTableRecord() + Bytes({216, 0, 0, 0, 242, 0, 0, 128, 0});
// Bytes put before the first drawing record: the colour table record, the
// line attributes record and the colour pair record.
constexpr size_t kOpening = 777;

Conversion ConvertWithBudget(const std::string& metafile, int64_t budget) {
    Library lib;
    LoadOf(lib).platform.faults.writeBudget = budget;
    Conversion c = Convert(lib, metafile);
    EXPECT_EQ(LoadOf(lib).platform.memory.LiveBlocks(), 0u);
    return c;
}

void ExpectOneWriteError(const Conversion& c) {
    ASSERT_EQ(c.boxes.size(), 1u);
    EXPECT_EQ(c.boxes[0].text, "Error writing SCODL file.");
}

TEST(WriteFaults, AHeaderOnlyFileKeepsTheBytesThatFitted) {
    // 779 bytes go out when the colour table is rewritten, 770 more when the
    // stream is closed.
    for (int64_t budget : {0, 1, 769, 770, 778, 779, 1000, 1548}) {
        SCOPED_TRACE(budget);
        Conversion c = ConvertWithBudget(kHeader, budget);
        EXPECT_EQ(c.result, 0);
        ExpectOneWriteError(c);
        EXPECT_EQ(c.output, kHeaderOnlyFile.substr(0, std::min<size_t>(budget, 779)));
        // FinishImage closes the output whatever fails.
        EXPECT_FALSE(c.inputOpen);
        EXPECT_FALSE(c.outputOpen);
    }
    Conversion c = ConvertWithBudget(kHeader, 1549);
    EXPECT_EQ(c.result, 1);
    EXPECT_TRUE(c.boxes.empty());
    EXPECT_EQ(c.output, kHeaderOnlyFile);
}

TEST(WriteFaults, ARewriteCutShortLeavesTheOldTableBehindItsEnd) {
    std::string grey = InitialColourTableRecord();
    grey[2 + 254] = grey[2 + 256 + 254] = grey[2 + 512 + 254] = static_cast<char>(155);
    const std::string tail = Bytes({216, 0, 0, 0, 242, 0, 0, 242, 254, 254, 128, 0});
    const std::string first = InitialColourTableRecord() + tail;
    const std::string finished = grey + tail;
    // 300 bytes of the rewrite land: the new red of entry 254 (at 256) but
    // not its green (at 512).
    Conversion c = ConvertWithBudget(kHeader + "@uF 0 0 0 100", 782 + 300);
    EXPECT_EQ(c.result, 0);
    ExpectOneWriteError(c);
    EXPECT_EQ(c.output, finished.substr(0, 300) + first.substr(300));
}

TEST(WriteFaults, AFailedSeekLeavesTheFirstTableInPlace) {
    Library lib;
    LoadOf(lib).platform.faults.failSeek = true;
    Conversion c = Convert(lib, kHeader + "@uF 0 0 0 100");
    EXPECT_EQ(c.result, 0);
    ASSERT_EQ(c.boxes.size(), 1u);
    EXPECT_EQ(c.boxes[0].text, "Error writing scodllut file.");
    // The table as it stood when the image began, without the new grey.
    EXPECT_EQ(c.output,
              InitialColourTableRecord() + Bytes({216, 0, 0, 0, 242, 0, 0, 242, 254, 254, 128, 0}));
    EXPECT_FALSE(c.outputOpen);
}

TEST(WriteFaults, APositionThatCantBeTakenEndsTheConversionAtTheHeader) {
    Library lib;
    LoadOf(lib).platform.faults.failTell = true;
    Conversion c = Convert(lib, kHeader + "@uF 0 0 0 100");
    EXPECT_EQ(c.result, 0);
    ASSERT_EQ(c.boxes.size(), 1u);
    EXPECT_EQ(c.boxes[0].text, "Error writing scodllut file.");
    EXPECT_EQ(c.output, "");
    EXPECT_TRUE(c.progress.empty());
    EXPECT_TRUE(c.inputOpen);
    EXPECT_TRUE(c.outputOpen);
}

// Black fills: three bytes each, 242, 0, 0.
std::string BlackFills(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += "@uF 0 0 0 255\n";
    return s;
}

std::string BlackFillOutput(size_t n) {
    std::string s = InitialColourTableRecord() + Bytes({216, 0, 0, 0, 242, 0, 0});
    for (size_t i = 0; i < n; ++i)
        s += Bytes({242, 0, 0});
    return s;
}

// The number of whole fill records that fit into `buffers` stream buffers.
size_t FillsThatFit(size_t buffers) {
    return (buffers * OutputStream::kBufferSize - kOpening) / 3;
}

TEST(WriteFaults, AFailureInTheDrawingEndsItWithoutAReportForThatCommand) {
    const size_t fills = FillsThatFit(2) + 100;
    const struct {
        int64_t budget;
        size_t reports;
    } cases[] = {
        {100, FillsThatFit(1)},
        {static_cast<int64_t>(OutputStream::kBufferSize) + 10, FillsThatFit(2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.budget);
        Conversion r = ConvertWithBudget(kHeader + BlackFills(fills), c.budget);
        EXPECT_EQ(r.result, 0);
        ExpectOneWriteError(r);
        EXPECT_EQ(r.progress.size(), c.reports);
        EXPECT_EQ(r.output, BlackFillOutput(fills).substr(0, static_cast<size_t>(c.budget)));
        // A failed conversion leaves both descriptors with the host.
        EXPECT_TRUE(r.inputOpen);
        EXPECT_TRUE(r.outputOpen);
    }
}

TEST(WriteFaults, ACommandThatGoesOnAfterAFailedWriteEndsTheConversion) {
    // The rectangle's polygon record is the first that does not fit; the
    // rectangle itself goes on, and the loop finds the stream's error.
    const size_t fills = FillsThatFit(1);
    Conversion r =
        ConvertWithBudget(kHeader + BlackFills(fills) + "@r 0 0 10 10 0 0\n" + BlackFills(10), 500);
    EXPECT_EQ(r.result, 0);
    ExpectOneWriteError(r);
    EXPECT_EQ(r.progress.size(), fills);
    EXPECT_EQ(r.output, BlackFillOutput(fills).substr(0, 500));
    EXPECT_TRUE(r.inputOpen);
    EXPECT_TRUE(r.outputOpen);
}

TEST(WriteFaults, AFailedEndRecordStillFinishesAndClosesTheFile) {
    // The buffer is full to its last byte but one when the end record comes.
    const size_t fills = FillsThatFit(1);
    ASSERT_EQ(kOpening + 3 * fills, OutputStream::kBufferSize - 1);
    Conversion r = ConvertWithBudget(kHeader + BlackFills(fills), 500);
    EXPECT_EQ(r.result, 0);
    ExpectOneWriteError(r);
    EXPECT_EQ(r.progress.size(), fills);
    EXPECT_EQ(r.output, BlackFillOutput(fills).substr(0, 500));
    EXPECT_FALSE(r.inputOpen);
    EXPECT_FALSE(r.outputOpen);
}

TEST(WriteFaults, EachConversionShowsItsOwnBoxAndTheLoadRecovers) {
    Library lib;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        LoadOf(lib).platform.faults.writeBudget = 0;
        Conversion c = Convert(lib, kHeader);
        EXPECT_EQ(c.result, 0);
        ExpectOneWriteError(c);
    }
    LoadOf(lib).platform.faults.writeBudget = -1;
    Conversion c = Convert(lib, kHeader);
    EXPECT_EQ(c.result, 1);
    EXPECT_TRUE(c.boxes.empty());
    EXPECT_EQ(c.output, kHeaderOnlyFile);
}

TEST(WriteFaults, AFailedConversionWritesOutWhatWasPut) {
    Conversion c = ConvertWithBudget(kHeader + "@uF 0 255 255 0 @b1 1 2 3 4 5 6 7", -1);
    EXPECT_EQ(c.result, 0);
    EXPECT_TRUE(c.boxes.empty());
    EXPECT_EQ(c.output, InitialColourTableRecord() + Bytes({216, 0, 0, 0, 242, 0, 0, 242, 40, 40}));
    EXPECT_TRUE(c.inputOpen);
    EXPECT_TRUE(c.outputOpen);
}

// The conversion failed without a message (an unsupported bitmap), and
// writing out what was put fails as well: that write failure is the user's
// one box.
TEST(WriteFaults, AWriteOutThatFailsAfterAFailedConversionShowsItsBox) {
    Conversion c = ConvertWithBudget(kHeader + "@b1 1 2 3 4 5 6 7", 100);
    EXPECT_EQ(c.result, 0);
    ExpectOneWriteError(c);
    EXPECT_EQ(c.output, kHeaderOnlyFile.substr(0, 100));
    EXPECT_TRUE(c.inputOpen);
    EXPECT_TRUE(c.outputOpen);
}

} // namespace
} // namespace scodl::test
