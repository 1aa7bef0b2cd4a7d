// What the tool says of each input: why one was not converted, what a
// converted one lost, and how a batch went.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "run_tool.h"
#include "support/files.h"
#include "support/metafiles.h"
#include "support/temp_folder.h"

namespace scodl::test {
namespace {

// Eight inputs fail, each for its own reason, and a ninth that is only a header converts although
// it comes last, so a failure must not stop the files after it. In the last failing case 9,000
// lines pass the limit of 8,100 points.
TEST(Reports, EveryInputThatIsNotConvertedSaysWhy) {
    TempFolder dir;
    const struct {
        const char* name;
        std::string metafile;
        std::string reason;
    } cases[] = {
        {"empty.mf", "", "no header at the start of the metafile (@TavixMF and its bounding box)"},
        {"nohdr.mf", "@m 0 0 @l 5 5 @p\n",
         "no header at the start of the metafile (@TavixMF and its bounding box)"},
        {"short.mf", "@TavixMF 0 -1000 1000\n@m 0 0\n",
         "the header at the start of the metafile lacks some of its five numbers"},
        {"b24.mf", kCentredBoxHeader + "@b24 0 0 0 0 8 1 0\n",
         "an image of 24 bits per pixel; only 8-bit images can be converted"},
        {"b1.mf", kCentredBoxHeader + "@b1 0 0 0 0 8 1 0\n",
         "an image of 1 bit per pixel; only 8-bit images can be converted"},
        {"narrow.mf", kCentredBoxHeader + "@b8 0 0 0 0 -3 1 0 <>\n",
         "an image -3 pixels wide; an image must be at least one pixel wide"},
        {"rows.mf", kCentredBoxHeader + "@b8 0 0 0 0 4 3 0 <> <01020304>\n",
         "an image whose rows end early or are not hex data"},
        {"long.mf", kCentredBoxHeader + ManyLines(9000),
         "out of memory: a path beyond its point limit (8,100 points of lines, 8,190 of curves)"},
    };
    // Outputs go to the folder that holds the inputs, so the second round, with three jobs, meets
    // the output that the first one made of fine.mf and must convert over it.
    std::vector<std::string> args = {"convert", "-q", "-d", dir.path()};
    for (const auto& c : cases) {
        WriteFile(dir.File(c.name), c.metafile);
        args.push_back(dir.File(c.name));
    }
    WriteFile(dir.File("fine.mf"), kCentredBoxHeader);
    args.push_back(dir.File("fine.mf"));
    for (const char* jobs : {"1", "3"}) {
        SCOPED_TRACE(jobs);
        std::vector<std::string> run = args;
        // Position 1 is just after the subcommand. Put before it, "-j" would be read as an option
        // of scodl itself and refused.
        run.insert(run.begin() + 1, {"-j", jobs});
        const ToolRun r = RunTool(run);
        EXPECT_EQ(r.status, 1);
        // Each reason is looked for anywhere in standard error, since three jobs may finish in
        // another order than the arguments.
        for (const auto& c : cases)
            EXPECT_TRUE(HasLine(r.err, dir.File(c.name) + ": not converted: " + c.reason)) << r.err;
        // The limit's box comes first, then the reason.
        EXPECT_LT(r.err.find(dir.File("long.mf") + ": Condition #1000-SCODL-0873"),
                  r.err.find(dir.File("long.mf") + ": not converted"));
        // The summary comes last, and despite -q, because files failed. Its 8 is the number of
        // cases and its 1 is fine.mf, so a new case changes this text.
        EXPECT_TRUE(r.err.ends_with("1 converted, 8 not converted\n")) << r.err;
    }
}

TEST(Reports, AFullDiskAndStandardInputAreNamed) {
    TempFolder dir;
    WriteFile(dir.File("a.mf"), kCentredBoxHeader);
    // /dev/full can be opened but fails writes with ENOSPC, which stands in for a full disk. The
    // message names the input a.mf, not the device.
    ToolRun full = RunTool({"convert", dir.File("a.mf"), "-o", "/dev/full"});
    EXPECT_EQ(full.status, 1);
    EXPECT_TRUE(HasLine(full.err, dir.File("a.mf") +
                                      ": not converted: cannot write the output: No space left "
                                      "on device"))
        << full.err;
    // "-" is no name to report, so the message says "standard input". A missing header is a
    // failure of the input (status 1), not of the command line (status 2).
    ToolRun piped = RunTool({"convert", "-", "-o", dir.File("x.scodl")}, "@m 0 0\n");
    EXPECT_EQ(piped.status, 1);
    EXPECT_TRUE(HasLine(piped.err, "standard input: not converted: no header at the start of the "
                                   "metafile (@TavixMF and its bounding box)"))
        << piped.err;
}

// A loss is a warning, not a failure: each row exits with 0, even the one that drops two whole
// paths. That row draws 8,095 lines a path, below the limit, and loses them only at "@cl", whereas
// the 9,000 lines of long.mf fail their file.
TEST(Reports, LostDrawingIsToldOncePerFileEvenWhenQuiet) {
    TempFolder dir;
    const struct {
        const char* name;
        std::string metafile;
        std::string warning; // empty: none
    } cases[] = {
        {"fine.mf", kCentredBoxHeader + "@m 0 0 @l 1000 1000 @p\n", ""},
        {"off.mf", "@TavixMF 0 0 1000 1000 0\n@m 0 0 @l 1000 1000 @l 900 10 @p\n",
         "warning: 3 coordinates clamped to the edge of the SCODL frame (the header's box is "
         "not centred on the origin)"},
        {"out.mf", kCentredBoxHeader + "@m 0 0 @l 5000 0 @p\n",
         "warning: 1 coordinate clamped to the edge of the SCODL frame (outside the header's "
         "box, or one unit past its edge on a curve)"},
        // Closing lines that find no room drop their paths; the conversion goes on.
        {"dropped.mf",
         kCentredBoxHeader + ManyLines(8095) + "@cl @p\n" + ManyLines(8095) + "@cl @p\n",
         "warning: 2 paths dropped at the point limit (8,100 points of lines, 8,190 of curves)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir.File(c.name), c.metafile);
        const ToolRun r = RunTool({"convert", "-q", dir.File(c.name)});
        EXPECT_EQ(r.status, 0);
        if (c.warning.empty()) {
            EXPECT_EQ(r.err, "");
            continue;
        }
        const std::string line = dir.File(c.name) + ": " + c.warning;
        EXPECT_TRUE(HasLine(r.err, line)) << r.err;
        // Equal first and last positions mean one occurrence. If the line were missing, both would
        // be npos and this would still pass, so the check above is needed to prove that it is
        // there.
        EXPECT_EQ(r.err.find(line), r.err.rfind(line)) << "told more than once";
    }
}

// a.mf is a regular file, so no folder can be made below it, whatever the user's rights. Comparing
// the whole of standard error shows that neither of the two jobs repeats the fault or reports its
// own file.
TEST(Reports, ErrorsOfTheWholeRunAreToldOnce) {
    TempFolder dir;
    WriteFile(dir.File("a.mf"), kCentredBoxHeader);
    WriteFile(dir.File("b.mf"), kCentredBoxHeader);
    const ToolRun r = RunTool(
        {"convert", "-j", "2", "-d", dir.File("a.mf/out"), dir.File("a.mf"), dir.File("b.mf")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "scodl: cannot make the folder '" + dir.File("a.mf/out") + "': Not a directory\n");
}

// Each row expects status 2. The a.mf in the rows need not exist, because the fault expected there
// lies in the words of the command line. The row with "--" follows the advice given for "-x.mf":
// the name is then taken as a file, and fails only because there is none.
TEST(Reports, TheCommandLineAsItsUsersHabitsHaveIt) {
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err; // the whole of standard error, or its start when it ends in "..."
    } cases[] = {
        {{"frobnicate"}, 2, "scodl: unknown subcommand 'frobnicate'; the subcommands are..."},
        {{"conver", "a.mf"}, 2, "scodl: unknown subcommand 'conver' (did you mean 'convert'?)..."},
        {{"-v"}, 2, "scodl: unknown option '-v'; scodl takes -h, --help, -V and --version..."},
        {{"convert", "-x.mf"},
         2,
         "scodl: unknown option '-x.mf' of scodl convert; scodl convert --help lists its "
         "options; a file whose name starts with '-' goes after '--' (scodl convert -- -x.mf)\n"},
        {{"convert", "--jsno", "a.mf"},
         2,
         "scodl: unknown option '--jsno' of scodl convert (did you mean '--json'?)..."},
        // info takes no file: no advice about one.
        {{"info", "--jsno"},
         2,
         "scodl: unknown option '--jsno' of scodl info (did you mean '--json'?); scodl info "
         "--help lists its options\n"},
        // A letter among others is named with its group; a letter has no near miss.
        {{"convert", "-qz", "a.mf"},
         2,
         "scodl: unknown option '-z' (in '-qz') of scodl convert; scodl convert --help lists its "
         "options; a file whose name starts with '-' goes after '--' (scodl convert -- -qz)\n"},
        {{"-q", "convert", "a.mf"}, 2, "scodl: unknown option '-q'; scodl takes -h, --help..."},
        {{"convert", "--", "-x.mf"}, 2, "scodl: cannot open '-x.mf': No such file or directory\n"},
        {{"info", "a.mf"},
         2,
         "scodl: info: unexpected argument 'a.mf' (scodl info --help tells more)\n"},
        {{"help", "conver"}, 2, "scodl: unknown subcommand 'conver' (did you mean 'convert'?)..."},
        {{}, 2, "scodl: A subcommand is required (scodl --help tells more)\n"},
        {{"dump"}, 2, "scodl: dump: FILE is required (scodl dump --help tells more)\n"},
        // A size that is none.
        {{"convert", "--max-input", "1.5G", "a.mf"},
         2,
         "scodl: convert: --max-input: not a size, such as 800M, 2G or 2GiB (scodl convert "
         "--help tells more)\n"},
        // A value of an option is no file name either.
        {{"convert", "-j", "-3", "a.mf"},
         2,
         "scodl: convert: --jobs: must be 1 or more (scodl convert --help tells more)\n"},
        {{"convert", "--max-input", "", "a.mf"}, 2, "scodl: convert: --max-input: must not be..."},
    };
    for (const auto& c : cases) {
        // One row has no arguments, so args[0] may be read only after the test for empty.
        SCOPED_TRACE(c.args.empty() ? "" : c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        const ToolRun r = RunTool(c.args);
        EXPECT_EQ(r.status, c.status);
        // An expected text that ends in "..." is a prefix: the three dots are cut off, and rfind
        // from position 0 can match only at the start. Other texts must equal standard error to
        // the last newline.
        if (c.err.size() > 3 && c.err.substr(c.err.size() - 3) == "...")
            EXPECT_EQ(r.err.rfind(c.err.substr(0, c.err.size() - 3), 0), 0u) << r.err;
        else
            EXPECT_EQ(r.err, c.err);
    }
    const ToolRun version = RunTool({"-V"});
    EXPECT_EQ(version.status, 0);
    // Only the start is fixed, so a new version number does not break the test.
    EXPECT_EQ(version.out.rfind("scodl ", 0), 0u);
    EXPECT_EQ(RunTool({"convert", "--version"}).out, version.out);
    // "scodl help convert" is "scodl convert --help", for every subcommand.
    for (const char* sub : {"convert", "info", "dump", "render"}) {
        const ToolRun help = RunTool({"help", sub});
        EXPECT_EQ(help.status, 0) << sub;
        EXPECT_EQ(help.out, RunTool({sub, "--help"}).out) << sub;
    }
    EXPECT_EQ(RunTool({"help"}).out, RunTool({"--help"}).out);
}

// Sizes take CLI11's suffixes, each a power of 1024: a stream of 1 KiB and
// one byte is cut off past each spelling of 1 KiB.
TEST(Reports, SizesTakeTheUsualSuffixes) {
    TempFolder dir;
    for (const char* size : {"1K", "1KB", "1KiB", "1 kib", "1024"}) {
        // The input is 1,025 spaces, one byte over the limit. Read to its end it would be a
        // metafile without a header, which gives status 1, so status 2 shows that the limit
        // stopped it first.
        const ToolRun r = RunTool({"convert", "-", "--max-input", size, "-o", dir.File("x.scodl")},
                                  std::string(1025, ' '));
        EXPECT_EQ(r.status, 2) << size;
        EXPECT_EQ(r.err, "scodl: standard input is longer than the 1 KiB that scodl copies from "
                         "a stream (--max-input SIZE changes it)\n")
            << size;
    }
    // A refused stream leaves neither x.scodl nor a partial file beside it.
    EXPECT_TRUE(TempFolder::Empty(dir.path()));
}

// Help fits 80 columns off a terminal, names values plainly and has examples.
TEST(Reports, HelpIsPlainWrappedAndHasExamples) {
    for (const char* sub : {"convert", "info", "dump", "render"}) {
        SCOPED_TRACE(sub);
        const ToolRun r = RunTool({sub, "--help"});
        EXPECT_EQ(r.status, 0);
        // The length is counted in bytes, without the newline. Text after the last newline is not
        // measured.
        for (size_t at = 0, nl; (nl = r.out.find('\n', at)) != std::string::npos; at = nl + 1)
            EXPECT_LE(nl - at, 80u) << r.out.substr(at, nl - at);
        // These are CLI11's own type names and marks, which appear when an option is not given a
        // plain name for its value.
        for (const char* tag : {"TEXT", "UINT", "INT:", ":PATH", "Excludes", "REQUIRED"})
            EXPECT_EQ(r.out.find(tag), std::string::npos) << tag;
        EXPECT_NE(r.out.find("Example"), std::string::npos);
    }
}

// ".mf" is the whole name here and not an extension, so the output adds to it instead of replacing
// it. The three spellings reach one input and must give one output, hence two names after three
// runs.
TEST(Reports, AHiddenNameKeepsItsDotHoweverItIsSpelt) {
    TempFolder dir;
    WriteFile(dir.File(".mf"), kCentredBoxHeader);
    // The tool inherits the test's working folder, which lets the bare ".mf" be found. The test
    // moves to "/" at the end so that the process does not stay in a folder about to be removed.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    EXPECT_EQ(RunTool({"convert", "-q", ".mf"}).status, 0);
    EXPECT_EQ(RunTool({"convert", "-q", "./.mf"}).status, 0);
    EXPECT_EQ(RunTool({"convert", "-q", dir.File(".mf")}).status, 0);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{".mf", ".mf.scodl"}));
    ASSERT_EQ(chdir("/"), 0);
}

// A SCODL file is not written to a terminal; a metafile awaited from one is
// said to be awaited.
TEST(Reports, TerminalsOnStandardStreams) {
    TempFolder dir;
    WriteFile(dir.File("a.mf"), kCentredBoxHeader);
    {
        PseudoTerminal tty;
        int err[2];
        ASSERT_EQ(pipe(err), 0);
        // The streams are given as standard input, output and error. Only the output is a
        // terminal; errors go to a pipe, which keeps the message apart from anything written to
        // the terminal.
        pid_t pid = StartTool({"convert", dir.File("a.mf"), "-o", "-"},
                              ToolStreams{-1, tty.Terminal(), err[1], {}});
        // The test's own copy of the write end must be closed, or the read below would wait for
        // ever if the tool wrote nothing.
        close(err[1]);
        tty.Started();
        EXPECT_EQ(WaitTool(pid), 2);
        char buf[512] = {};
        // The tool has ended, so its whole message is in the pipe and one read takes it. Reading
        // one byte less than the zeroed buffer holds keeps a NUL at its end.
        EXPECT_GT(read(err[0], buf, sizeof buf - 1), 0);
        close(err[0]);
        EXPECT_EQ(std::string(buf), "scodl: standard output is a terminal, which can't take a "
                                    "SCODL file; use -o FILE or a pipe\n");
        EXPECT_EQ(tty.Read(), "");
    }
    {
        PseudoTerminal tty;
        pid_t pid = StartTool({"convert", "-", "-o", dir.File("in.scodl")},
                              ToolStreams{tty.Terminal(), -1, tty.Terminal(), {}});
        tty.Started();
        // A terminal takes 0x04 as the end of input only at the start of a line, so the newline
        // before it matters.
        tty.Type(kCentredBoxHeader + "\x04"); // a line, then the end of input
        EXPECT_EQ(WaitTool(pid), 0);
        EXPECT_NE(tty.Read().find("scodl: waiting for a metafile on standard input"),
                  std::string::npos);
        // A metafile that is only the header converts to 779 bytes. Later tests expect the same
        // number from files, from standard input and in "bytes_out", so a change to the fixed
        // parts of the output shows in all of them.
        EXPECT_EQ(ReadFile(dir.File("in.scodl")).size(), 779u);
    }
}

// Progress goes to a terminal only: a batch shows files done and the share
// of all bytes read, redrawn in place; a terminal that cannot move its
// cursor gets no escape sequence at all.
TEST(Reports, ABatchShowsItsProgressOnATerminal) {
    TempFolder dir;
    std::string big = kCentredBoxHeader;
    // Lines of 27 bytes are added until each file has at least 400,000, about 1.2 MB for the
    // batch.
    while (big.size() < 400000)
        big += "@m 0 0 @l 10 10 @l 20 5 @p\n";
    std::vector<std::string> args = {"convert", "-j", "2"};
    for (const char* name : {"a.mf", "b.mf", "c.mf"}) {
        WriteFile(dir.File(name), big);
        args.push_back(dir.File(name));
    }
    for (const char* term : {"TERM=xterm", "TERM=dumb", "TERM="}) {
        SCOPED_TRACE(term);
        PseudoTerminal tty;
        pid_t pid = StartTool(args, ToolStreams{-1, -1, tty.Terminal(), {term}});
        ASSERT_GT(pid, 0);
        tty.Started();
        // The terminal is read before the tool is waited for: its buffer is limited, and a tool
        // blocked on a full one would never end.
        const std::string shown = tty.Read();
        EXPECT_EQ(WaitTool(pid), 0);
        EXPECT_TRUE(HasLine(shown, "3 converted, 0 not converted")) << shown;
        // Plain lines, if any, come at quarters and once a second has gone.
        const bool redrawn = std::string(term) == "TERM=xterm";
        // Only the redrawn display is sure to reach its last state, three of three files and all
        // bytes. Plain lines depend on timing, so none is required.
        if (redrawn) {
            EXPECT_NE(shown.find("[3/3] 100%"), std::string::npos) << shown;
        }
        // Comparing two truth values checks both directions: xterm must get escape sequences and
        // carriage returns, the other two settings neither.
        EXPECT_EQ(shown.find('\033') != std::string::npos, redrawn) << shown;
        EXPECT_EQ(shown.find('\r') != std::string::npos, redrawn) << shown;
    }
}

// A drawing that loses two kinds: a dropped "@l" and an unknown word.
const std::string kDamaged = kCentredBoxHeader + "@m 0 0 @l x420 299 @zz @l 100 100 @p\n";

// Without --strict the losses leave the status at 0. With it the first loss becomes the reason for
// not converting. Adding --keep-partial writes the file all the same, but the status stays 1.
TEST(Reports, LossesAreToldPlainVerboseAndStrict) {
    TempFolder dir;
    WriteFile(dir.File("d.mf"), kDamaged);
    const std::string name = dir.File("d.mf");
    const std::string warning =
        name + ": warning: 1 unknown command word, 1 command dropped for a missing argument";
    // A place is where reading had got to, not where the command starts: 43 is the "x420" that is
    // no number, 56 the "@l" after "@zz". Between them "x420 299 @zz " has 13 characters, and 43 +
    // 13 = 56. A change to kDamaged or to the header's length moves these numbers.
    const struct {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> lines;
        bool kept;
    } cases[] = {
        {{"convert", "-q", name}, 0, {warning}, true},
        {{"convert", "-q", "-v", name},
         0,
         {warning, name + ": byte 43, @l: command dropped for a missing argument",
          name + ": byte 56: unknown command word"},
         true},
        {{"convert", "-q", "--strict", name},
         1,
         {name + ": not converted: byte 43, @l: command dropped for a missing argument", warning},
         false},
        {{"convert", "-q", "--strict", "--keep-partial", name}, 1, {warning}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back() + " " + c.args[2]);
        // The rows share one output name, so a file kept by an earlier row would make the strict
        // row seem to have written it. The first round has nothing to remove, so the result is not
        // checked.
        unlink(dir.File("d.scodl").c_str());
        const ToolRun r = RunTool(c.args);
        EXPECT_EQ(r.status, c.status);
        for (const std::string& line : c.lines)
            EXPECT_TRUE(HasLine(r.err, line)) << r.err;
        EXPECT_EQ(access(dir.File("d.scodl").c_str(), F_OK) == 0, c.kept);
    }
}

TEST(Reports, JsonLinesForScripts) {
    TempFolder dir;
    WriteFile(dir.File("good.mf"), kCentredBoxHeader);
    WriteFile(dir.File("bad.mf"), "@m 0 0\n");
    WriteFile(dir.File("lossy.mf"), kDamaged);
    const ToolRun r = RunTool(
        {"convert", "-q", "--json", dir.File("good.mf"), dir.File("bad.mf"), dir.File("lossy.mf")});
    // bad.mf alone makes the status 1, and lossy.mf after it still gets its line.
    EXPECT_EQ(r.status, 1);
    std::vector<std::string> lines;
    for (size_t at = 0, nl; (nl = r.out.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(r.out.substr(at, nl - at));
    // This must be an ASSERT, as the lines are indexed below. The loop above takes only text that
    // ends in a newline, so a last line cut short is missing from the count.
    ASSERT_EQ(lines.size(), 3u) << r.out;
    EXPECT_NE(lines[0].find("\"outcome\":\"converted\""), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("\"bytes_out\":779"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("\"outcome\":\"not converted\""), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("no header"), std::string::npos) << lines[1];
    // This is compared as raw text, so the order of the keys and the lack of blanks count. The two
    // losses are the "@l" before "x420" and the "@zz" of kDamaged.
    EXPECT_NE(lines[2].find("\"losses\":{\"missing_argument\":1,\"unknown_word\":1}"),
              std::string::npos)
        << lines[2];
}

// A name that is not UTF-8 keeps its bytes in the JSON lines, where a
// script can make it again.
TEST(Reports, JsonLinesKeepTheBytesOfNamesThatAreNotUtf8) {
    TempFolder dir;
    // In UTF-8 the byte 0xE9 opens a three-byte sequence, which the "." after it cannot continue.
    // The name is therefore invalid, and "input" shows U+FFFD in place of that one byte.
    const std::string name = dir.File("caf\xe9.mf");
    WriteFile(name, kCentredBoxHeader);
    const ToolRun r = RunTool({"convert", "-q", "--json", name});
    EXPECT_EQ(r.status, 0) << r.err;
    const nlohmann::json line = nlohmann::json::parse(r.out);
    EXPECT_EQ(line["input"], dir.path() + "/caf\uFFFD.mf");
    std::string bytes;
    // The array holds the whole path, folder included, as one number for each byte: 0xE9 arrives
    // as 233 and is cast back to char.
    for (const auto& b : line["input_bytes"])
        bytes.push_back(static_cast<char>(b.get<int>()));
    EXPECT_EQ(bytes, name);
    // The output's name is built from the input's, so it carries the same invalid byte and needs
    // its own array.
    EXPECT_TRUE(line.contains("output_bytes"));
    // A plain name has no bytes beside it.
    WriteFile(dir.File("plain.mf"), kCentredBoxHeader);
    EXPECT_FALSE(nlohmann::json::parse(RunTool({"convert", "--json", dir.File("plain.mf")}).out)
                     .contains("input_bytes"));
}

// b.MF is taken whatever the case of its extension, while notes.txt is passed over and not counted
// as a failure. The named folder itself is not part of the output path: in/sub/b.MF becomes
// out/deep/sub/b.scodl.
TEST(Convert, ATreeKeepsItsFolders) {
    TempFolder dir;
    mkdir(dir.File("in").c_str(), 0755);
    mkdir(dir.File("in/sub").c_str(), 0755);
    WriteFile(dir.File("in/a.mf"), kCentredBoxHeader);
    WriteFile(dir.File("in/sub/b.MF"), kCentredBoxHeader);
    WriteFile(dir.File("in/sub/notes.txt"), "not a drawing");
    // A folder without -r is a fault of the command line, so it gives status 2 and is told even
    // under -q.
    ToolRun r = RunTool({"convert", "-q", dir.File("in")});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(HasLine(r.err, "scodl: '" + dir.File("in") +
                                   "' is a folder; -r takes every file in its tree"))
        << r.err;
    // Under -d the tree's folders are made as they are needed.
    r = RunTool({"convert", "-r", dir.File("in"), "-d", dir.File("out/deep")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir.File("out/deep/a.scodl")).size(), 779u);
    EXPECT_EQ(ReadFile(dir.File("out/deep/sub/b.scodl")).size(), 779u);
    EXPECT_EQ(r.err, "2 converted, 0 not converted\n");
    // Without it each output goes next to its input.
    EXPECT_EQ(RunTool({"convert", "-q", "-r", dir.File("in")}).status, 0);
    EXPECT_EQ(ReadFile(dir.File("in/sub/b.scodl")).size(), 779u);
}

TEST(Convert, ReadsStandardInputWithoutADash) {
    // With no file named, standard input is the default. "-o -" works here because standard output
    // is no terminal; on one the tool would refuse to write.
    const ToolRun r = RunTool({"convert", "-q", "-o", "-"}, kCentredBoxHeader);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.size(), 779u);
}

} // namespace
} // namespace scodl::test
