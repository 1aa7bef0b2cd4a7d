// Every subcommand against every kind of output, with and without the options
// that change what it writes, and the faults of batches and pipelines. Each
// row checks the exit status, that standard output holds one kind of bytes
// (a SCODL stream, a picture, text or JSON lines, never two of them), the
// lines on standard error, and that no file is left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "run_tool.h"
#include "support/files.h"
#include "support/harness.h"
#include "support/metafiles.h"
#include "support/temp_folder.h"

namespace scodl::test {
namespace {

// The inputs of every row, in a fresh folder "$D".
const std::string kA = kCentredBoxHeader + "@uF 0 255 255 0 @m 0 0 @l 100 0 @l 100 100 @cl @p\n";
const std::string kB = kCentredBoxHeader + "@m -500 -500 @l 500 500 @p\n";
// A point past the frame, then an unknown word.
const std::string kLossy = kCentredBoxHeader + "@m 0 0 @l 5000 0 @zz @l 0 5 @p\n";
// A clean curve to the box's edge, whose last point's mark takes it one unit out.
const std::string kEdge = kCentredBoxHeader + "@m 0 0 @c 500 0 1000 0 1000 0 @p\n";

// Where standard output goes: a file ($D/report), a pipe the test reads, a
// pipe whose reader has gone, /dev/full; or, for the folders, the picture
// or SCODL files go to a read-only folder, or to one that cannot be listed
// (standard output a pipe the test reads).
enum class Out { File, Pipe, GonePipe, DevFull, ReadOnlyFolder, UnlistableFolder };
constexpr Out kOuts[] = {Out::File,    Out::Pipe,           Out::GonePipe,
                         Out::DevFull, Out::ReadOnlyFolder, Out::UnlistableFolder};

const char* Name(Out o) {
    switch (o) {
    case Out::File:
        return "a file";
    case Out::Pipe:
        return "a pipe";
    case Out::GonePipe:
        return "a pipe whose reader went away";
    case Out::DevFull:
        return "/dev/full";
    case Out::ReadOnlyFolder:
        return "a read-only folder";
    case Out::UnlistableFolder:
        return "a folder that cannot be listed";
    }
    return "";
}

// What standard output holds.
enum class Holds { Nothing, Scodl, Png, Text, Json };

struct Row {
    std::string name;
    std::vector<std::string> args; // "$D" stands for the row's folder
    std::string input;             // standard input
    Out out = Out::Pipe;
    int status = 0; // 128 + SIGPIPE: ended by SIGPIPE itself
    Holds holds = Holds::Nothing;
    size_t jsonLines = 0;           // with Holds::Json: how many (0: one or more)
    const char* outcome = "";       // with Holds::Json: every line's outcome, if not ""
    std::vector<std::string> err;   // standard error, line by line
    std::vector<std::string> files; // what the row's folder holds after, inputs aside
};

constexpr int kJson = 1, kQuiet = 2, kVerbose = 4, kJobs = 8;

std::vector<std::string> OptionWords(int options) {
    std::vector<std::string> words;
    if (options & kJson) words.push_back("--json");
    if (options & kQuiet) words.push_back("-q");
    if (options & kVerbose) words.push_back("-v");
    if (options & kJobs) words.insert(words.end(), {"-j", "4"});
    return words;
}

// The options as the row's name shows them: " --json -q".
std::string Flags(int options) {
    std::string s;
    for (const std::string& word : OptionWords(options)) {
        s += ' ';
        s += word;
    }
    return s;
}

// The subcommand's arguments with the options after its name.
std::vector<std::string> Args(std::vector<std::string> args, int options) {
    const std::vector<std::string> words = OptionWords(options);
    args.insert(args.begin() + 1, words.begin(), words.end());
    return args;
}

const std::string kJsonWithStandardOutput = "scodl: --json writes its lines to standard output; "
                                            "name the output with -o FILE or -d DIR";
const std::string kFullStandardOutput =
    "scodl: cannot write 'standard output': No space left on device";

// The folder of an output kind's files.
std::string FolderOf(Out out) {
    return out == Out::ReadOnlyFolder ? "ro" : out == Out::UnlistableFolder ? "wx" : "out";
}

bool ToFolder(Out out) {
    return out == Out::File || out == Out::ReadOnlyFolder || out == Out::UnlistableFolder;
}

// What goes to standard output when it is not read: a pipe that went away
// ends the tool by SIGPIPE, /dev/full fails it with one line.
void Unread(Row& r) {
    if (r.holds == Holds::Nothing) return;
    r.status = r.out == Out::GonePipe ? 128 + SIGPIPE : 1;
    r.err = r.out == Out::GonePipe ? std::vector<std::string>{}
                                   : std::vector<std::string>{kFullStandardOutput};
    r.holds = Holds::Nothing;
}

// A subcommand that writes files into a folder (-d), or one file to
// standard output.
struct Writer {
    const char* name;
    std::vector<int> options;          // the option sets it is run with
    std::vector<std::string> toFolder; // its arguments before "-d FOLDER"
    std::vector<std::string> toStream; // its arguments with standard output as the output
    std::string input;                 // standard input of toStream
    Holds holds;                       // what toStream writes
    const char* done;                  // the JSON outcome of a file written
    const char* refused;               // and of one that cannot be
    std::vector<std::string> made;     // the files made in the folder
    std::vector<std::string> batch;    // standard error of a batch that went well
};

void WriterRows(const Writer& w, std::vector<Row>& rows) {
    for (Out out : kOuts)
        for (int options : w.options) {
            Row r;
            r.name = std::string(w.name) + Flags(options) + " to " + Name(out);
            r.out = out;
            const bool json = options & kJson;
            if (ToFolder(out)) {
                const std::string folder = FolderOf(out);
                r.args = w.toFolder;
                r.args.insert(r.args.end(), {"-d", "$D/" + folder});
                r.args = Args(r.args, options);
                r.holds = json ? Holds::Json : Holds::Nothing;
                r.jsonLines = w.made.size();
                if (out == Out::ReadOnlyFolder) {
                    // Every input gets its line all the same.
                    r.status = 2;
                    r.outcome = w.refused;
                    r.err = {"scodl: cannot create a file in '$D/ro': Permission denied"};
                } else {
                    r.outcome = w.done;
                    if (!(options & kQuiet)) r.err = w.batch;
                    for (const std::string& file : w.made)
                        r.files.push_back(folder + "/" + file);
                }
            } else {
                r.args = Args(w.toStream, options);
                r.input = w.input;
                if (json) {
                    r.status = 2;
                    r.err = {kJsonWithStandardOutput};
                } else {
                    r.holds = w.holds;
                    if (out != Out::Pipe) Unread(r);
                }
            }
            rows.push_back(r);
        }
}

void ConvertRows(std::vector<Row>& rows) {
    std::vector<int> every;
    for (int options = 0; options < 16; ++options)
        every.push_back(options);
    // Standard input to standard output, with no output named.
    WriterRows({"convert",
                every,
                {"convert", "$D/in/a.mf", "$D/in/b.mf"},
                {"convert"},
                kA,
                Holds::Scodl,
                "converted",
                "not converted",
                {"a.scodl", "b.scodl"},
                {"2 converted, 0 not converted"}},
               rows);
}

void RenderRows(std::vector<Row>& rows) {
    WriterRows({"render",
                {0, kJson, kVerbose, kJson | kVerbose},
                {"render", "--size", "64", "$D/in/a.scodl", "$D/in/b.scodl"},
                {"render", "--size", "64", "$D/in/a.scodl", "-o", "-", "--format", "png"},
                "",
                Holds::Png,
                "drawn",
                "not drawn",
                {"a.png", "b.png"},
                {}},
               rows);
}

// Listings, summaries and checks go to standard output alone.
void DumpAndInfoRows(std::vector<Row>& rows) {
    for (Out out : {Out::File, Out::Pipe, Out::GonePipe, Out::DevFull}) {
        for (const char* mode : {"", "--summary", "--check"})
            for (int options : {0, kJson, kVerbose, kJson | kVerbose}) {
                Row r;
                r.name = std::string("dump ") + mode + Flags(options) + " to " + Name(out);
                r.out = out;
                r.args = {"dump", "$D/in/a.scodl", "$D/in/b.scodl"};
                if (*mode != '\0') r.args.insert(r.args.begin() + 1, mode);
                r.args = Args(r.args, options);
                const bool json = options & kJson;
                const bool check = std::string(mode) == "--check";
                r.holds = json ? Holds::Json : check ? Holds::Nothing : Holds::Text;
                r.jsonLines = *mode != '\0' ? 2 : 0;
                if (out != Out::File && out != Out::Pipe) Unread(r);
                rows.push_back(r);
            }
        for (int options : {0, kJson}) {
            Row r;
            r.name = std::string("info") + Flags(options) + " to " + Name(out);
            r.out = out;
            r.args = Args({"info"}, options);
            r.holds = options & kJson ? Holds::Json : Holds::Text;
            r.jsonLines = 1;
            if (out != Out::File && out != Out::Pipe) Unread(r);
            rows.push_back(r);
        }
    }
}

// The offset just after a command of the input: where the next one begins.
std::string ByteOf(const std::string& metafile, const std::string& next) {
    return std::to_string(metafile.find(next));
}

// A row of its own: its status, standard error and the files it leaves;
// standard output holds nothing unless said.
Row Fault(std::string name, std::vector<std::string> args, Out out, int status,
          std::vector<std::string> err, std::vector<std::string> files = {}) {
    Row r;
    r.name = std::move(name);
    r.args = std::move(args);
    r.out = out;
    r.status = status;
    r.err = std::move(err);
    r.files = std::move(files);
    return r;
}

// ... whose standard output holds `lines` JSON lines, of that outcome when
// it is not "".
Row WithJson(Row r, size_t lines, const char* outcome) {
    r.holds = Holds::Json;
    r.jsonLines = lines;
    r.outcome = outcome;
    return r;
}

// The faults of batches and pipelines, one row each (or a few).
void FaultRows(std::vector<Row>& rows) {
    const std::string unreadable = "scodl: cannot read the folder '$D/tree/locked': Permission "
                                   "denied";
    const std::string unreadableScodl = "scodl: cannot read the folder '$D/scodls/locked': "
                                        "Permission denied";
    const std::string lossy = "$D/in/lossy.mf";
    const std::string clamp = "1 coordinate clamped to the edge of the SCODL frame (outside the "
                              "header's box, or one unit past its edge on a curve)";
    const std::string lossyWarning = lossy + ": warning: 1 unknown command word, " + clamp;
    const std::vector<std::string> lossyPlaces = {
        lossy + ": byte " + ByteOf(kLossy, "@zz") +
            ", @l: coordinate clamped to the edge of the SCODL frame",
        lossy + ": byte " + ByteOf(kLossy, "@l 0 5") + ": unknown command word"};
    const std::vector<std::string> fullDevice = {
        lossy + ": SCODL Export Filter Error: Error writing SCODL file.",
        lossy + ": not converted: cannot write the output: No space left on device"};
    std::vector<std::string> fullDeviceVerbose = fullDevice;
    fullDeviceVerbose.push_back(lossy + ": before the failure: 1 unknown command word, " + clamp);
    fullDeviceVerbose.insert(fullDeviceVerbose.end(), lossyPlaces.begin(), lossyPlaces.end());
    std::vector<std::string> lossyVerbose = {lossyWarning};
    lossyVerbose.insert(lossyVerbose.end(), lossyPlaces.begin(), lossyPlaces.end());
    const std::string both = "2 converted, 0 not converted";

    // The SCODL file and the JSON lines would share standard output.
    Row asFile = Fault("--json with the SCODL file on standard output, a file",
                       {"convert", "--json"}, Out::File, 2, {kJsonWithStandardOutput});
    asFile.input = kA;
    rows.push_back(asFile);
    rows.push_back(Fault("--json with -o -", {"convert", "--json", "$D/in/a.mf", "-o", "-"},
                         Out::Pipe, 2, {kJsonWithStandardOutput}));
    // A folder that cannot be read is told, counted and fails the run.
    rows.push_back(Fault("convert -r over a folder that cannot be listed",
                         {"convert", "-r", "$D/tree", "-d", "$D/out"}, Out::Pipe, 1,
                         {unreadable, both + ", 1 folder not read"},
                         {"out/a.scodl", "out/sub/b.scodl"}));
    rows.push_back(WithJson(
        Fault("convert -r -q --json -j 4 over a folder that cannot be listed",
              {"convert", "-r", "-q", "--json", "-j", "4", "$D/tree", "-d", "$D/out"}, Out::Pipe, 1,
              {unreadable, both + ", 1 folder not read"}, {"out/a.scodl", "out/sub/b.scodl"}),
        2, "converted"));
    rows.push_back(Fault("render -r over a folder that cannot be listed",
                         {"render", "--size", "64", "-r", "$D/scodls", "-d", "$D/pics"}, Out::Pipe,
                         1, {unreadableScodl}, {"pics/a.png", "pics/sub/b.png"}));
    rows.push_back(Fault("dump --check -r over a folder that cannot be listed",
                         {"dump", "--check", "-r", "$D/scodls"}, Out::Pipe, 1, {unreadableScodl}));
    rows.push_back(WithJson(Fault("dump --summary --json -r over a folder that cannot be listed",
                                  {"dump", "--summary", "--json", "-r", "$D/scodls"}, Out::Pipe, 1,
                                  {unreadableScodl}),
                            2, ""));
    // A link that loops is passed over, and said.
    rows.push_back(Fault("convert -r -q over a link that loops",
                         {"convert", "-r", "-q", "$D/looped", "-d", "$D/out"}, Out::Pipe, 0,
                         {"scodl: skipped '$D/looped/loop.mf': Too many levels of symbolic links"},
                         {"out/a.scodl"}));
    // JSON lines that cannot be written fail the run, told once.
    for (int options : {0, kQuiet | kJobs})
        rows.push_back(
            Fault(std::string("convert --json") + Flags(options) + " -d to a full standard output",
                  Args({"convert", "--json", "$D/in/a.mf", "$D/in/b.mf", "-d", "$D/out"}, options),
                  Out::DevFull, 1, {kFullStandardOutput, both}, {"out/a.scodl", "out/b.scodl"}));
    // The reader of the JSON lines went away: the batch ends there, the
    // output before it kept.
    rows.push_back(Fault("convert --json -d to a pipe whose reader went away",
                         {"convert", "--json", "$D/in/a.mf", "$D/in/b.mf", "-d", "$D/out"},
                         Out::GonePipe, 128 + SIGPIPE, {}, {"out/a.scodl"}));
    // A file that is not converted gets its reason only.
    rows.push_back(Fault("convert of a lossy file to a full device",
                         {"convert", lossy, "-o", "/dev/full"}, Out::Pipe, 1, fullDevice));
    rows.push_back(Fault("convert -v of a lossy file to a full device",
                         {"convert", "-v", lossy, "-o", "/dev/full"}, Out::Pipe, 1,
                         fullDeviceVerbose));
    rows.push_back(
        WithJson(Fault("convert --json of a lossy file to a full device",
                       {"convert", "--json", lossy, "-o", "/dev/full"}, Out::Pipe, 1, fullDevice),
                 1, "not converted"));
    rows.push_back(
        Fault("render of a full device",
              {"render", "--size", "64", "--format", "png", "$D/in/a.scodl", "-o", "/dev/full"},
              Out::Pipe, 1, {"scodl: cannot write '/dev/full': No space left on device"}));
    // render tells a metafile's losses as convert does.
    rows.push_back(Fault("render of a lossy metafile",
                         {"render", "--size", "64", lossy, "-d", "$D/out"}, Out::Pipe, 0,
                         {lossyWarning}, {"out/lossy.png"}));
    rows.push_back(Fault("render -v of a lossy metafile",
                         {"render", "--size", "64", "-v", lossy, "-d", "$D/out"}, Out::Pipe, 0,
                         lossyVerbose, {"out/lossy.png"}));
    // -v places a clamp at the command that brought the point.
    rows.push_back(Fault("convert -v of a clamped line",
                         {"convert", "-q", "-v", lossy, "-d", "$D/out"}, Out::Pipe, 0, lossyVerbose,
                         {"out/lossy.scodl"}));
    // A curve that ends on the box's edge is told in words that fit it.
    rows.push_back(Fault("convert of a curve to the box's edge",
                         {"convert", "-q", "$D/in/edge.mf", "-d", "$D/out"}, Out::Pipe, 0,
                         {"$D/in/edge.mf: warning: " + clamp}, {"out/edge.scodl"}));
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(text.substr(at, nl - at));
    return lines;
}

std::string Replaced(std::string text, const std::string& folder) {
    for (size_t at; (at = text.find("$D")) != std::string::npos;)
        text.replace(at, 2, folder);
    return text;
}

// The row's folder: its inputs, and the folders that the outputs go to.
void MakeInputs(const TempFolder& d) {
    for (const char* folder : {"in", "tree", "tree/sub", "tree/locked", "scodls", "scodls/sub",
                               "scodls/locked", "looped", "ro", "wx"})
        mkdir(d.File(folder).c_str(), 0755);
    WriteFile(d.File("in/a.mf"), kA);
    WriteFile(d.File("in/b.mf"), kB);
    WriteFile(d.File("in/lossy.mf"), kLossy);
    WriteFile(d.File("in/edge.mf"), kEdge);
    WriteFile(d.File("in/a.scodl"), ConvertFresh(kA).output);
    WriteFile(d.File("in/b.scodl"), ConvertFresh(kB).output);
    WriteFile(d.File("tree/a.mf"), kA);
    WriteFile(d.File("tree/sub/b.mf"), kB);
    WriteFile(d.File("tree/locked/c.mf"), kA);
    WriteFile(d.File("scodls/a.scodl"), ConvertFresh(kA).output);
    WriteFile(d.File("scodls/sub/b.scodl"), ConvertFresh(kB).output);
    WriteFile(d.File("scodls/locked/c.scodl"), ConvertFresh(kA).output);
    WriteFile(d.File("looped/a.mf"), kA);
    symlink("loop.mf", d.File("looped/loop.mf").c_str());
    // Files can be made in wx and entered, not listed; nothing in ro.
    chmod(d.File("tree/locked").c_str(), 0333);
    chmod(d.File("scodls/locked").c_str(), 0333);
    chmod(d.File("ro").c_str(), 0555);
    chmod(d.File("wx").c_str(), 0333);
}

// Every file in the row's folder but its inputs and the report, by relative path.
std::vector<std::string> FilesLeft(const TempFolder& d) {
    namespace fs = std::filesystem;
    std::vector<std::string> left;
    for (auto it = fs::recursive_directory_iterator(d.path()); it != fs::end(it); ++it) {
        const std::string relative = fs::relative(it->path(), d.path()).string();
        const std::string top = relative.substr(0, relative.find('/'));
        if (top == "in" || top == "tree" || top == "scodls" || top == "looped" || top == "report") {
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        if (!it->is_directory()) left.push_back(relative);
    }
    std::sort(left.begin(), left.end());
    return left;
}

bool IsPng(const std::string& bytes) {
    const std::string end = std::string("IEND") + "\xae\x42\x60\x82";
    return bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0 && bytes.size() > end.size() &&
           bytes.compare(bytes.size() - end.size(), end.size(), end) == 0;
}

bool IsText(const std::string& bytes) {
    if (bytes.empty() || bytes.back() != '\n' || bytes[0] == '{') return false;
    for (const char c : bytes)
        if (c != '\n' && (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)) return false;
    return true;
}

void CheckHolds(const Row& row, const std::string& out, const std::string& folder) {
    switch (row.holds) {
    case Holds::Nothing:
        EXPECT_EQ(out, "");
        return;
    case Holds::Scodl:
        EXPECT_EQ(out, ConvertFresh(kA).output) << "not the SCODL file alone";
        return;
    case Holds::Png:
        EXPECT_TRUE(IsPng(out)) << "not one whole PNG";
        return;
    case Holds::Text:
        EXPECT_TRUE(IsText(out)) << out;
        return;
    case Holds::Json:
        break;
    }
    const std::vector<std::string> lines = Lines(out);
    EXPECT_EQ(out.empty() || out.back() == '\n', true);
    if (row.jsonLines != 0) {
        EXPECT_EQ(lines.size(), row.jsonLines) << out;
    }
    EXPECT_FALSE(lines.empty());
    for (const std::string& line : lines) {
        ASSERT_TRUE(nlohmann::json::accept(line)) << line;
        const nlohmann::json j = nlohmann::json::parse(line);
        EXPECT_TRUE(j.is_object()) << line;
        if (*row.outcome != '\0') {
            EXPECT_EQ(j.value("outcome", ""), row.outcome) << line;
        }
        // A line names what was written, and only the row's files.
        if (j.contains("output") && j["output"] != "/dev/full") {
            EXPECT_EQ(j["output"].get<std::string>().rfind(folder, 0), 0u) << line;
        }
    }
}

void CheckOutputFiles(const Row& row, const TempFolder& d) {
    EXPECT_EQ(FilesLeft(d), row.files);
    for (const std::string& file : row.files) {
        const std::string bytes = ReadFile(d.File(file));
        const std::string base = file.substr(file.rfind('/') + 1);
        if (base == "a.scodl") {
            EXPECT_EQ(bytes, ConvertFresh(kA).output) << file;
        } else if (base == "b.scodl") {
            EXPECT_EQ(bytes, ConvertFresh(kB).output) << file;
        } else if (base.ends_with(".png")) {
            EXPECT_TRUE(IsPng(bytes)) << file;
        }
    }
}

TEST(EveryOutput, EverySubcommandOptionAndOutputKind) {
    std::vector<Row> rows;
    ConvertRows(rows);
    RenderRows(rows);
    DumpAndInfoRows(rows);
    FaultRows(rows);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder d;
        TempFolder scratch;
        MakeInputs(d);
        std::vector<std::string> args;
        for (const std::string& a : row.args)
            args.push_back(Replaced(a, d.path()));
        RunOptions options;
        options.env = {"TMPDIR=" + scratch.path()};
        options.unprivileged = true;
        int gone[2] = {-1, -1};
        if (row.out == Out::File) {
            options.out = open(d.File("report").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        } else if (row.out == Out::DevFull) {
            options.out = open("/dev/full", O_WRONLY | O_CLOEXEC);
        } else if (row.out == Out::GonePipe) {
            ASSERT_EQ(pipe2(gone, O_CLOEXEC), 0);
            close(gone[0]);
            options.out = gone[1];
        }
        const ToolRun r = RunTool(args, row.input, options);
        if (options.out >= 0) close(options.out);

        if (row.status == 128 + SIGPIPE)
            EXPECT_TRUE(WIFSIGNALED(r.raw) && WTERMSIG(r.raw) == SIGPIPE) << r.raw << r.err;
        else
            EXPECT_EQ(r.status, row.status) << r.err;
        CheckHolds(row, row.out == Out::File ? ReadFile(d.File("report")) : r.out, d.path());
        std::vector<std::string> err;
        for (const std::string& line : row.err)
            err.push_back(Replaced(line, d.path()));
        EXPECT_EQ(Lines(r.err), err);
        EXPECT_TRUE(r.err.empty() || r.err.back() == '\n');
        CheckOutputFiles(row, d);
        EXPECT_TRUE(TempFolder::Empty(scratch.path())) << "a scratch file left";
        // The folders the test cannot list as the tool, to be removed.
        for (const char* locked : {"tree/locked", "scodls/locked", "wx", "ro"})
            chmod(d.File(locked).c_str(), 0755);
    }
}

} // namespace
} // namespace scodl::test
