#include <gtest/gtest.h>

#include "support/harness.h"

namespace scodl::test {
namespace {

const char kHeaderOnly[] = "{ @TavixMF 0 -1000 1000 1000 -1000 }\n";

TEST(Frame, HeaderOnlyFileOnAFreshLoadIs779Bytes) {
    Conversion c = ConvertFresh(kHeaderOnly);
    ASSERT_EQ(c.result, 1);
    std::string expected = InitialColourTableRecord() +
                           Bytes({216, 0, 0, 0, 242, 0, 0, 128, 0});
    EXPECT_EQ(c.output, expected);
    EXPECT_EQ(c.output.size(), 779u);
    EXPECT_FALSE(c.inputOpen);
    EXPECT_FALSE(c.outputOpen);
    EXPECT_TRUE(c.boxes.empty());
}

} // namespace
} // namespace scodl::test
