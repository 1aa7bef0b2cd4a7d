// The frame of a SCODL file: the colour table record and the opening
// attribute records, the end record, and the colour table rewritten in place.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "support/files.h"
#include "support/harness.h"
#include "support/metafiles.h"
#include "support/records.h"

namespace scodl::test {
namespace {

TEST(Frame, HeaderOnlyFileOnAFreshLoadIs779Bytes) {
    Conversion c = ConvertFresh(kHeaderOnlyMetafile);
    ASSERT_EQ(c.result, 1);
    std::string expected = HeaderOnlyFile();
    EXPECT_EQ(c.output, expected);
    EXPECT_EQ(c.output.size(), 779u);
    EXPECT_FALSE(c.inputOpen);
    EXPECT_FALSE(c.outputOpen);
    EXPECT_TRUE(c.boxes.empty());
}

TEST(Frame, AColourFirstUsedInTheLastCommandIsInTheTableAtTheStart) {
    Conversion c = ConvertFresh(kCentredBoxHeader + "@xF @uF 0 0 0 100");
    EXPECT_EQ(c.output,
              ColourTableRecordWithGrey(155) + OpeningRecords() + Bytes({242, 254, 254, 128, 0}));
}

TEST(Frame, ASecondConversionStartsWhereTheFirstLeftTheLoad) {
    Library lib;
    Conversion first = Convert(lib, kCentredBoxHeader + "@lc 0 @uF 0 0 0 100");
    ASSERT_EQ(first.result, 1);
    Conversion second = Convert(lib, kHeaderOnlyMetafile);
    ASSERT_EQ(second.result, 1);
    // The colour table, the line-end code and the fill colour index carry over.
    EXPECT_EQ(second.output,
              ColourTableRecordWithGrey(155) + Bytes({216, 1, 0, 0, 242, 254, 254, 128, 0}));
}

TEST(Frame, TheTableIsRewrittenWhereTheOutputDescriptorStood) {
    // 100 bytes before the descriptor's position and 2,000 behind it: the
    // filter neither truncates the file nor touches what lies before.
    const std::string before(100, 'a');
    const std::string after(2000, 'z');
    Library lib;
    int in = MemoryFile(kCentredBoxHeader + "@uF 0 0 0 100");
    int out = MemoryFile(before + after);
    lseek(out, 100, SEEK_SET);
    int keep = dup(out);
    EXPECT_EQ(lib.Process(in, out), 1);
    const std::string drawn =
        ColourTableRecordWithGrey(155) + OpeningRecords() + Bytes({242, 254, 254, 128, 0});
    EXPECT_EQ(ReadAll(keep), before + drawn + after.substr(drawn.size()));
    close(keep);
}

} // namespace
} // namespace scodl::test
