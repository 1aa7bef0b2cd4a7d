// The examples converted in a fresh load give exactly the SCODL files kept
// beside the tests: the triangle, one red filled polygon of four points in
// 802 bytes, and the larger drawing of every kind of record, as a guard
// against any change.
#include <gtest/gtest.h>

#include <string>

#include "support/files.h"
#include "support/harness.h"

namespace scodl::test {
namespace {

class Golden : public ::testing::TestWithParam<const char*> {};

TEST_P(Golden, ConvertsToTheKeptFile) {
    const std::string name = GetParam();
    const std::string metafile = ReadFile(SCODL_SOURCE_DIR "/examples/" + name + ".mf");
    const std::string expected = ReadFile(SCODL_TEST_DATA "/" + name + ".scodl");
    ASSERT_FALSE(metafile.empty());
    ASSERT_FALSE(expected.empty());
    const Conversion c = ConvertFresh(metafile);
    EXPECT_EQ(c.result, 1);
    EXPECT_TRUE(c.boxes.empty());
    EXPECT_EQ(c.output, expected);
}

INSTANTIATE_TEST_SUITE_P(Examples, Golden, ::testing::Values("triangle", "shapes"));

} // namespace
} // namespace scodl::test
