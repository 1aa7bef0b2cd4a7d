// The output's syncs on a thread of their own: the first that failed is
// told when they end, however many came after it, and none is taken after
// the end.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "support/temp_folder.h"
#include "tools/background_sync.h"

namespace scodl::test {
namespace {

TEST(BackgroundSync, TellsTheFirstSyncThatFailed) {
    TempFolder dir;
    const int file = ::open(dir.File("out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0);
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    const struct {
        const char* name;
        int fd;
        int requests;
        int error;
    } cases[] = {
        {"no request", file, 0, 0},
        {"a file, once", file, 1, 0},
        {"a file, many times", file, 50, 0},
        {"a pipe, which has nothing to sync", pipe[1], 1, EINVAL},
        {"a pipe, many times", pipe[1], 50, EINVAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tool::BackgroundSync sync;
        for (int i = 0; i < c.requests; ++i) {
            ASSERT_EQ(::write(c.fd, "bytes", 5), 5);
            ASSERT_TRUE(sync.Request(c.fd));
        }
        EXPECT_EQ(sync.Finish(), c.error);
        EXPECT_FALSE(sync.Request(c.fd)); // the thread has ended
        EXPECT_EQ(sync.Finish(), c.error);
    }
    ::close(file);
    ::close(pipe[0]);
    ::close(pipe[1]);
}

} // namespace
} // namespace scodl::test
