// The small drawing of a red triangle, converted by the shared library as a
// host loads it: the first conversion of a fresh load gives exactly 802 bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include "scodl/filter.h"
#include "support/files.h"
#include "support/records.h"

namespace scodl::test {
namespace {

const char kSmallDrawing[] = "{ @TavixMF 0 -1000 1000 1000 -1000 @uF 0 255 255 0 "
                             "@m 0 0 @l 100 0 @l 100 100 @cl @p }";

TEST(SmallDrawing, ConvertsTo802BytesThroughTheSharedLibrary) {
    void* lib = dlopen(SCODL_BUILD_DIR "/libscodlfilter.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto process = reinterpret_cast<uint16_t (*)(int, int)>(dlsym(lib, "FILTERPROCESS"));
    ASSERT_NE(process, nullptr);

    char dir[] = "/tmp/scodl-small-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string in = std::string(dir) + "/small.mf";
    const std::string out = std::string(dir) + "/small.scodl";
    FILE* f = std::fopen(in.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(kSmallDrawing, f);
    std::fclose(f);
    int ifd = open(in.c_str(), O_RDONLY);
    int ofd = open(out.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(ifd, 0);
    ASSERT_GE(ofd, 0);

    EXPECT_EQ(process(ifd, ofd), 1);
    int rfd = open(out.c_str(), O_RDONLY);
    std::string bytes = ReadAll(rfd);
    close(rfd);

    const std::string expected = SmallDrawing();
    EXPECT_EQ(bytes.size(), 802u);
    EXPECT_EQ(bytes, expected);
    // Both descriptors were closed by the filter.
    EXPECT_EQ(close(ifd), -1);
    EXPECT_EQ(close(ofd), -1);

    unlink(in.c_str());
    unlink(out.c_str());
    rmdir(dir);
    dlclose(lib);
}

} // namespace
} // namespace scodl::test
