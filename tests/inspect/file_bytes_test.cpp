// Loading a file whole, within the size that the inspector takes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include <unistd.h>

#include "inspect/file_bytes.h"

namespace scodl::test {
namespace {

std::string WriteFile(const std::string& name, size_t n) {
    const std::string path = ::testing::TempDir() + "inspect-load-" + name;
    std::ofstream(path, std::ios::binary) << std::string(n, 'x');
    return path;
}

TEST(LoadFile, UpToTheLimit) {
    std::vector<uint8_t> bytes;
    std::string reason;
    const std::string path = WriteFile("limit", 100000);
    EXPECT_TRUE(inspect::LoadFile(path, bytes, reason, 100000)) << reason;
    EXPECT_EQ(bytes.size(), 100000u);
    EXPECT_FALSE(inspect::LoadFile(path, bytes, reason, 99999));
    EXPECT_EQ(reason, "larger than the 99999 bytes that scodl reads");
    EXPECT_TRUE(bytes.empty());
}

TEST(LoadFile, EmptyFile) {
    std::vector<uint8_t> bytes{1, 2};
    std::string reason;
    EXPECT_TRUE(inspect::LoadFile(WriteFile("empty", 0), bytes, reason));
    EXPECT_TRUE(bytes.empty());
}

// A device has no size to refuse beforehand: the read stops at the limit.
TEST(LoadFile, EndlessDeviceIsRefusedAtTheLimit) {
    std::vector<uint8_t> bytes;
    std::string reason;
    EXPECT_FALSE(inspect::LoadFile("/dev/zero", bytes, reason, 1u << 20));
    EXPECT_EQ(reason, "larger than the 1 MiB that scodl reads");
}

// A large regular file is refused by its size, before anything is read.
TEST(LoadFile, LargeFileRefusedByItsSize) {
    const std::string path = ::testing::TempDir() + "inspect-load-sparse";
    { std::ofstream(path, std::ios::binary); }
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(inspect::MaxFileBytes) + 1), 0);
    std::vector<uint8_t> bytes;
    std::string reason;
    EXPECT_FALSE(inspect::LoadFile(path, bytes, reason));
    EXPECT_EQ(reason, "larger than the 256 MiB that scodl reads");
    std::remove(path.c_str());
}

} // namespace
} // namespace scodl::test
