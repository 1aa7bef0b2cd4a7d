// The scodl tool as a user runs it.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/ioctl.h>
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

// Both metafiles share one header and part at the command behind it. The first sets a fill colour
// and converts; the second fails at its @b1 command, after the header has already produced output.
const std::string kWithFill = "{ @TavixMF 0 -1000 1000 1000 -1000 @uF 10 20 30 40 }\n";
const std::string kFailing = "@TavixMF 0 -1000 1000 1000 -1000 @b1 0 0 0 0 1 1 0\n";

TEST(Convert, WritesTheDefaultOutputNextToTheInput) {
    TempFolder dir;
    WriteFile(dir.File("drawing.mf"), kWithFill);
    ToolRun r = RunTool({"convert", "-q", dir.File("drawing.mf")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The expected bytes come from ConvertFresh on the same text rather than from a stored sample,
    // so the tool is held to agree with the library whatever the fill record contains.
    EXPECT_EQ(ReadFile(dir.File("drawing.scodl")), ConvertFresh(kWithFill).output);
    // The exact listing also fails if a temporary file stays beside the output.
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"drawing.mf", "drawing.scodl"}));
}

TEST(Convert, OutputFileFolderAndStandardStreams) {
    TempFolder dir;
    WriteFile(dir.File("a.mf"), kHeaderOnlyMetafile);
    WriteFile(dir.File("b"), kWithFill);
    EXPECT_EQ(RunTool({"convert", dir.File("a.mf"), "-o", dir.File("x.out")}).status, 0);
    EXPECT_EQ(ReadFile(dir.File("x.out")).size(), 779u);

    mkdir(dir.File("out").c_str(), 0755);
    // With -d the output name comes from the input's base name: a.mf becomes a.scodl, its
    // extension replaced, while b has none and simply gains one, as b.scodl.
    EXPECT_EQ(RunTool({"convert", "-d", dir.File("out"), dir.File("a.mf"), dir.File("b")}).status,
              0);
    EXPECT_EQ(ReadFile(dir.File("out/a.scodl")).size(), 779u);
    EXPECT_EQ(ReadFile(dir.File("out/b.scodl")), ConvertFresh(kWithFill).output);

    ToolRun piped = RunTool({"convert", "-"}, kWithFill);
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, ConvertFresh(kWithFill).output);
}

TEST(Convert, FreshLoadsUnlessStateIsKept) {
    TempFolder dir;
    WriteFile(dir.File("one.mf"), kWithFill);
    WriteFile(dir.File("two.mf"), kHeaderOnlyMetafile);
    // The order of the inputs matters: one.mf sets a fill colour and two.mf sets none, so anything
    // left over from the first would show in the bytes of the second.
    ASSERT_EQ(RunTool({"convert", dir.File("one.mf"), dir.File("two.mf")}).status, 0);
    EXPECT_EQ(ReadFile(dir.File("two.scodl")), ConvertFresh(kHeaderOnlyMetafile).output);

    ASSERT_EQ(RunTool({"convert", "--keep-state", dir.File("one.mf"), dir.File("two.mf")}).status,
              0);
    // One Library object takes both texts in the order the tool did, which gives the bytes that
    // --keep-state must reproduce.
    Library lib;
    Convert(lib, kWithFill);
    const std::string kept = Convert(lib, kHeaderOnlyMetafile).output;
    // Without this difference the next comparison would prove nothing, since a tool that ignored
    // --keep-state would pass it too.
    EXPECT_NE(kept, ConvertFresh(kHeaderOnlyMetafile).output); // the fill colour carried over
    EXPECT_EQ(ReadFile(dir.File("two.scodl")), kept);

    // At this point two.scodl still holds the kept-state bytes, so the check below passes only if
    // this run replaced them with those of a fresh load.
    ASSERT_EQ(RunTool({"convert", "-j", "4", dir.File("one.mf"), dir.File("two.mf")}).status, 0);
    EXPECT_EQ(ReadFile(dir.File("two.scodl")), ConvertFresh(kHeaderOnlyMetafile).output);
}

// A file larger than the step between syncs is synced as it is written, by
// a thread of its own, and replaces the one before whole: the bytes of the
// conversion in memory, and nothing left beside it.
TEST(Convert, AFileSyncedAsItIsWrittenHoldsEveryByte) {
    TempFolder dir;
    std::string big = kCentredBoxHeader;
    const std::string paths = "@m 0 0 @l 10 10 @c 20 5 30 40 -50 60 @l 20 5 @p\n";
    // Each pass adds 48 bytes, so it takes about 437,000 of them to pass 20 MiB, beyond the second
    // sync step and short of a third at 24 MiB.
    while (big.size() < 20u * 1024 * 1024) // synced at 8 and 16 MiB read
        big += paths;
    WriteFile(dir.File("big.mf"), big);
    WriteFile(dir.File("big.scodl"), "before");
    const ToolRun r = RunTool({"convert", "-q", dir.File("big.mf")});
    EXPECT_EQ(r.status, 0) << r.err;
    // A plain comparison inside EXPECT_TRUE reports just false on a mismatch; EXPECT_EQ would try
    // to print both strings, which are megabytes long.
    EXPECT_TRUE(ReadFile(dir.File("big.scodl")) == ConvertFresh(big).output);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"big.mf", "big.scodl"}));
}

TEST(Convert, AFailedConversionKeepsTheExistingOutput) {
    TempFolder dir;
    WriteFile(dir.File("bad.mf"), kFailing);
    WriteFile(dir.File("bad.scodl"), "precious");
    ToolRun r = RunTool({"convert", dir.File("bad.mf")});
    // Status 1 stands for a conversion that failed, as opposed to the 2 that the tests below
    // expect for bad arguments and files that cannot be opened.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ReadFile(dir.File("bad.scodl")), "precious");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"bad.mf", "bad.scodl"}));

    r = RunTool({"convert", "--keep-partial", dir.File("bad.mf")});
    // Keeping the partial output does not turn the failure into a success: the status stays 1
    // although the old file has been replaced.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ReadFile(dir.File("bad.scodl")).size(), 777u); // the records before the failure
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"bad.mf", "bad.scodl"}));
}

TEST(Convert, FilesThatCannotBeOpened) {
    TempFolder dir;
    WriteFile(dir.File("a.mf"), kHeaderOnlyMetafile);
    // Mode 0555 has no write bit, so a process without root's rights cannot create a file in this
    // folder. Only the last check of the test uses it.
    mkdir(dir.File("locked").c_str(), 0555);
    // The same file under other names.
    link(dir.File("a.mf").c_str(), dir.File("hard.scodl").c_str());
    // Neither link shares its path with a.mf, so comparing path strings would not find them out;
    // the hard link is the same inode, and the symbolic link leads to it.
    symlink(dir.File("a.mf").c_str(), dir.File("soft.scodl").c_str());
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"convert", dir.File("missing.mf")},
         "scodl: cannot open '" + dir.File("missing.mf") + "': No such file or directory"},
        {{"convert", dir.path()},
         "scodl: '" + dir.path() + "' is a folder; -r takes every file in its tree"},
        {{"convert", dir.File("a.mf"), "-o", dir.File("a.mf")},
         "scodl: output '" + dir.File("a.mf") + "' is the input file"},
        {{"convert", dir.File("a.mf"), "-o", dir.File("hard.scodl")},
         "scodl: output '" + dir.File("hard.scodl") + "' is the input file"},
        {{"convert", dir.File("a.mf"), "-o", dir.File("soft.scodl")},
         "scodl: output '" + dir.File("soft.scodl") + "' is the input file"},
        {{"convert", dir.File("a.mf"), "-o", dir.path()},
         "scodl: output '" + dir.path() + "' is a directory"},
    };
    for (const auto& c : cases) {
        ToolRun r = RunTool(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_TRUE(HasLine(r.err, c.message)) << r.err;
    }
    // Three of the runs above named the input, directly or through a link, as the output. Opening
    // it for writing before the refusal would have emptied it.
    EXPECT_EQ(ReadFile(dir.File("a.mf")), kHeaderOnlyMetafile);
    // A folder nobody can create files in, root included.
    ToolRun r = RunTool({"convert", dir.File("a.mf"), "-d", "/proc"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("scodl: cannot create a file in '/proc'"), std::string::npos) << r.err;
    if (geteuid() != 0) { // root writes anywhere else
        r = RunTool({"convert", dir.File("a.mf"), "-d", dir.File("locked")});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("cannot create a file in"), std::string::npos) << r.err;
    }
}

TEST(Convert, ALinkedOutputIsWrittenThrough) {
    TempFolder dir;
    WriteFile(dir.File("a.mf"), kHeaderOnlyMetafile);
    WriteFile(dir.File("real.scodl"), "old");
    symlink(dir.File("real.scodl").c_str(), dir.File("link.scodl").c_str());
    EXPECT_EQ(RunTool({"convert", dir.File("a.mf"), "-o", dir.File("link.scodl")}).status, 0);
    struct stat st;
    // lstat looks at the link itself where stat would follow it. Had a finished temporary file
    // been renamed over the link's own path, a regular file would stand here and real.scodl would
    // still hold the old text.
    ASSERT_EQ(lstat(dir.File("link.scodl").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFile(dir.File("real.scodl")).size(), 779u);
}

TEST(Convert, TwoInputsForOneOutputAreRefused) {
    TempFolder dir;
    mkdir(dir.File("a").c_str(), 0755);
    mkdir(dir.File("b").c_str(), 0755);
    mkdir(dir.File("out").c_str(), 0755);
    WriteFile(dir.File("a/x.mf"), kHeaderOnlyMetafile);
    WriteFile(dir.File("b/x.mf"), kWithFill);
    // The folder part of an input is dropped under -d, so a/x.mf and b/x.mf both come out as
    // out/x.scodl.
    ToolRun r = RunTool({"convert", "-d", dir.File("out"), dir.File("a/x.mf"), dir.File("b/x.mf")});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("would both be written to"), std::string::npos) << r.err;
    // An empty folder shows that the clash is refused before either output is written, not when
    // the second one is reached.
    EXPECT_TRUE(TempFolder::Empty(dir.File("out")));
}

TEST(Convert, DevicesAreWrittenInPlace) {
    TempFolder dir;
    WriteFile(dir.File("a.mf"), kHeaderOnlyMetafile);
    // Linux lets /dev/full be opened but fails every write to it with a full-disk error, so the
    // failure comes during the conversion and the status is 1, not 2.
    ToolRun full = RunTool({"convert", dir.File("a.mf"), "-o", "/dev/full"});
    EXPECT_EQ(full.status, 1);
    EXPECT_TRUE(HasLine(full.err, dir.File("a.mf") +
                                      ": SCODL Export Filter Error: Error writing SCODL file."))
        << full.err;
    EXPECT_EQ(RunTool({"convert", dir.File("a.mf"), "-o", "/dev/null"}).status, 0);
    struct stat st;
    ASSERT_EQ(stat("/dev/null", &st), 0);
    // Renaming a temporary file over the path, which root could do, would leave a regular file in
    // place of the character device.
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(Convert, UsageErrors) {
    TempFolder dir;
    WriteFile(dir.File("a.mf"), kHeaderOnlyMetafile);
    // Among the cases are one -o for two inputs, and two jobs together with --keep-state, which
    // carries state from one input to the next. Each must end with status 2.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {},
             {"convert", "--no-such-flag", dir.File("a.mf")},
             {"convert", "-o", dir.File("x"), dir.File("a.mf"), dir.File("a.mf")},
             {"convert", "--keep-state", "-j", "2", dir.File("a.mf")},
             {"convert", "-o", "", dir.File("a.mf")},
             {"convert", "-d", "", dir.File("a.mf")},
             {"convert", "-j", "0", dir.File("a.mf")},
             {"frobnicate"}}) {
        // The first case has no arguments at all, and args[0] on an empty vector is undefined,
        // hence the empty label.
        EXPECT_EQ(RunTool(args).status, 2) << (args.empty() ? "" : args[0]);
    }
}

TEST(Tool, InfoHelpAndVersion) {
    ToolRun info = RunTool({"info"});
    EXPECT_EQ(info.status, 0);
    EXPECT_NE(info.out.find("Tavix SCODL Export Filter"), std::string::npos);
    EXPECT_NE(info.out.find("Version 3.00 Rev B"), std::string::npos);
    // 32770 is 32768 + 2, that is bit 15 set on the value 2.
    EXPECT_NE(info.out.find("32770 (0x8002)"), std::string::npos);
    // Every answer, named, for scripts.
    const ToolRun json = RunTool({"info", "--json"});
    EXPECT_EQ(json.status, 0);
    const nlohmann::json answers = nlohmann::json::parse(json.out);
    EXPECT_EQ(answers["name"], "Tavix SCODL Export Filter");
    EXPECT_EQ(answers["version"], "Version 3.00 Rev B");
    // This must be an ASSERT: indexing a const json array past its end is undefined, so the test
    // has to stop before the next line reads element 1.
    ASSERT_EQ(answers["answers"].size(), 9u);
    EXPECT_EQ(answers["answers"][1], (nlohmann::json{{"code", 1},
                                                     {"name", "number"},
                                                     {"number", 32770},
                                                     {"bytes", 2},
                                                     {"meaning", "2 with bit 15 set, as a 16-bit "
                                                                 "word"}}));
    ToolRun version = RunTool({"--version"});
    EXPECT_EQ(version.status, 0);
    // rfind with start position 0 can match only at the beginning, so a result of 0 means the
    // output starts with this text.
    EXPECT_EQ(version.out.rfind("scodl " SCODL_VERSION " (", 0), 0u);
    EXPECT_EQ(RunTool({"--help"}).status, 0);
    ToolRun help = RunTool({"convert", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--keep-state"), std::string::npos);
}

// The tool's standard error, to be read once it has ended.
class ErrorPipe {
  public:
    ErrorPipe() {
        // After a failure both ends are -1, which the destructor skips. Close-on-exec keeps these
        // two descriptors themselves from staying open in a program that is started.
        if (pipe2(fds_, O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
    }
    // Closes what is still open; an end that Started has dropped is -1 by then and is not closed a
    // second time.
    ~ErrorPipe() {
        for (int fd : fds_)
            if (fd >= 0) close(fd);
    }
    // Valid until Started is called, and -1 afterwards, so the tool has to be started first.
    int WriteEnd() const { return fds_[1]; }
    // Drops the test's own write end, so that reading ends with the tool's.
    void Started() {
        close(fds_[1]);
        // The number may soon belong to another file, which the destructor would close if it were
        // kept here.
        fds_[1] = -1;
    }
    // Reads until no write end is open any more. Called before Started, it would wait for ever on
    // the test's own end.
    std::string Read() { return ReadToEnd(fds_[0]); }

  private:
    // Index 0 is the read end and index 1 the write end; -1 marks one that is not open.
    int fds_[2];
};

// An interrupt ends the conversions, leaves the existing outputs as they were
// and no temporary file behind, with one or several at work.
TEST(Convert, AnInterruptLeavesNoTrace) {
    TempFolder dir;
    std::string big = kCentredBoxHeader;
    std::string lines;
    // A block of 2000 lines of 27 bytes is 54,000 bytes, so about 1,165 appends reach 60 MiB,
    // enough work for the signal to arrive while the conversion is still running.
    for (int i = 0; i < 2000; ++i)
        lines += "@m 0 0 @l 10 10 @l 20 5 @p\n";
    while (big.size() < 60u * 1024 * 1024)
        big += lines;
    WriteFile(dir.File("big.mf"), big);
    mkdir(dir.File("sub").c_str(), 0755);
    // The hard link gives a second input without a second 60 MiB on disk, and its own folder gives
    // it an output of its own, sub/big.scodl.
    link(dir.File("big.mf").c_str(), dir.File("sub/big.mf").c_str());
    const struct {
        int signal;
        std::vector<std::string> args;
    } cases[] = {
        {SIGINT, {"convert", "-q", dir.File("big.mf")}},
        {SIGTERM, {"convert", "-q", dir.File("big.mf")}},
        {SIGINT, {"convert", "-q", "-j", "2", dir.File("big.mf"), dir.File("sub/big.mf")}},
    };
    for (const auto& c : cases) {
        WriteFile(dir.File("big.scodl"), "precious");
        WriteFile(dir.File("sub/big.scodl"), "precious");
        ErrorPipe err;
        pid_t pid = StartTool(c.args, ToolStreams{-1, -1, err.WriteEnd(), {}});
        ASSERT_GT(pid, 0);
        err.Started();
        // The temporary file is there: the conversion is under way.
        EXPECT_TRUE(Eventually([&] { return dir.Names().size() == 4; }))
            << "the conversion did not start";
        // The folder holds three entries before the run: big.mf, big.scodl and sub. A fourth is
        // therefore the temporary file, and the signal is sent only after waiting for it.
        kill(pid, c.signal);
        // The shell's convention for a signal: 130 for SIGINT, which is 2, and 143 for SIGTERM,
        // which is 15.
        EXPECT_EQ(WaitTool(pid), 128 + c.signal);
        EXPECT_EQ(err.Read(), "scodl: interrupted\n"); // the tool's own end, not the signal's
        EXPECT_EQ(ReadFile(dir.File("big.scodl")), "precious");
        EXPECT_EQ(ReadFile(dir.File("sub/big.scodl")), "precious");
        EXPECT_EQ(dir.Names(), (std::vector<std::string>{"big.mf", "big.scodl", "sub"}));
    }
}

// Standard input that is still open but sends nothing more: an interrupt
// still ends the tool, with no temporary file left beside the output.
TEST(Convert, AnInterruptWhileStandardInputWaits) {
    TempFolder dir;
    WriteFile(dir.File("out.scodl"), "precious");
    int in[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    ErrorPipe err;
    pid_t pid = StartTool({"convert", "-q", "-", "-o", dir.File("out.scodl")},
                          ToolStreams{in[0], -1, err.WriteEnd(), {"TMPDIR=" + dir.path()}});
    ASSERT_GT(pid, 0);
    // The tool has its own copy of the read end by now; this one is of no further use to the test.
    close(in[0]);
    err.Started();
    ASSERT_EQ(write(in[1], kWithFill.data(), kWithFill.size()),
              static_cast<ssize_t>(kWithFill.size()));
    // Everything sent has been read: the tool waits for more.
    EXPECT_TRUE(Eventually([&] {
        // FIONREAD tells how many bytes lie unread in the pipe, so 0 after the write above means
        // that the tool has taken them all.
        int queued = -1;
        return ioctl(in[1], FIONREAD, &queued) == 0 && queued == 0;
    }));
    kill(pid, SIGINT);
    int raw = 0;
    // With WNOHANG waitpid returns 0 while the tool runs, so a tool that hangs makes the polling
    // give up instead of blocking the test.
    const bool ended = Eventually([&] { return waitpid(pid, &raw, WNOHANG) == pid; });
    close(in[1]); // lets a tool that did not stop go on, so the test ends
    // Only a tool that was not reaped above may be waited for here; a second wait for the same
    // process would fail.
    if (!ended) waitpid(pid, &raw, 0);
    EXPECT_TRUE(ended) << "the interrupt did not end the tool";
    // The tool must exit by itself with 128 + 2. Death by the raw signal would make WIFEXITED
    // false.
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 130) << raw;
    EXPECT_EQ(err.Read(), "scodl: interrupted\n");
    EXPECT_EQ(ReadFile(dir.File("out.scodl")), "precious");
    // TMPDIR points at this same folder, so a temporary copy of standard input would show up in
    // the listing as well.
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"out.scodl"}));
}

// A reader of standard output that goes away ends the tool as SIGPIPE ends
// a process, without a word, and leaves no temporary file.
TEST(Convert, AReaderThatGoesAway) {
    TempFolder dir;
    TempFolder scratch;
    WriteFile(dir.File("a.mf"), kWithFill);
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    // The reader is gone before the tool starts, so its first write to standard output already
    // meets a broken pipe and the result does not hang on timing.
    close(out[0]);
    ErrorPipe err;
    pid_t pid = StartTool({"convert", "-q", dir.File("a.mf"), "-o", "-"},
                          ToolStreams{-1, out[1], err.WriteEnd(), {"TMPDIR=" + scratch.path()}});
    ASSERT_GT(pid, 0);
    close(out[1]);
    err.Started();
    int raw = 0;
    // A signal that reaches the test can cut the wait short with EINTR, in which case raw is not
    // filled in and the wait has to be repeated.
    while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {}
    // Unlike an interrupt, which ends in an ordinary exit with 130, this must be a real death by
    // signal, which a shell shows as 128 + 13 = 141.
    EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGPIPE) << raw;
    EXPECT_EQ(err.Read(), "");
    EXPECT_EQ(scratch.Names(), std::vector<std::string>{});
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"a.mf"}));
}

} // namespace
} // namespace scodl::test
