// Where the listing and the preview go: a full device or file system, a
// closed standard output, a terminal, links, and an interrupt. A failed
// preview leaves the old one as it was and nothing beside it.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "inspect_files.h"
#include "run_tool.h"
#include "support/files.h"
#include "support/metafiles.h"
#include "support/records.h"
#include "support/temp_folder.h"

// POSIX leaves this declaration to the program; it hands the tool the test's own environment.
extern char** environ;

namespace scodl::test {
namespace {

// Used both as values of --format and as file name endings.
const char* const kFormats[] = {"png", "svg", "pdf"};

// Runs the tool with the given descriptor as its standard output (-1: none
// at all) and returns its status and standard error.
std::pair<int, std::string> RunWithOutput(const std::vector<std::string>& args, int out,
                                          const std::string& input = "") {
    int err[2];
    int in[2];
    // With close-on-exec the tool inherits only the descriptors duplicated below. If it also held
    // the write end of its own input pipe, it would never see the end of that input.
    if (pipe2(err, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0) return {-1, ""};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    if (out >= 0)
        posix_spawn_file_actions_adddup2(&fa, out, 1);
    else
        posix_spawn_file_actions_addclose(&fa, 1);
    posix_spawn_file_actions_adddup2(&fa, err[1], 2);
    // argv points into these strings, so all of them must be in place before the pointers are
    // taken: a later insertion could move them.
    std::vector<std::string> keep{SCODL_TOOL};
    keep.insert(keep.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : keep)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, SCODL_TOOL, &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // The test's copy of the write end must go, or ReadToEnd would wait for ever after the tool
    // has ended.
    close(err[1]);
    close(in[0]);
    if (rc != 0) return {-1, ""};
    // A tool that refuses its command line reads no input, and may have
    // ended before it is written: the write then fails, and must not end
    // the test by SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    if (!input.empty()) (void)!write(in[1], input.data(), input.size());
    // Closing the pipe is what ends the tool's standard input, also when there was nothing to
    // write.
    close(in[1]);
    // Reads before waiting: a tool with more to say than the pipe holds would block on its write,
    // and a wait placed first would never return.
    std::string text = ReadToEnd(err[0]);
    close(err[0]);
    return {WaitTool(pid), text};
}

TEST(Output, ListingsThatCannotBeWritten) {
    TempFolder dir;
    WriteFile(dir.File("in.scodl"), SmallDrawing());
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    // /dev/full accepts an open and fails each write with ENOSPC, while -1 starts the tool with
    // descriptor 1 closed, which gives EBADF. Both must end in status 1 with the system's reason.
    const struct {
        std::vector<std::string> args;
        int out;
        const char* reason;
    } cases[] = {
        {{"dump", dir.File("in.scodl")}, full, "No space left on device"},
        {{"dump", "--json", "-v", dir.File("in.scodl")}, full, "No space left on device"},
        {{"info"}, full, "No space left on device"},
        {{"render", dir.File("in.scodl"), "-o", "-", "--format", "png"},
         full,
         "No space left on device"},
        {{"dump", dir.File("in.scodl")}, -1, "Bad file descriptor"},
        {{"dump", "--json", dir.File("in.scodl")}, -1, "Bad file descriptor"},
        {{"info"}, -1, "Bad file descriptor"},
    };
    for (const auto& c : cases) {
        const auto [status, err] = RunWithOutput(c.args, c.out);
        EXPECT_EQ(status, 1) << c.args[0] << " " << c.out;
        EXPECT_EQ(err, std::string("scodl: cannot write 'standard output': ") + c.reason + "\n")
            << c.args[0];
    }
    close(full);
    // A preview is not drawn for an output that is not there.
    const auto [status, err] =
        RunWithOutput({"render", dir.File("in.scodl"), "-o", "-", "--format", "svg"}, -1);
    // Status 2 marks a refusal before any drawing, as against status 1 for a write that failed.
    EXPECT_EQ(status, 2);
    EXPECT_EQ(err, "scodl: standard output is closed; name the output with -o FILE\n");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"in.scodl"});
}

TEST(Output, NoBinaryPictureOnATerminal) {
    // The master end stays open in the test while the tool gets the other end, which is a real
    // terminal to it. O_NOCTTY keeps it from becoming the test's controlling terminal.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    // The terminal end can be opened only after it has been granted and unlocked.
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(terminal, 0);
    // SVG is left out because it is text, which a terminal can show.
    for (const char* format : {"png", "pdf"}) {
        const auto [status, err] =
            RunWithOutput({"render", "-", "-o", "-", "--format", format}, terminal, SmallDrawing());
        EXPECT_EQ(status, 2) << format;
        EXPECT_EQ(err, "scodl: standard output is a terminal, which takes no binary picture; use "
                       "-o FILE or a pipe\n");
    }
    close(terminal);
    close(master);
}

TEST(Output, AFullDeviceFailsInEveryFormat) {
    TempFolder dir;
    WriteFile(dir.File("in.scodl"), SmallDrawing());
    for (const char* format : kFormats) {
        // Here the device is named as a file, so the message must give its path and not 'standard
        // output'.
        const ToolRun r =
            RunTool({"render", dir.File("in.scodl"), "-o", "/dev/full", "--format", format});
        EXPECT_EQ(r.status, 1) << format;
        EXPECT_EQ(r.err, "scodl: cannot write '/dev/full': No space left on device\n") << format;
    }
}

// A file system of 64 KiB, filled up; skipped where no file system can be
// mounted.
class FullFileSystem : public ::testing::Test {
  protected:
    // Mounting needs privileges that a test run may lack. A skip in SetUp keeps the test body from
    // running, but TearDown still runs, which is why mounted_ is set only once the mount has
    // succeeded.
    void SetUp() override {
        if (mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, "size=64k") != 0)
            GTEST_SKIP() << "cannot mount a small file system here";
        mounted_ = true;
        // The old previews are written first, while there is still room for them.
        WriteFile(dir_.File("old.png"), "the old preview");
        WriteFile(dir_.File("old.svg"), "the old preview");
        WriteFile(dir_.File("old.pdf"), "the old preview");
        const int fd = open(dir_.File("filler").c_str(), O_WRONLY | O_CREAT, 0644);
        const std::string block(4096, 'x');
        // Whole blocks go in until one no longer fits, then single bytes take up what a partly
        // filled page has left, so that a new preview finds no space at all.
        while (write(fd, block.data(), block.size()) > 0) {}
        while (write(fd, block.data(), 1) > 0) {}
        close(fd);
    }
    // Runs before the fixture's members are destroyed, so the file system is gone by the time dir_
    // is.
    void TearDown() override {
        if (mounted_) umount(dir_.path().c_str());
    }
    TempFolder dir_;
    // Lies outside the small file system, so the input can be written after that one is full.
    TempFolder inputs_;
    bool mounted_ = false;
};

TEST_F(FullFileSystem, KeepsTheOldPreview) {
    WriteFile(inputs_.File("in.scodl"), SmallDrawing());
    for (const char* format : kFormats) {
        const std::string out = dir_.File(std::string("old.") + format);
        const ToolRun r = RunTool({"render", inputs_.File("in.scodl"), "-o", out});
        EXPECT_EQ(r.status, 1) << format;
        EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
        EXPECT_EQ(ReadFile(out), "the old preview") << format;
    }
    // The full list of names also shows that no partly written temporary file was left behind.
    EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"filler", "old.pdf", "old.png", "old.svg"}));
}

TEST(Output, LinksToTheInputAreRefusedOthersWrittenThrough) {
    TempFolder dir;
    const std::string in = dir.File("in.scodl");
    WriteFile(in, SmallDrawing());
    ASSERT_EQ(symlink(in.c_str(), dir.File("soft.png").c_str()), 0);
    ASSERT_EQ(link(in.c_str(), dir.File("hard.png").c_str()), 0);
    // The symbolic link can be resolved to the input's path, but the hard link is a name of its
    // own: only the identity of the file, its device and inode, gives it away.
    for (const char* name : {"soft.png", "hard.png"}) {
        const ToolRun r = RunTool({"render", in, "-o", dir.File(name)});
        EXPECT_EQ(r.status, 2) << name;
        EXPECT_EQ(r.err, "scodl: output '" + dir.File(name) + "' is the input file\n");
        EXPECT_EQ(ReadFile(in), SmallDrawing());
    }
    // A metafile is the input as well.
    WriteFile(dir.File("in.mf"), kCentredBoxHeader);
    ASSERT_EQ(symlink(dir.File("in.mf").c_str(), dir.File("mf.png").c_str()), 0);
    EXPECT_EQ(RunTool({"render", dir.File("in.mf"), "-o", dir.File("mf.png")}).status, 2);

    WriteFile(dir.File("target.png"), "old");
    ASSERT_EQ(symlink(dir.File("target.png").c_str(), dir.File("link.png").c_str()), 0);
    const ToolRun r = RunTool({"render", in, "-o", dir.File("link.png")});
    EXPECT_EQ(r.status, 0) << r.err;
    struct stat st {};
    // lstat looks at the link itself, where stat would follow it. The link must still be one, with
    // the picture in its target, so the tool may not replace the link by a new file.
    ASSERT_EQ(lstat(dir.File("link.png").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFile(dir.File("target.png")).substr(0, 4), "\x89PNG");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"hard.png", "in.mf", "in.scodl", "link.png",
                                                     "mf.png", "soft.png", "target.png"}));
}

// An interrupt ends a long render between two records: the old preview
// stays, the temporary file goes, the tool tells it and ends with 128 and
// the signal.
TEST(Output, AnInterruptLeavesTheOldPreview) {
    TempFolder dir;
    std::string body;
    // 400 polygons of 300 points, each from its own seed, together with the high --limit-work
    // below, keep the render busy long enough for the signal to arrive in the middle of it.
    for (int i = 0; i < 400; ++i)
        body += RandomPolygon(300, true, static_cast<unsigned>(i + 1));
    WriteFile(dir.File("in.scodl"), FileWithRecords(body));
    const struct {
        int signal;
        const char* format;
    } cases[] = {{SIGTERM, "svg"}, {SIGINT, "png"}, {SIGTERM, "pdf"}};
    for (const auto& c : cases) {
        const std::string out = dir.File(std::string("out.") + c.format);
        WriteFile(out, "the old preview");
        int err[2];
        ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
        const pid_t pid =
            StartTool({"render", dir.File("in.scodl"), "-o", out, "--limit-work", "1000000000"},
                      ToolStreams{-1, -1, err[1], {}});
        ASSERT_GT(pid, 0);
        // As in RunWithOutput, the test's copy must be closed for ReadToEnd to find an end.
        close(err[1]);
        // The temporary file is there: the render is under way.
        EXPECT_TRUE(Eventually([&] { return dir.Names().size() == 3; })) << c.format;
        kill(pid, c.signal);
        // SIGTERM is 15 and SIGINT is 2, so the expected statuses are 143 and 130.
        EXPECT_EQ(WaitTool(pid), 128 + c.signal) << c.format;
        EXPECT_EQ(ReadToEnd(err[0]), "scodl: interrupted\n");
        close(err[0]);
        EXPECT_EQ(ReadFile(out), "the old preview");
        EXPECT_EQ(dir.Names(),
                  (std::vector<std::string>{"in.scodl", out.substr(out.rfind('/') + 1)}));
        // Each round must start with the input alone, because the wait above counts three names.
        // With out.svg left over, the input and the next old preview would already make three, and
        // the signal could come before the render had begun.
        std::remove(out.c_str());
    }
}

} // namespace
} // namespace scodl::test
