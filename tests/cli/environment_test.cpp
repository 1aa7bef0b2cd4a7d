// The tool in odd surroundings: standard descriptors that are closed, named
// pipes that never open or never send, links, full file systems, endless
// inputs.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "run_tool.h"
#include "support/files.h"
#include "support/harness.h"
#include "support/metafiles.h"
#include "support/temp_folder.h"

namespace scodl::test {
namespace {

const std::string kDrawing =
    kCentredBoxHeader + "@uF 0 255 255 0 @m 0 0 @l 100 0 @l 100 100 @cl @p\n";

// Runs the tool with the given streams and its stderr collected (unless
// stderr is to be closed).
struct Finished {
    int status = -1;
    std::string err;
};
Finished RunWith(const std::vector<std::string>& args, int in, int out, bool stderrClosed) {
    int err[2];
    if (pipe2(err, O_CLOEXEC) != 0) return {};
    pid_t pid =
        StartTool(args, ToolStreams{in, out, stderrClosed ? ToolStreams::Closed : err[1], {}});
    close(err[1]);
    Finished f;
    f.err = ReadToEnd(err[0]);
    close(err[0]);
    f.status = WaitTool(pid);
    return f;
}

TEST(Environment, ClosedStandardDescriptors) {
    TempFolder dir;
    WriteFile(dir.File("a.mf"), kDrawing);
    WriteFile(dir.File("bad.mf"), "@m 0 0\n");

    // No standard output to write to: said, and nothing copied anywhere.
    Finished f = RunWith({"convert", dir.File("a.mf"), "-o", "-"}, -1, ToolStreams::Closed, false);
    EXPECT_EQ(f.status, 2);
    EXPECT_EQ(f.err, "scodl: standard output is closed; name the output with -o FILE\n");

    // No standard error: another job's message line must not land in an
    // output that took descriptor 2.
    for (int round = 0; round < 4; ++round) {
        f = RunWith({"convert", "-q", "-j", "2", dir.File("bad.mf"), dir.File("a.mf")}, -1, -1,
                    true);
        EXPECT_EQ(f.status, 1);
        EXPECT_EQ(ReadFile(dir.File("a.scodl")), ConvertFresh(kDrawing).output);
    }

    // No standard input: an empty metafile.
    f = RunWith({"convert", "-", "-o", dir.File("in.scodl")}, ToolStreams::Closed, -1, false);
    EXPECT_EQ(f.status, 1);
    EXPECT_NE(f.err.find("standard input: not converted: no header"), std::string::npos) << f.err;
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"a.mf", "a.scodl", "bad.mf"}));
}

// Named pipes that send nothing or that nobody opens at the other end, read
// and written by workers of -j: an interrupt still ends the tool at once,
// leaves the outputs as they were and no temporary file behind.
TEST(Environment, AnInterruptEndsWorkersBlockedOnNamedPipes) {
    TempFolder dir;
    WriteFile(dir.File("a.mf"), kDrawing);
    ASSERT_EQ(mkfifo(dir.File("silent.fifo").c_str(), 0600), 0); // a writer that sends nothing
    ASSERT_EQ(mkfifo(dir.File("idle.fifo").c_str(), 0600), 0);   // no writer at all
    mkdir(dir.File("out").c_str(), 0755);
    ASSERT_EQ(mkfifo(dir.File("out/a.scodl").c_str(), 0600), 0); // no reader
    WriteFile(dir.File("out/silent.scodl"), "precious");
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        // The test holds both ends of one pipe: the tool's open of it
        // returns, and its reads wait for what never comes.
        const int held = open(dir.File("silent.fifo").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(held, 0);
        const pid_t pid =
            StartTool({"convert", "-q", "-j", "3", "-d", dir.File("out"), dir.File("silent.fifo"),
                       dir.File("idle.fifo"), dir.File("a.mf")});
        ASSERT_GT(pid, 0);
        // Once the tool holds that pipe open, its handlers are in place.
        EXPECT_TRUE(Eventually([&] { return HoldsOpen(pid, dir.File("silent.fifo")); }));
        kill(pid, signal);
        int raw = 0;
        if (!Eventually([&] { return waitpid(pid, &raw, WNOHANG) == pid; })) {
            kill(pid, SIGKILL);
            waitpid(pid, &raw, 0);
            ADD_FAILURE() << "the interrupt did not end the tool";
        }
        close(held);
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 128 + signal) << raw;
        EXPECT_EQ(ReadFile(dir.File("out/silent.scodl")), "precious");
        EXPECT_EQ(Names(dir.File("out")), (std::vector<std::string>{"a.scodl", "silent.scodl"}));
    }
}

// Outputs are told apart by where they land, however their paths are spelt.
TEST(Environment, TwoSpellingsOfOneOutputAndLinksToNothing) {
    TempFolder dir;
    mkdir(dir.File("sub").c_str(), 0755);
    WriteFile(dir.File("sub/a.mf"), kDrawing);
    WriteFile(dir.File("sub/a.txt"), kCentredBoxHeader);
    symlink(dir.File("sub").c_str(), dir.File("alias").c_str());
    WriteFile(dir.File("in.mf"), kDrawing);
    WriteFile(dir.File("in.txt"), kCentredBoxHeader);
    symlink(dir.File("nowhere.scodl").c_str(), dir.File("dangling.scodl").c_str());
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"convert", dir.File("sub/a.mf"), dir.File("alias/a.txt")}, "would both be written to"},
        {{"convert", dir.File("in.mf"), dir.path() + "/./in.txt"}, "would both be written to"},
        {{"convert", dir.File("in.mf"), "-o", dir.File("dangling.scodl")},
         "scodl: output '" + dir.File("dangling.scodl") +
             "' is a link to nothing: remove the link or name another output"},
    };
    for (const auto& c : cases) {
        const ToolRun r = RunTool(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_EQ(dir.Names(),
              (std::vector<std::string>{"alias", "dangling.scodl", "in.mf", "in.txt", "sub"}));
    EXPECT_EQ(Names(dir.File("sub")), (std::vector<std::string>{"a.mf", "a.txt"}));
}

// A file system that fills while the output is written: the old output
// stays, no temporary file is left, and the reason is the disk's.
TEST(Environment, AFullFileSystem) {
    TempFolder dir;
    const std::string small = dir.File("small");
    mkdir(small.c_str(), 0755);
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here; /dev/full covers the write error";
    std::string big = kCentredBoxHeader;
    while (big.size() < 400000)
        big += "@m 0 0 @l 10 10 @l 20 5 @p\n";
    WriteFile(dir.File("big.mf"), big);
    WriteFile(small + "/big.scodl", "precious");
    const ToolRun r = RunTool({"convert", "-q", dir.File("big.mf"), "-o", small + "/big.scodl"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(HasLine(r.err, dir.File("big.mf") + ": not converted: cannot write the output: "
                                                    "No space left on device"))
        << r.err;
    EXPECT_EQ(ReadFile(small + "/big.scodl"), "precious");
    EXPECT_EQ(Names(small), std::vector<std::string>{"big.scodl"});
    umount(small.c_str());
}

TEST(Environment, AnEndlessInputIsCutOffWithAReason) {
    TempFolder dir;
    const ToolRun zero =
        RunTool({"convert", "/dev/zero", "--max-input", "1M", "-o", dir.File("z.scodl")});
    EXPECT_EQ(zero.status, 2);
    EXPECT_EQ(zero.err, "scodl: '/dev/zero' is longer than the 1 MiB that scodl copies from a "
                        "stream (--max-input SIZE changes it)\n");
    const ToolRun piped = RunTool({"convert", "-", "--max-input", "64K", "-o", dir.File("y.scodl")},
                                  std::string(200000, 'y'));
    EXPECT_EQ(piped.status, 2);
    EXPECT_NE(piped.err.find("standard input is longer than the 64 KiB"), std::string::npos)
        << piped.err;
    EXPECT_TRUE(TempFolder::Empty(dir.path()));
}

} // namespace
} // namespace scodl::test

namespace scodl::test {
namespace {

// A shell line with the tool in it, its standard error and status.
Finished RunShell(const std::string& line) {
    const std::string command = "bash -c '" + line + "' 2>&1";
    Finished f;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return f;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        f.err.append(buf, n);
    const int status = pclose(p);
    f.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return f;
}

// Outputs whose names take all that the file system allows: the temporary
// name beside them must fit too.
TEST(Edges, NamesToTheFileSystemsLimit) {
    TempFolder dir;
    WriteFile(dir.File("a.mf"), kDrawing);
    for (size_t length : {248u, 251u, 255u}) {
        SCOPED_TRACE(length);
        const std::string scodl = dir.File(std::string(length - 6, 's') + ".scodl");
        const std::string png = dir.File(std::string(length - 4, 'p') + ".png");
        EXPECT_EQ(RunTool({"convert", "-q", dir.File("a.mf"), "-o", scodl}).status, 0);
        EXPECT_EQ(ReadFile(scodl).size(), 802u);
        EXPECT_EQ(RunTool({"render", scodl, "-o", png, "--size", "64"}).status, 0);
        EXPECT_GT(ReadFile(png).size(), 0u);
    }
}

// More jobs than open files allow: fewer workers, told once, nothing lost.
TEST(Edges, ManyJobsUnderALowDescriptorLimit) {
    TempFolder dir;
    std::string files;
    for (int i = 0; i < 60; ++i) {
        std::string name = "f";
        name += std::to_string(i);
        name += ".mf";
        WriteFile(dir.File(name), kDrawing);
        files += ' ';
        files += dir.File(name);
    }
    const std::string run = "ulimit -n 40; exec " + std::string(SCODL_TOOL) +
                            " convert -j 1000 -d " + dir.File("out") + files;
    const Finished f = RunShell(run);
    EXPECT_EQ(f.status, 0) << f.err;
    EXPECT_EQ(f.err, "scodl: -j 60 lowered to 4: the limit of 40 open files allows no more "
                     "(ulimit -n raises it)\n60 converted, 0 not converted\n");
    // Quiet, a batch that goes well says nothing at all.
    const Finished quiet = RunShell(run + " -q");
    EXPECT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");
}

// A name with a line end and an escape in it stays on its one line, quoted.
TEST(Edges, NamesThatAreNotPlainAreQuoted) {
    TempFolder dir;
    const std::string name = dir.File("b\nad\x1b[31m.mf");
    WriteFile(name, "@m 0 0\n");
    const ToolRun r = RunTool({"convert", "-q", name});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "$'" + dir.path() +
                         "/b\\nad\\x1B[31m.mf': not converted: no header at the start of the "
                         "metafile (@TavixMF and its bounding box)\n");
    const ToolRun missing = RunTool({"convert", dir.File("no\tpe.mf")});
    EXPECT_EQ(missing.err,
              "scodl: cannot open $'" + dir.path() + "/no\\tpe.mf': No such file or directory\n");
}

// A reader that goes away in the middle ends every subcommand alike: as
// SIGPIPE ends a process (status 141 in the shell), without a word.
TEST(Edges, ABrokenPipeEndsEverySubcommandQuietly) {
    TempFolder dir;
    TempFolder scratch;
    std::string big = kCentredBoxHeader;
    for (int i = 0; i < 20000; ++i) {
        if (i % 500 == 0) big += "@p @m 0 0\n";
        // Points strewn apart, which the preview cannot reduce: every output
        // is larger than a pipe holds.
        big += "@l " + std::to_string(i * 37 % 900) + " " + std::to_string(i * 91 % 700) + "\n";
    }
    big += "@p\n";
    WriteFile(dir.File("big.mf"), big);
    ASSERT_EQ(RunTool({"convert", "-q", dir.File("big.mf")}).status, 0);
    const std::string tool = "TMPDIR=" + scratch.path() + " " + SCODL_TOOL;
    for (const std::string& command :
         {tool + " dump -v " + dir.File("big.scodl"),
          tool + " dump --json -v " + dir.File("big.scodl"),
          tool + " convert -q " + dir.File("big.mf") + " -o -",
          tool + " render --format svg -o - " + dir.File("big.scodl")}) {
        SCOPED_TRACE(command);
        const Finished f = RunShell(command + " | head -c 1 >/dev/null; exit ${PIPESTATUS[0]}");
        EXPECT_EQ(f.status, 128 + SIGPIPE) << f.err;
        EXPECT_EQ(f.err, "");
    }
    EXPECT_TRUE(TempFolder::Empty(scratch.path()));
}

} // namespace
} // namespace scodl::test
