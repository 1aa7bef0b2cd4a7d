// Write failures of whole conversions: a disk that takes only so many bytes,
// a position that can't be taken or restored. Each failure gives one box and
// the result 0, and what fitted reaches the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/harness.h"
#include "support/metafiles.h"
#include "support/records.h"

namespace scodl::test {
namespace {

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
        Conversion c = ConvertWithBudget(kCentredBoxHeader, budget);
        EXPECT_EQ(c.result, 0);
        ExpectOneWriteError(c);
        EXPECT_EQ(c.output, HeaderOnlyFile().substr(0, std::min<size_t>(budget, 779)));
        // FinishImage closes the output whatever fails.
        EXPECT_FALSE(c.inputOpen);
        EXPECT_FALSE(c.outputOpen);
    }
    Conversion c = ConvertWithBudget(kCentredBoxHeader, 1549);
    EXPECT_EQ(c.result, 1);
    EXPECT_TRUE(c.boxes.empty());
    EXPECT_EQ(c.output, HeaderOnlyFile());
}

TEST(WriteFaults, ARewriteCutShortLeavesTheOldTableBehindItsEnd) {
    const std::string grey = ColourTableRecordWithGrey(155);
    const std::string tail = OpeningRecords() + Bytes({242, 254, 254, 128, 0});
    const std::string first = InitialColourTableRecord() + tail;
    const std::string finished = grey + tail;
    // 300 bytes of the rewrite land: the new red of entry 254 (at 256) but
    // not its green (at 512).
    Conversion c = ConvertWithBudget(kCentredBoxHeader + "@uF 0 0 0 100", 782 + 300);
    EXPECT_EQ(c.result, 0);
    ExpectOneWriteError(c);
    EXPECT_EQ(c.output, finished.substr(0, 300) + first.substr(300));
}

TEST(WriteFaults, AFailedSeekLeavesTheFirstTableInPlace) {
    Library lib;
    LoadOf(lib).platform.faults.failSeek = true;
    Conversion c = Convert(lib, kCentredBoxHeader + "@uF 0 0 0 100");
    EXPECT_EQ(c.result, 0);
    ASSERT_EQ(c.boxes.size(), 1u);
    EXPECT_EQ(c.boxes[0].text, "Error writing scodllut file.");
    // The table as it stood when the image began, without the new grey.
    EXPECT_EQ(c.output, FileWithRecords(Bytes({242, 254, 254})));
    EXPECT_FALSE(c.outputOpen);
}

TEST(WriteFaults, APositionThatCantBeTakenEndsTheConversionAtTheHeader) {
    Library lib;
    LoadOf(lib).platform.faults.failTell = true;
    Conversion c = Convert(lib, kCentredBoxHeader + "@uF 0 0 0 100");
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
    std::string s = FileStart();
    for (size_t i = 0; i < n; ++i)
        s += Bytes({242, 0, 0});
    return s;
}

// The number of whole fill records that fit into `buffers` stream buffers.
size_t FillsThatFit(size_t buffers) {
    return (buffers * OutputStream::kBufferSize - kFileStartSize) / 3;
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
        Conversion r = ConvertWithBudget(kCentredBoxHeader + BlackFills(fills), c.budget);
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
    Conversion r = ConvertWithBudget(
        kCentredBoxHeader + BlackFills(fills) + "@r 0 0 10 10 0 0\n" + BlackFills(10), 500);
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
    ASSERT_EQ(kFileStartSize + 3 * fills, OutputStream::kBufferSize - 1);
    Conversion r = ConvertWithBudget(kCentredBoxHeader + BlackFills(fills), 500);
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
        Conversion c = Convert(lib, kCentredBoxHeader);
        EXPECT_EQ(c.result, 0);
        ExpectOneWriteError(c);
    }
    LoadOf(lib).platform.faults.writeBudget = -1;
    Conversion c = Convert(lib, kCentredBoxHeader);
    EXPECT_EQ(c.result, 1);
    EXPECT_TRUE(c.boxes.empty());
    EXPECT_EQ(c.output, HeaderOnlyFile());
}

TEST(WriteFaults, AFailedConversionWritesOutWhatWasPut) {
    Conversion c = ConvertWithBudget(kCentredBoxHeader + "@uF 0 255 255 0 @b1 1 2 3 4 5 6 7", -1);
    EXPECT_EQ(c.result, 0);
    EXPECT_TRUE(c.boxes.empty());
    EXPECT_EQ(c.output, FileStart() + kRedFillPair);
    EXPECT_TRUE(c.inputOpen);
    EXPECT_TRUE(c.outputOpen);
}

// The conversion failed without a message (an unsupported bitmap), and
// writing out what was put fails as well: that write failure is the user's
// one box.
TEST(WriteFaults, AWriteOutThatFailsAfterAFailedConversionShowsItsBox) {
    Conversion c = ConvertWithBudget(kCentredBoxHeader + "@b1 1 2 3 4 5 6 7", 100);
    EXPECT_EQ(c.result, 0);
    ExpectOneWriteError(c);
    EXPECT_EQ(c.output, HeaderOnlyFile().substr(0, 100));
    EXPECT_TRUE(c.inputOpen);
    EXPECT_TRUE(c.outputOpen);
}

} // namespace
} // namespace scodl::test
