// The frame of a SCODL file: the colour table record and the opening
// attribute records, the end record, and the colour table rewritten in place.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "support/harness.h"

namespace scodl::test {
namespace {

const char kHeaderOnly[] = "{ @TavixMF 0 -1000 1000 1000 -1000 }\n";
const std::string kHeader = "@TavixMF 0 -1000 1000 1000 -1000\n";

// The initial colour table record with entry 254 set to a grey.
std::string TableWithGrey(uint8_t level) {
    std::string t = InitialColourTableRecord();
    t[2 + 254] = t[2 + 256 + 254] = t[2 + 512 + 254] = static_cast<char>(level);
    return t;
}

TEST(Frame, HeaderOnlyFileOnAFreshLoadIs779Bytes) {
    Conversion c = ConvertFresh(kHeaderOnly);
    ASSERT_EQ(c.result, 1);
    std::string expected = InitialColourTableRecord() + Bytes({216, 0, 0, 0, 242, 0, 0, 128, 0});
    EXPECT_EQ(c.output, expected);
    EXPECT_EQ(c.output.size(), 779u);
    EXPECT_FALSE(c.inputOpen);
    EXPECT_FALSE(c.outputOpen);
    EXPECT_TRUE(c.boxes.empty());
}

TEST(Frame, AColourFirstUsedInTheLastCommandIsInTheTableAtTheStart) {
    Conversion c = ConvertFresh(kHeader + "@xF @uF 0 0 0 100");
    EXPECT_EQ(c.output,
              TableWithGrey(155) + Bytes({216, 0, 0, 0, 242, 0, 0, 242, 254, 254, 128, 0}));
}

TEST(Frame, ASecondConversionStartsWhereTheFirstLeftTheLoad) {
    Library lib;
    Conversion first = Convert(lib, kHeader + "@lc 0 @uF 0 0 0 100");
    ASSERT_EQ(first.result, 1);
    Conversion second = Convert(lib, kHeaderOnly);
    ASSERT_EQ(second.result, 1);
    // The colour table, the line-end code and the fill colour index carry over.
    EXPECT_EQ(second.output, TableWithGrey(155) + Bytes({216, 1, 0, 0, 242, 254, 254, 128, 0}));
}

TEST(Frame, TheTableIsRewrittenWhereTheOutputDescriptorStood) {
    // 100 bytes before the descriptor's position and 2,000 behind it: the
    // filter neither truncates the file nor touches what lies before.
    const std::string before(100, 'a');
    const std::string after(2000, 'z');
    Library lib;
    int in = MemoryFile(kHeader + "@uF 0 0 0 100");
    int out = MemoryFile(before + after);
    lseek(out, 100, SEEK_SET);
    int keep = dup(out);
    EXPECT_EQ(lib.Process(in, out), 1);
    const std::string drawn =
        TableWithGrey(155) + Bytes({216, 0, 0, 0, 242, 0, 0, 242, 254, 254, 128, 0});
    EXPECT_EQ(ReadAll(keep), before + drawn + after.substr(drawn.size()));
    close(keep);
}

} // namespace
} // namespace scodl::test
