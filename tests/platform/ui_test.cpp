// The user interface of the platform layer on POSIX: the default message sink and LoadString.
#include <gtest/gtest.h>

#include "filter/messages.h"
#include "filter/string_table.h"
#include "platform/platform.h"
#include "platform/ui.h"

namespace scodl::test {
namespace {

TEST(MessageSinks, WithoutAHostSinkABoxIsOneLineOnStandardError) {
    Platform platform;
    platform.strings = FilterStrings();
    testing::internal::CaptureStderr();
    ShowFileError(platform, FileErrorWriting, "SCODL");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "SCODL Export Filter Error: Error writing SCODL file.\n");
}

TEST(StringTable, ALoadIsCutToItsBuffer) {
    char buf[8] = "#######";
    EXPECT_EQ(LoadString(FilterStrings(), IDS_MAKER, buf, 6), 5);
    EXPECT_STREQ(buf, "Tavix");
    char keep[8] = "keep";
    EXPECT_EQ(LoadString(FilterStrings(), 999, keep, sizeof keep), 0);
    EXPECT_STREQ(keep, "keep");
}

} // namespace
} // namespace scodl::test
