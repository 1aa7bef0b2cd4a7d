// A file's bytes: a regular file mapped at any size, a stream copied up to
// its cap, a named pipe waited for.
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "file_io.h"
#include "inspect/file_bytes.h"
#include "run_tool.h"
#include "support/files.h"
#include "support/temp_folder.h"

namespace scodl::test {
namespace {

// Scratch files as the tool makes them.
inspect::OpenOptions WithScratch(uint64_t limit = inspect::MaxStreamBytes) {
    inspect::OpenOptions o;
    o.makeScratch = &tool::MakeScratchFile;
    o.writeAll = &tool::WriteAll;
    o.streamLimit = limit;
    return o;
}

TEST(FileBytes, RegularFilesOfAnySize) {
    TempFolder dir;
    WriteFile(dir.File("small"), "abc");
    WriteFile(dir.File("empty"), "");
    inspect::FileBytes f;
    std::string reason;
    ASSERT_TRUE(f.Open(dir.File("small"), WithScratch(), reason)) << reason;
    EXPECT_EQ(std::string(f.bytes().begin(), f.bytes().end()), "abc");
    ASSERT_NE(f.Identity(), nullptr);
    ASSERT_TRUE(f.Open(dir.File("empty"), WithScratch(), reason)) << reason;
    EXPECT_TRUE(f.bytes().empty());
    // Larger than any stream may be: mapped, not read.
    ASSERT_EQ(truncate(dir.File("empty").c_str(), off_t{1} << 31), 0);
    ASSERT_TRUE(f.Open(dir.File("empty"), WithScratch(1), reason)) << reason;
    EXPECT_EQ(f.bytes().size(), size_t{1} << 31);
    EXPECT_EQ(f.bytes()[size_t{1} << 30], 0);
    f.Passed(size_t{1} << 30);
    EXPECT_EQ(f.bytes()[0], 0);
}

TEST(FileBytes, UnreadableFiles) {
    TempFolder dir;
    inspect::FileBytes f;
    std::string reason;
    EXPECT_FALSE(f.Open(dir.File("missing"), WithScratch(), reason));
    EXPECT_EQ(reason, "No such file or directory");
    EXPECT_FALSE(f.Open(dir.path(), WithScratch(), reason));
    EXPECT_EQ(reason, "Is a directory");
}

// A device has no size: what it gives is copied up to the cap.
TEST(FileBytes, EndlessStreamIsRefusedAtItsCap) {
    inspect::FileBytes f;
    std::string reason;
    EXPECT_FALSE(f.Open("/dev/zero", WithScratch(1 << 20), reason));
    EXPECT_EQ(reason, "larger than the 1 MiB that scodl reads from a stream");
    EXPECT_FALSE(f.Open("/dev/zero", WithScratch(1000), reason));
    EXPECT_EQ(reason, "larger than the 1000 bytes that scodl reads from a stream");
    EXPECT_EQ(inspect::MaxStreamBytes, uint64_t{1} << 30);
}

TEST(FileBytes, NamedPipeIsReadToItsEnd) {
    TempFolder dir;
    const std::string fifo = dir.File("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string sent(200000, 'q');
    std::thread writer([&] {
        const int fd = OpenOnceReadersWait(fifo);
        EXPECT_TRUE(WriteInPieces(fd, sent, 50000));
        close(fd);
    });
    inspect::FileBytes f;
    std::string reason;
    const bool opened = f.Open(fifo, WithScratch(), reason);
    writer.join();
    ASSERT_TRUE(opened) << reason;
    EXPECT_EQ(std::string(f.bytes().begin(), f.bytes().end()), sent);
    EXPECT_NE(f.Identity(), nullptr);
    // Without a scratch file a stream cannot be read.
    inspect::OpenOptions none;
    EXPECT_FALSE(f.Open("/dev/zero", none, reason));
}

} // namespace
} // namespace scodl::test
