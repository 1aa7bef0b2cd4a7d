// A long run of conversions in one load leaves no block, descriptor or memory behind.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <string>
#include <unistd.h>

#include "support/files.h"
#include "support/harness.h"

namespace scodl::test {
namespace {

// Resident memory in bytes, from /proc.
long ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true; // its quarantine holds freed memory for a while
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

int OpenDescriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d) != nullptr)
            ++n;
        closedir(d);
    }
    return n;
}

// Thousands of conversions in one load: no block, descriptor or byte of
// memory is left behind (the sanitizer build checks for leaks at exit).
TEST(LongRun, ThousandsOfConversionsInOneLoad) {
    const std::string mf = ReadFile(SCODL_SOURCE_DIR "/examples/shapes.mf");
    Library lib;
    // The first conversion leaves its colours and line end to the next; from
    // the second on, every output is the same.
    Convert(lib, mf);
    const Conversion first = Convert(lib, mf);
    ASSERT_EQ(first.result, 1);
    const int descriptors = OpenDescriptors();
    for (int i = 0; i < 100; ++i)
        Convert(lib, mf);
    const long resident = ResidentBytes();
    for (int i = 0; i < 3000; ++i) {
        const Conversion c = Convert(lib, mf);
        ASSERT_EQ(c.result, 1) << i;
        ASSERT_EQ(c.output, first.output) << i;
    }
    EXPECT_EQ(LoadOf(lib).platform.memory.LiveBlocks(), 0u);
    EXPECT_EQ(OpenDescriptors(), descriptors);
    if (!kSanitized) {
        EXPECT_LT(ResidentBytes() - resident, 1L << 20);
    }
}

} // namespace
} // namespace scodl::test
