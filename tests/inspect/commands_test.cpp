// The dump and render commands as a user runs them: their options,
// standard input and output, several files, metafiles and exit statuses.
#include <gtest/gtest.h>

#include <cairo.h>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "inspect_files.h"
#include "run_tool.h"
#include "support/files.h"
#include "support/metafiles.h"
#include "support/records.h"
#include "support/temp_folder.h"

namespace scodl::test {
namespace {

// A right triangle with corners (0, 0), (100, 0) and (100, 100), small beside a box that runs from
// -1000 to 1000. The colour 0 255 255 0 is given as inks, no cyan, full magenta and yellow, no
// black, which is why the preview's pixel is expected to be pure red.
const std::string kTriangleMetafile =
    "{ @TavixMF 0 -1000 1000 1000 -1000 @uF 0 255 255 0 @m 0 0 @l 100 0 @l 100 100 @cl @p }\n";

// The pixel at (x, y) of a PNG held in memory, as 0xAARRGGBB.
uint32_t PngPixel(const std::string& png, int x, int y, int* width = nullptr) {
    // Cairo pulls the PNG in chunks through a plain function pointer, so the callback cannot
    // capture anything. The bytes and the position reached travel through its closure argument
    // instead; the string must outlive the call, which it does as the caller's argument.
    struct Reading {
        const std::string* bytes;
        size_t at = 0;
    } reading{&png};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* data, unsigned int length) {
            auto* r = static_cast<Reading*>(closure);
            // The position never passes the end, so the subtraction cannot wrap. A request for
            // more than is left fails whole and copies nothing, and a cut-off PNG thus ends as an
            // error status on the surface.
            if (r->bytes->size() - r->at < length) return CAIRO_STATUS_READ_ERROR;
            std::copy_n(r->bytes->data() + r->at, length, data);
            r->at += length;
            return CAIRO_STATUS_SUCCESS;
        },
        &reading);
    // Zero is also the answer for bytes that do not decode, and the width is then left as the
    // caller set it. The expected pixels in these tests are opaque, so a failed decoding cannot
    // match one.
    uint32_t v = 0;
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        if (width != nullptr) *width = cairo_image_surface_get_width(s);
        // The stride counts bytes and may include padding, so the row is found in bytes first and
        // only then read as 32-bit pixels. Neither x nor y is checked against the picture's size:
        // the caller must stay inside it.
        const unsigned char* row =
            cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
        v = reinterpret_cast<const uint32_t*>(row)[x];
    }
    // The row points into the surface's own memory, so the pixel has to be copied out before this.
    // An error surface is released the same way.
    cairo_surface_destroy(s);
    return v;
}

TEST(DumpCommand, ListsChecksAndWritesJsonLines) {
    TempFolder dir;
    const std::string good = dir.File("good.scodl");
    WriteFile(good, SmallDrawing());
    ToolRun r = RunTool({"dump", good});
    EXPECT_EQ(r.status, 0) << r.err;
    // The last record before the end record starts at offset 780 and runs to 800; the end record
    // takes the final 2 of the drawing's 802 bytes. The cuts at 780, 796 and 800 in the tests
    // below rest on these offsets.
    EXPECT_NE(r.out.find("     780    4  filled polygon    outline 40, fill 40, 4 points\n"),
              std::string::npos)
        << r.out;

    r = RunTool({"dump", "-v", good});
    EXPECT_NE(r.out.find("[3] 0, 1  flag 1"), std::string::npos) << r.out;

    r = RunTool({"dump", "--json", good});
    EXPECT_EQ(r.status, 0);
    const std::vector<std::string> lines = Lines(r.out);
    // One line a record: six records, the end record included, so the filled polygon is the fifth,
    // at index 4. The assertion is fatal because lines[4] below would otherwise read past the end.
    ASSERT_EQ(lines.size(), 6u);
    for (const std::string& line : lines)
        EXPECT_TRUE(nlohmann::json::accept(line)) << line;
    EXPECT_NE(lines[4].find(R"("name":"filled polygon")"), std::string::npos) << lines[4];
    EXPECT_NE(RunTool({"dump", "--help"}).out.find("JSON Lines"), std::string::npos);

    r = RunTool({"dump", "--check", good});
    EXPECT_EQ(r.status, 0);
    // A good file passes without a word: joining the two streams checks that both are empty.
    EXPECT_EQ(r.out + r.err, "");

    const std::string bad = dir.File("bad.scodl");
    // The cut at 796 falls inside the polygon that starts at 780. The fault is told at the start
    // of the broken record, 780, and not where the bytes run out.
    WriteFile(bad, SmallDrawing().substr(0, 796));
    r = RunTool({"dump", "--check", bad});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              bad + ": offset 780: polygon without its closing flag (filled polygon record)\n");

    // A listing of a malformed file goes up to its fault, then fails.
    WriteFile(bad, SmallDrawing() + "x");
    r = RunTool({"dump", bad});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Lines(r.out).size(), 6u);
    // The extra byte stands at offset 802, right after the complete drawing, so all six records
    // are listed before the fault is met.
    EXPECT_EQ(r.err, bad + ": offset 802: 1 bytes after the end record\n");
}

TEST(DumpCommand, CheckTakesSeveralFilesAndStandardInput) {
    TempFolder dir;
    WriteFile(dir.File("a.scodl"), SmallDrawing());
    WriteFile(dir.File("cut.scodl"), SmallDrawing().substr(0, 800));
    WriteFile(dir.File("b.scodl"), HeaderOnlyFile());
    // The two sound files stay silent and the two cut ones are told in the order of the arguments,
    // standard input in its own place among them. Its 780 bytes end exactly between two records,
    // so nothing is broken but the end record is missing. One fault is enough for status 1.
    ToolRun r = RunTool(
        {"dump", "--check", dir.File("a.scodl"), dir.File("cut.scodl"), "-", dir.File("b.scodl")},
        SmallDrawing().substr(0, 780));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, dir.File("cut.scodl") + ": offset 800: missing end record\n" +
                         "standard input: offset 780: missing end record\n");

    // A file that cannot be read is the worst outcome, and the others are
    // still checked.
    r = RunTool({"dump", "--check", dir.File("missing.scodl"), dir.File("cut.scodl")});
    // The first file gives 2 and the second would give 1 alone; the higher status wins whatever
    // comes after it. The second line of the message shows that the run did not stop at the first
    // failure.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "scodl: cannot open '" + dir.File("missing.scodl") +
                         "': No such file or directory\n" + dir.File("cut.scodl") +
                         ": offset 800: missing end record\n");

    r = RunTool({"dump", "-"}, SmallDrawing());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Lines(r.out).size(), 6u);
    r = RunTool({"dump", dir.File("missing.scodl")});
    EXPECT_EQ(r.status, 2);
    // The path is a folder, which counts as an input that cannot be read, status 2, rather than as
    // a malformed file, status 1.
    r = RunTool({"dump", SCODL_TEST_DATA});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Is a directory"), std::string::npos) << r.err;
}

// A named pipe is read once its writer has come, to the end of what it
// writes.
TEST(DumpCommand, NamedPipeWhoseWriterComesLater) {
    TempFolder dir;
    const std::string fifo = dir.File("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a pipe for reading blocks until someone opens it for writing, and RunTool holds this
    // thread until the tool ends. The writer therefore needs a thread of its own, or the two would
    // wait for each other for ever.
    std::thread writer([&] {
        const int fd = OpenOnceReadersWait(fifo);
        EXPECT_TRUE(WriteInPieces(fd, SmallDrawing(), 100));
        // The reader sees the end of the file only once the writing end is closed. Without this
        // the tool would go on waiting for more bytes and the test would hang.
        close(fd);
    });
    const ToolRun r = RunTool({"dump", "--check", fifo});
    // The thread uses the path by reference and must be joined before it is destroyed, or the
    // program is terminated. Joining before the checks also means that the writer's own
    // expectations have been recorded.
    writer.join();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

// A regular file of any size is read; only a stream has a cap.
TEST(DumpCommand, LargeFilesAreRead) {
    TempFolder dir;
    const std::string path = dir.File("large.scodl");
    WriteFile(path, SmallDrawing());
    // Truncating to a greater length extends the file with zero bytes, without the test having to
    // write them. The length is 300 x 1,048,576 = 314,572,800 bytes; less the drawing's 802, that
    // leaves the 314,571,998 told below.
    ASSERT_EQ(truncate(path.c_str(), off_t{300} << 20), 0);
    const ToolRun r = RunTool({"dump", "--check", path});
    // Status 1 and not 2: the file was read to its end and found faulty, so its size was no
    // obstacle.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, path + ": offset 802: 314571998 bytes after the end record\n");
}

TEST(DumpCommand, UsageErrors) {
    TempFolder dir;
    const std::string good = dir.File("usage.scodl");
    WriteFile(good, SmallDrawing());
    // In turn: no input, a misspelt option, two modes that exclude each other, and standard input
    // named twice, though it can be read only once.
    const std::vector<std::vector<std::string>> cases = {
        {"dump"},
        {"dump", "--check", "--jsno", good},
        {"dump", "--summary", "--check", good},
        {"dump", "--check", "-", "-"},
    };
    for (const auto& args : cases) {
        const ToolRun r = RunTool(args);
        EXPECT_EQ(r.status, 2) << args.size();
        // A single line is wanted, so that a wrong call is answered with its reason and not with
        // the whole help text.
        EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    }
}

TEST(RenderCommand, WritesThePreviewWithItsOptions) {
    TempFolder dir;
    WriteFile(dir.File("in.scodl"), SmallDrawing());
    const std::string out = dir.File("out.png");
    const ToolRun r = RunTool({"render", dir.File("in.scodl"), "-o", out, "--size", "64", "--fit",
                               "content", "--background", "white"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Starting from 0 makes the width check fail too when the PNG cannot be decoded, since
    // PngPixel then leaves it alone.
    int width = 0;
    EXPECT_EQ(PngPixel(ReadFile(out), 0, 0, &width), 0xFFFFFFFFu);
    EXPECT_EQ(width, 64);
}

TEST(RenderCommand, StandardInputAndOutputInEachFormat) {
    const struct {
        const char* format;
        const char* head;
    } cases[] = {{"png", "\x89PNG"}, {"svg", "<?xml"}, {"pdf", "%PDF-"}};
    for (const auto& c : cases) {
        // An output of "-" has no extension to tell the format by, so --format must be given here;
        // BadValuesExitWithTwo holds the refusal without it.
        const ToolRun r = RunTool({"render", "-", "-o", "-", "--format", c.format, "--size", "64"},
                                  SmallDrawing());
        EXPECT_EQ(r.status, 0) << c.format << ": " << r.err;
        // Only the opening bytes are compared, which is enough to tell the three formats apart.
        // The length comes from the expected text, so each case may have a head of its own length.
        EXPECT_EQ(r.out.substr(0, std::string(c.head).size()), c.head) << c.format;
    }
    // The format names the output's, whatever its extension.
    TempFolder dir;
    WriteFile(dir.File("in.scodl"), SmallDrawing());
    ASSERT_EQ(
        RunTool({"render", dir.File("in.scodl"), "-o", dir.File("out.png"), "--format", "svg"})
            .status,
        0);
    EXPECT_EQ(ReadFile(dir.File("out.png")).substr(0, 5), "<?xml");
}

// The picture of what a metafile converts to; its boxes and its failure
// are told as a conversion tells them, and no SCODL file is written.
TEST(RenderCommand, PreviewsAMetafile) {
    TempFolder dir;
    WriteFile(dir.File("triangle.mf"), kTriangleMetafile);
    WriteFile(dir.File("triangle.txt"), kTriangleMetafile);
    // The same bytes under two extensions: the input is known as a metafile by its contents, not
    // by its name.
    for (const char* name : {"triangle.mf", "triangle.txt"}) {
        // With the header's box filling the 64 pixels, a unit is 64 / 2000 = 0.032 pixel and the
        // origin lies at pixel 32. Pixel (34, 31), checked below, then spans about 62 to 94 units
        // across and 0 to 31 up, wholly inside the triangle and clear of its blurred edges.
        const ToolRun r =
            RunTool({"render", dir.File(name), "-o", dir.File("out.png"), "--size", "64"});
        EXPECT_EQ(r.status, 0) << name << ": " << r.err;
        EXPECT_EQ(r.err, "");
        // Red, below the triangle's hypotenuse.
        EXPECT_EQ(PngPixel(ReadFile(dir.File("out.png")), 34, 31), 0xFFFF0000u) << name;
    }
    const ToolRun piped = RunTool({"render", "-", "-o", "-", "--format", "png"}, kTriangleMetafile);
    EXPECT_EQ(piped.status, 0) << piped.err;
    // The list is exact, so an intermediate SCODL file left in the folder by either run would fail
    // here. The piped run adds nothing, as its picture goes to standard output.
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"out.png", "triangle.mf", "triangle.txt"}));

    WriteFile(dir.File("plain.mf"), "@m 0 0 @l 5 5 @p\n");
    ToolRun r = RunTool({"render", dir.File("plain.mf"), "-o", dir.File("plain.png")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, dir.File("plain.mf") +
                         ": not converted: no header at the start of the metafile (@TavixMF and "
                         "its bounding box)\n");
    WriteFile(dir.File("lines.mf"), kCentredBoxHeader + ManyLines(9000) + "@cl @p\n");
    r = RunTool({"render", dir.File("lines.mf"), "-o", dir.File("lines.png")});
    EXPECT_EQ(r.status, 1);
    // Two lines in this order: first the message box that the conversion raises, then the reason
    // for the failure. The 9,000 lines asked for exceed the limit of 8,100 points that the reason
    // names.
    EXPECT_EQ(Lines(r.err),
              (std::vector<std::string>{
                  dir.File("lines.mf") +
                      ": Condition #1000-SCODL-0873: Out of memory.  Please close other "
                      "applications.",
                  dir.File("lines.mf") + ": not converted: out of memory: a path beyond its "
                                         "point limit (8,100 points of lines, 8,190 of curves)"}));
    // Neither plain.png nor lines.png appears, so both failures left no picture behind; out.png is
    // still there from the runs that succeeded.
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"lines.mf", "out.png", "plain.mf",
                                                     "triangle.mf", "triangle.txt"}));
}

// Past its budget the preview is still written, and one line tells what it
// drew with less.
TEST(RenderCommand, TellsWhatTheBudgetSimplified) {
    TempFolder dir;
    WriteFile(dir.File("in.scodl"),
              FileWithRecords(RandomPolygon(3000, true) + FullFrameRectangle()));
    // The limit is given in millions: 20 here is the 20,000,000 that the JSON line reports as
    // work_limit below. The polygon of 3,000 points gives up its fill under it, while the
    // rectangle keeps its detail and goes unmentioned.
    ToolRun r = RunTool({"render", dir.File("in.scodl"), "-o", dir.File("out.png"), "--size", "256",
                         "--limit-work", "20"});
    // Simplifying is not a failure: the status stays 0 and only standard error tells of it.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "scodl: " + dir.File("in.scodl") +
                         ": simplified to stay within the preview's limits: 1 filled polygon as "
                         "its outline (--limit-work and --limit-memory raise them)\n");
    // What it wrote, what it simplified and the work it spent, for scripts.
    r = RunTool({"render", "--json", dir.File("in.scodl"), "-o", dir.File("out.png"), "--size",
                 "256", "--limit-work", "20"});
    EXPECT_EQ(r.status, 0);
    // Parsing throws on anything before or after the one object, so this also checks that standard
    // output holds nothing else.
    const nlohmann::json line = nlohmann::json::parse(r.out);
    EXPECT_EQ(line["outcome"], "drawn");
    EXPECT_EQ(line["format"], "png");
    EXPECT_EQ(line["bytes_out"], ReadFile(dir.File("out.png")).size());
    EXPECT_EQ(line["simplified"]["fills_as_outlines"], 1);
    EXPECT_EQ(line["work_limit"], 20000000);
    EXPECT_GT(line["work"].get<uint64_t>(), 0u);
    EXPECT_LE(line["work"].get<uint64_t>(), 20000000u);
    // The same file without a limit of its own fits the default one, so the note about simplifying
    // must be gone.
    r = RunTool({"render", dir.File("in.scodl"), "-o", dir.File("out.png"), "--size", "256"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

// A file that breaks off leaves the old picture as it was; --keep-partial
// draws what was read. Either way the fault is told and the status is 1.
TEST(RenderCommand, MalformedInputIsReportedAndDrawnOnlyWhenAsked) {
    TempFolder dir;
    // Only the 2 bytes of the end record are missing. The drawing's other records are whole, which
    // gives --keep-partial something to draw.
    WriteFile(dir.File("cut.scodl"), SmallDrawing().substr(0, 800));
    // Text that no render could produce stands in for the old picture, so any write to the file,
    // even an empty one, shows in the comparison below.
    WriteFile(dir.File("cut.png"), "the old picture");
    ToolRun r = RunTool({"render", dir.File("cut.scodl"), "-o", dir.File("cut.png")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, dir.File("cut.scodl") +
                         ": offset 800: missing end record (no picture written; --keep-partial "
                         "draws what was read)\n");
    EXPECT_EQ(ReadFile(dir.File("cut.png")), "the old picture");
    r = RunTool({"render", "--keep-partial", dir.File("cut.scodl"), "-o", dir.File("cut.png")});
    // The picture is written this time, yet the status is still 1, so a script cannot take a
    // partial picture for a whole one. The message drops its hint about --keep-partial, as that
    // was followed.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, dir.File("cut.scodl") + ": offset 800: missing end record\n");
    EXPECT_EQ(ReadFile(dir.File("cut.png")).substr(0, 4), "\x89PNG");
    // What is neither leaves it too.
    WriteFile(dir.File("empty.scodl"), "");
    WriteFile(dir.File("keep.png"), "kept");
    EXPECT_EQ(RunTool({"render", dir.File("empty.scodl"), "-o", dir.File("keep.png")}).status, 1);
    EXPECT_EQ(ReadFile(dir.File("keep.png")), "kept");
}

TEST(RenderCommand, BadValuesExitWithTwo) {
    TempFolder dir;
    const std::string in = dir.File("values.scodl");
    WriteFile(in, SmallDrawing());
    const std::string out = dir.File("values.png");
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Each message is a part of the expected line, mostly the option with the value it was given.
    // The cases cover values out of range or unknown, an output whose format cannot be told, paths
    // that cannot be opened, and the wrong mix of inputs, -o and -d.
    const Case cases[] = {
        {{"render", in, "-o", out, "--fit", "page"}, "--fit page"},
        {{"render", in, "-o", out, "--background", "#12"}, "--background #12"},
        {{"render", in, "-o", out, "--size", "0"}, "--size 0"},
        {{"render", in, "-o", out, "--size", "100000"}, "--size 100000"},
        {{"render", in, "-o", in + ".gif"}, "unknown format"},
        {{"render", in, "-o", out, "--format", "gif"}, "--format gif"},
        {{"render", in, "-o", "-"}, "--format png, svg or pdf"},
        {{"render", in, "-o", out, "--limit-work", "0"}, "--limit-work"},
        {{"render", in, "-o", out, "--limit-memory", "0"}, "--limit-memory"},
        {{"render", dir.File("missing.scodl"), "-o", out}, "No such file or directory"},
        {{"render", in, "-o", dir.File("no-such-dir/out.png")}, "No such file or directory"},
        {{"render", in}, "-o FILE, or a folder for the pictures with -d DIR"},
        {{"render", in, in, "-o", out}, "-o takes one input; use -d for several"},
        {{"render", in, "-o", out, "-d", dir.path()}, "-o FILE, or a folder"},
    };
    for (const Case& c : cases) {
        const ToolRun r = RunTool(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    }
    // After all the cases the folder holds the input alone: a refused call must not leave an empty
    // or half-written output, nor create the folder that was missing.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"values.scodl"});
}

} // namespace
} // namespace scodl::test

namespace scodl::test {
namespace {

// A metafile with comments before its header, as the examples begin.
const std::string kCommentedMetafile = "% A drawing.\r\n%% Its second comment line.\n{\n" +
                                       kCentredBoxHeader +
                                       "@uF 0 255 255 0 @r 0 0 100 100 0 0\n}\n";

TEST(FileKinds, ATellingLineForWhatIsNeitherAndAMetafileGivenToDump) {
    TempFolder dir;
    WriteFile(dir.File("notes.txt"), "hello");
    WriteFile(dir.File("empty"), "");
    WriteFile(dir.File("drawing.txt"), kCommentedMetafile);
    // These inputs can be read but are of the wrong kind, hence status 1 and not 2. The 104 in the
    // first message is the letter h that begins "hello"; an empty file has no first byte to name
    // and gets its own wording.
    const struct {
        std::vector<std::string> args;
        std::string input;
        int status;
        std::string line;
    } cases[] = {
        {{"render", dir.File("notes.txt"), "-o", dir.File("n.png")},
         "",
         1,
         dir.File("notes.txt") + ": neither a metafile nor a SCODL file (its first byte, 104, "
                                 "opens no record, and no header word @TavixMF begins it)"},
        {{"render", dir.File("empty"), "-o", dir.File("e.png")},
         "",
         1,
         dir.File("empty") + ": neither a metafile nor a SCODL file (it is empty)"},
        {{"dump", dir.File("drawing.txt")},
         "",
         1,
         dir.File("drawing.txt") + ": a metafile, not a SCODL file: scodl convert converts it, "
                                   "scodl render draws it"},
        {{"dump", "-"},
         kCommentedMetafile,
         1,
         "standard input: a metafile, not a SCODL file: scodl convert converts it, scodl render "
         "draws it"},
    };
    for (const auto& c : cases) {
        // The second argument is the input in every case, so it names the case in a failure.
        SCOPED_TRACE(c.args[1]);
        const ToolRun r = RunTool(c.args, c.input);
        EXPECT_EQ(r.status, c.status);
        // The whole of standard error is compared, so a second line, such as a further fault from
        // trying to read the file anyway, would fail.
        EXPECT_EQ(r.err, c.line + "\n");
    }
    // No picture is written for what is neither.
    EXPECT_NE(access(dir.File("n.png").c_str(), F_OK), 0);
}

TEST(FileKinds, AMetafileWithCommentsPreviewsFromStandardInput) {
    TempFolder dir;
    // The format comes from the output's extension although the input has no name, and the
    // comments ahead of the header do not keep the metafile from being recognised.
    const ToolRun r = RunTool({"render", "-", "-o", dir.File("x.png")}, kCommentedMetafile);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_GT(ReadFile(dir.File("x.png")).size(), 100u);
}

TEST(SeveralFiles, RenderAndDumpTakeManyAndTrees) {
    TempFolder dir;
    // The outer folder has to exist before the inner one can be made.
    mkdir(dir.File("in").c_str(), 0755);
    mkdir(dir.File("in/sub").c_str(), 0755);
    WriteFile(dir.File("in/a.scodl"), SmallDrawing());
    WriteFile(dir.File("in/sub/b.mf"), kCommentedMetafile);
    // One picture per input under -d, the folder made as needed.
    ToolRun r = RunTool({"render", dir.File("in/a.scodl"), dir.File("in/sub/b.mf"), "-d",
                         dir.File("pics/new"), "--size", "64"});
    // Inputs named one by one lose their folders: in/sub/b.mf becomes pics/new/b.png, beside
    // a.png. Neither pics nor pics/new existed before the run.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_GT(ReadFile(dir.File("pics/new/a.png")).size(), 0u);
    EXPECT_GT(ReadFile(dir.File("pics/new/b.png")).size(), 0u);
    // A tree keeps its sub-folders.
    r = RunTool({"render", "-r", dir.File("in"), "-d", dir.File("tree"), "--format", "svg"});
    // Here the path below the folder given to -r is kept, so in/sub/b.mf becomes tree/sub/b.svg.
    // The folder "in" itself is not repeated under tree.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_GT(ReadFile(dir.File("tree/sub/b.svg")).size(), 0u);
    EXPECT_GT(ReadFile(dir.File("tree/a.svg")).size(), 0u);
    // Each listing under a line that names its file.
    r = RunTool({"dump", dir.File("in/a.scodl"), dir.File("in/a.scodl")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(HasLine(r.out, "==> " + dir.File("in/a.scodl") + " <=="));
    // The first marker in the output is the one that carries the file's name. The next check, that
    // the last marker is not the first, shows that the same file given twice is listed twice under
    // two headings.
    EXPECT_EQ(r.out.find("==>"), r.out.find("==> " + dir.File("in/a.scodl")));
    EXPECT_NE(r.out.rfind("==>"), r.out.find("==>"));
    // A summary line a file.
    r = RunTool({"dump", "--summary", dir.File("in/a.scodl"), "-"}, SmallDrawing().substr(0, 800));
    // A summary describes rather than judges: the cut input on standard input is called malformed
    // in its line, but the status stays 0, where --check would give 1.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(HasLine(r.out, dir.File("in/a.scodl") +
                                   ": SCODL, 802 bytes, 6 records, 2 colours used, frame 0,0 to "
                                   "3276,3276, 1 polygon, 0 texts, 0 images, well formed"))
        << r.out;
    EXPECT_NE(r.out.find("standard input: SCODL, 800 bytes"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("malformed at offset"), std::string::npos) << r.out;
    // The same as JSON, one object a file; and the check's verdicts.
    r = RunTool({"dump", "--summary", "--json", dir.File("in/a.scodl"), "-"},
                SmallDrawing().substr(0, 800));
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 2u) << r.out;
    // Comparing whole objects ignores the order of the keys but fails on a missing, extra or
    // retyped one, so this fixes the full set that scripts may rely on. Both fault and error are
    // present as null when there is nothing to tell.
    EXPECT_EQ(
        nlohmann::json::parse(lines[0]),
        (nlohmann::json{{"file", dir.File("in/a.scodl")},
                        {"bytes", 802},
                        {"records", 6},
                        {"colours_used", 2},
                        {"frame", {{"left", 0}, {"bottom", 0}, {"right", 3276}, {"top", 3276}}},
                        {"polygons", 1},
                        {"texts", 0},
                        {"images", 0},
                        {"well_formed", true},
                        {"fault", nullptr},
                        {"error", nullptr}}));
    EXPECT_EQ(nlohmann::json::parse(lines[1])["fault"],
              (nlohmann::json{{"offset", 800}, {"reason", "missing end record"}}));
    // With --json the verdicts go to standard output, one object for each file, the sound one
    // included. A metafile is not a SCODL file with a fault at some offset, so its reason stands
    // under "error", and it still makes the status 1.
    r = RunTool({"dump", "--check", "--json", dir.File("in/a.scodl"), dir.File("in/sub/b.mf")});
    EXPECT_EQ(r.status, 1);
    lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 2u) << r.out;
    EXPECT_EQ(nlohmann::json::parse(lines[0])["well_formed"], true);
    EXPECT_EQ(nlohmann::json::parse(lines[1])["error"],
              "a metafile, not a SCODL file: scodl convert converts it, scodl render draws it");
}

} // namespace
} // namespace scodl::test
