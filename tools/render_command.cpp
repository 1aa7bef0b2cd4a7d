// "scodl render": the preview of a SCODL file or of a metafile's conversion.
#include "render_command.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "console.h"
#include "exit_status.h"
#include "file_io.h"
#include "file_kind.h"
#include "folders.h"
#include "inspect/file_bytes.h"
#include "inspect/render.h"
#include "interrupt.h"
#include "json_lines.h"
#include "metafile/lexer.h"
#include "output_target.h"
#include "scodl/library.hpp"
#include "standard_output.h"

namespace scodl::tool {

namespace {

// Turns the recorded signal number into a yes or no, in the form that both the opening of an input
// and the drawing take as their stop callback. RenderOne and RenderSettings hand it over by
// address.
bool StopRequested() {
    return Interrupted() != 0;
}

struct RenderArgs {
    std::vector<std::string> files;
    std::string output;
    std::string folder;
    bool recursive = false;
    bool keepPartial = false;
    bool verbose = false; // a metafile's losses one a line
    bool json = false;    // one JSON line per input on standard output
    // Empty means not given: RenderSettings then goes by the output's extension, or takes PNG
    // under -d.
    std::string format;
    // Any integer can be parsed into this; RenderSettings holds it to MinSize and MaxSize before
    // the drawing sees it.
    int size = 1024;
    std::string fit = "frame";
    std::string background = "black";
    // Zero means the option was not given, which the option's own range (from 1) keeps apart from
    // a typed value. The same holds for memoryMebibytes.
    uint64_t workMillions = 0;
    uint64_t memoryMebibytes = 0;
};

// The filter's message boxes as lines "INPUT: CAPTION: TEXT".
class PreviewSink final : public MessageSink {
  public:
    explicit PreviewSink(const std::string& input) : input_(input) {}
    void MessageBox(WindowHandle, const char* text, const char* caption, uint16_t) override {
        std::fprintf(stderr, "%s: %s: %s\n", input_.c_str(), caption, text);
    }

  private:
    // A reference, not a copy: the string given to the constructor must outlive the sink.
    // ConvertForPreview keeps it in a local declared before the sink.
    const std::string& input_;
};

// Answers 0 to a progress request once a signal has been recorded, and 1 to every other call.
// ConvertForPreview tests Interrupted() itself after Process, so an interrupted conversion is not
// told as a damaged metafile.
uint16_t StopOnInterrupt(void*, uint16_t request, void*) {
    return request == SCODL_REQUEST_PROGRESS && Interrupted() != 0 ? 0 : 1;
}

// What the JSON line of one input tells.
struct Report {
    // Points at a string literal, so nothing owns or frees it. The default stands for each return
    // of RenderOne that sets nothing else; ReportJson compares the text to decide whether there is
    // a picture to measure.
    const char* outcome = "not drawn"; // "drawn", "not opened"
    std::string reason;
    bool metafile = false;
    Losses losses;        // of a metafile's conversion
    bool partial = false; // the conversion failed: the losses of the part read
    inspect::RenderResult result;
    // Set once RenderToStream has returned without an interrupt, even if the drawing failed. Until
    // then ReportJson gives the work as 0.
    bool rendered = false; // result holds a render's figures
};

// Converts the metafile in `in` in a fresh load of the filter into a
// scratch file, which `scodl` then holds, and tells its losses as convert
// does. Returns ExitConverted, or the exit status with its message shown.
int ConvertForPreview(const std::string& name, const inspect::FileBytes& in,
                      inspect::FileBytes& scodl, bool verbose, Report& report) {
    std::string error;
    // The conversion goes to a scratch file because the drawing needs its bytes back. The filter
    // gets only a duplicate of this descriptor, so this one is still open for Adopt after the
    // filter has closed its own.
    const int scratch = MakeScratchFile(error);
    if (scratch < 0) {
        report.reason = error;
        return Fail(error, ExitFailed);
    }
    // The filter closes what it is given when it finishes, and reads from
    // the descriptor's position.
    const int input = ::fcntl(in.Descriptor(), F_DUPFD_CLOEXEC, 0);
    // Skipped when the first duplicate failed, so errno still tells of that failure below.
    const int output = input < 0 ? -1 : ::fcntl(scratch, F_DUPFD_CLOEXEC, 0);
    // A duplicate shares its file position with the original, so the position is wherever earlier
    // reads left it and must be set to the input's start. The test stops at a failed duplicate,
    // and then lseek is not tried.
    if (output < 0 || ::lseek(input, static_cast<off_t>(in.Start()), SEEK_SET) < 0) {
        // The reason is put together before the closes below, since a close may change errno.
        report.reason = "cannot convert " + Quoted(name) + ": " + std::strerror(errno);
        if (input >= 0) ::close(input);
        if (output >= 0) ::close(output);
        ::close(scratch);
        return Fail(report.reason, ExitFailed);
    }
    // A library object for this one conversion: the losses and the reason read from it further
    // down belong to this input and not to an earlier one.
    Library lib;
    const std::string shown = Shown(name);
    PreviewSink sink(shown);
    lib.SetMessageSink(&sink);
    (void)lib.Initialize(&StopOnInterrupt, nullptr); // always 1
    const uint16_t result = lib.Process(input, output);
    // The sink is declared after the library and so is destroyed first; detaching it leaves the
    // library no pointer to a dead object.
    lib.SetMessageSink(nullptr);
    // Closes the duplicates only if the filter has not. Closing a number twice could hit a
    // descriptor that has since been opened for something else.
    if (!lib.DescriptorsClosed()) {
        ::close(input);
        ::close(output);
    }
    // Comes before the result is looked at: a conversion stopped by a signal is neither a success
    // nor a fault of the metafile. No message is shown here, as RenderOne makes the same test and
    // returns Interruption().
    if (Interrupted() != 0) {
        ::close(scratch);
        return ExitFailed;
    }
    // Taken before the result is judged, so that a failed conversion also reports the losses of
    // the part it read.
    report.losses = lib.LastLosses();
    // The filter's success value is 1; anything else counts as a failure here.
    report.partial = result != 1;
    if (result != 1) {
        ::close(scratch);
        report.reason = lib.LastReason();
        std::fprintf(stderr, "%s: not converted: %s\n", shown.c_str(), report.reason.c_str());
        for (const std::string& line : LossLines(shown, report.losses, verbose, true))
            std::fprintf(stderr, "%s\n", line.c_str());
        return ExitFailed;
    }
    for (const std::string& line : LossLines(shown, report.losses, verbose))
        std::fprintf(stderr, "%s\n", line.c_str());
    // The paths above that give up close the scratch descriptor themselves; from here on it is
    // handed over, so no close follows.
    if (!scodl.Adopt(scratch, error)) {
        report.reason = "cannot read back the conversion of " + Quoted(name) + ": " + error;
        return Fail(report.reason, ExitFailed);
    }
    return ExitConverted;
}

struct PictureWriter {
    int fd;
    int error = 0;

    // A static function with a context pointer, the form RenderToStream calls. It keeps the cause
    // of a failed write in the writer, because errno may have changed by the time RenderOne words
    // the message.
    static bool Write(void* ctx, const unsigned char* data, size_t size) {
        auto* w = static_cast<PictureWriter*>(ctx);
        if (WriteAll(w->fd, reinterpret_cast<const char*>(data), size)) return true;
        // A failure that left errno at 0 is recorded as EIO, so that the message never gives "no
        // error" as its reason.
        w->error = errno != 0 ? errno : EIO;
        return false;
    }
};

// Checks the command line; ExitConverted with `options` and `format` set.
int RenderSettings(const RenderArgs& a, inspect::RenderOptions& options, inspect::Format& format) {
    // The lines and a picture on the same stream would run into each other.
    if (a.json && a.output == "-")
        return Fail("--json writes its lines to standard output; name the output with -o FILE "
                    "or -d DIR",
                    ExitUsage);
    // The error number is only there to satisfy the call; the message does without it.
    if (int error = 0; a.json && !StandardOutputOpen(error))
        return Fail("standard output is closed; --json writes its lines there", ExitUsage);
    // The order decides who chooses the format: --format wins over the output's extension, so -o
    // drawing.png --format svg writes SVG. Standard output has no extension to go by and must be
    // given --format.
    if (!a.format.empty()) {
        if (!inspect::FormatFromName(a.format, format))
            return Fail("--format " + a.format + ": must be png, svg or pdf", ExitUsage);
    } else if (a.output == "-") {
        return Fail("-o - writes standard output: --format png, svg or pdf says in which format",
                    ExitUsage);
    } else if (a.output.empty()) {
        // An empty output means -d was given, since RunRender has refused the case where both are
        // empty before it calls this.
        format = inspect::Format::Png; // -d: one PNG a file
    } else if (!inspect::FormatFromPath(a.output, format)) {
        return Fail("cannot write '" + a.output +
                        "': unknown format; the name must end in .png, .svg or .pdf, or "
                        "--format must say",
                    ExitUsage);
    }
    if (int error = 0; a.output == "-" && !StandardOutputOpen(error))
        return Fail("standard output is closed; name the output with -o FILE", ExitUsage);
    // SVG is let through to a terminal because it is text; PNG and PDF are not.
    if (a.output == "-" && format != inspect::Format::Svg && ::isatty(STDOUT_FILENO))
        return Fail("standard output is a terminal, which takes no binary picture; use -o FILE "
                    "or a pipe",
                    ExitUsage);
    if (a.size < inspect::MinSize || a.size > inspect::MaxSize)
        return Fail("--size " + std::to_string(a.size) + ": must be from " +
                        std::to_string(inspect::MinSize) + " to " +
                        std::to_string(inspect::MaxSize),
                    ExitUsage);
    options.size = a.size;
    if (a.fit == "frame") {
        options.fit = inspect::Fit::Frame;
    } else if (a.fit == "content") {
        options.fit = inspect::Fit::Content;
    } else {
        return Fail("--fit " + a.fit + ": must be frame or content", ExitUsage);
    }
    if (!inspect::ParseColour(a.background, options.background))
        return Fail("--background " + a.background +
                        ": not a colour (#rrggbb, #rgb, black, white, grey, red, green, blue, "
                        "yellow, cyan, magenta or transparent)",
                    ExitUsage);
    // A zero stays zero and stands for the default limit. The product can't overflow: the option
    // allows at most 2^40 millions, about 1.1 x 10^18 units, and 64 bits hold over 1.8 x 10^19.
    options.workLimit = a.workMillions * 1000000;
    // Mebibytes to bytes: 512 becomes 536870912. The option's upper bound of 2^30 gives 2^50, well
    // inside 64 bits.
    options.memoryLimit = a.memoryMebibytes << 20;
    options.stopped = &StopRequested;
    return ExitConverted;
}

// Last to go: the font caches, once every picture is gone.
struct FontCaches {
    ~FontCaches() { inspect::ReleaseFontCaches(); }
};

// The picture of one input at `output`; what happened in `report`.
int RenderOne(const std::string& file, const std::string& output,
              const inspect::RenderOptions& options, inspect::Format format, const RenderArgs& a,
              Report& report) {
    // The input code gets its scratch files, writing and stop test through these pointers, all set
    // before Open is called.
    inspect::OpenOptions open;
    open.makeScratch = &MakeScratchFile;
    open.writeAll = &WriteAll;
    open.stopped = &StopRequested;
    if (file == "-" && ::isatty(STDIN_FILENO))
        std::fprintf(stderr, "scodl: waiting for a file on standard input (Ctrl-D ends it)\n");
    // Keeps the reason for the JSON line and shows the same text on standard error, so the two
    // can't differ.
    const auto fail = [&](const std::string& reason, int status) {
        report.reason = reason;
        return Fail(reason, status);
    };
    inspect::FileBytes input;
    std::string error;
    if (!input.Open(file, open, error)) {
        // Tested before the error is used: an opening cut short by a signal also fails, and must
        // not be told as a file that can't be opened.
        if (Interrupted() != 0) return Interruption();
        report.outcome = "not opened";
        return fail(CannotOpen(file, error), ExitUsage);
    }
    // Both the name and the content go into the choice, so standard input and files with other
    // extensions can be told apart too.
    const FileKind kind = KindOf(file, input.bytes());
    if (kind == FileKind::Neither) {
        const std::string line = NeitherLine(Shown(file), input.bytes());
        // Cuts off the name and the two characters ": " after it. For "a.mf: REASON" the name has
        // 4 characters and the reason starts at 6.
        report.reason = line.substr(Shown(file).size() + 2); // the line is "NAME: REASON"
        std::fprintf(stderr, "%s\n", line.c_str());
        return ExitFailed;
    }
    OutputTarget target;
    // Opened before any conversion or drawing, so an output that can't be written is refused
    // before the work is spent. The input's identity goes along so that an output which is the
    // input is refused too.
    if (!target.Open(output, input.Identity(), NewFileMode(), error)) {
        if (Interrupted() != 0) return Interruption();
        report.outcome = "not opened";
        return fail(error, ExitUsage);
    }
    inspect::FileBytes converted;
    const bool metafile = kind == FileKind::Metafile;
    report.metafile = metafile;
    if (metafile) {
        const int status = ConvertForPreview(file, input, converted, a.verbose, report);
        // Must come before the status test: an interrupted conversion returns ExitFailed like a
        // damaged one.
        if (Interrupted() != 0) return Interruption();
        // ConvertForPreview has already shown its message and filled in the report, so nothing is
        // added here.
        if (status != ExitConverted) return status;
    }
    // From here on both kinds of input take the same path. The reference points at one of two
    // locals, and both outlive the drawing.
    const inspect::FileBytes& scodl = metafile ? converted : input;

    PictureWriter writer{target.Descriptor()};
    inspect::RenderResult& result = report.result;
    const bool drawn = inspect::RenderToStream(
        scodl.bytes(), options, format, &PictureWriter::Write, &writer, result, error, &scodl);
    if (Interrupted() != 0) return Interruption();
    report.rendered = true;
    const std::string shownOutput = output == "-" ? "standard output" : output;
    if (!drawn) {
        // A false return has two causes. A text in error means the drawing failed; an empty one
        // means the write callback did, and then the writer holds the error number.
        if (!error.empty())
            return fail("cannot draw " +
                            (file == "-" ? std::string("standard input") : Quoted(file)) + ": " +
                            error,
                        ExitFailed);
        return fail("cannot write " + Quoted(shownOutput) + ": " + std::strerror(writer.error),
                    ExitFailed);
    }
    // A file that breaks off gives no picture, and an existing one stays,
    // unless --keep-partial asks for what was read.
    const bool broken = result.problem.fault != inspect::Fault::None;
    // The drawing itself succeeded here, up to the fault; only the target is thrown away. With
    // keepPartial the code goes on to Commit and still ends in ExitFailed below.
    if (broken && !a.keepPartial) {
        target.Discard(false);
        report.reason = inspect::Describe(result.problem) + " (no picture written)";
        std::fprintf(stderr, "%s (no picture written; --keep-partial draws what was read)\n",
                     inspect::FaultLine(Shown(file), result.problem).c_str());
        return ExitFailed;
    }
    if (!target.Commit(error)) {
        // A signal during the commit ends the run as an interrupt, not as a picture that couldn't
        // be written.
        if (Interrupted() != 0) return Interruption();
        return fail(error, ExitFailed);
    }
    // Set only once the file is in place, because ReportJson takes this word as leave to measure
    // the output by its path.
    report.outcome = "drawn";
    if (result.simplified.Any())
        std::fprintf(stderr,
                     "scodl: %s: simplified to stay within the preview's limits: %s "
                     "(--limit-work and --limit-memory raise them)\n",
                     Shown(file).c_str(), inspect::Describe(result.simplified).c_str());
    // A partial picture ends with outcome "drawn", a reason and ExitFailed together, so a script
    // must look at more than the outcome.
    if (result.problem.fault == inspect::Fault::None) return ExitConverted;
    report.reason = inspect::Describe(result.problem) + " (drawn up to it)";
    std::fprintf(stderr, "%s\n", inspect::FaultLine(Shown(file), result.problem).c_str());
    return ExitFailed;
}

// The JSON line of one input, for scripts: what it wrote, what it
// simplified, the work spent.
std::string ReportJson(const std::string& input, const std::string& output, inspect::Format format,
                       const inspect::RenderOptions& options, const Report& r) {
    nlohmann::json line;
    PutName(line, "input", input);
    PutName(line, "output", output);
    line["outcome"] = r.outcome;
    line["reason"] = r.reason;
    line["format"] = format == inspect::Format::Svg   ? "svg"
                     : format == inspect::Format::Pdf ? "pdf"
                                                      : "png";
    struct stat st;
    // The size is read from the finished file, and only if this run drew it: an older picture left
    // in place counts as 0, and so does an output that is no regular file, such as a device.
    line["bytes_out"] = std::strcmp(r.outcome, "drawn") == 0 && ::stat(output.c_str(), &st) == 0 &&
                                S_ISREG(st.st_mode)
                            ? static_cast<uint64_t>(st.st_size)
                            : 0;
    const inspect::Simplified& s = r.result.simplified;
    line["simplified"] = {{"fills_as_outlines", s.fillsAsOutlines},
                          {"outlines_as_hairlines", s.outlinesAsHairlines},
                          {"polygons_as_boxes", s.polygonsAsBoxes},
                          {"texts_as_boxes", s.textsAsBoxes},
                          {"images_as_rectangles", s.imagesAsRectangles},
                          {"not_drawn", s.notDrawn}};
    line["work"] = r.rendered ? r.result.work : 0;
    // Shows the limit in force, not the option: a zero is replaced by the default for the chosen
    // size.
    line["work_limit"] =
        options.workLimit != 0 ? options.workLimit : inspect::DefaultWorkLimit(options.size);
    const inspect::Problem& p = r.result.problem;
    // Null when the file has no fault, so the key is there in either case. The losses likewise
    // become an empty object for an input that is no metafile.
    line["fault"] = p.fault == inspect::Fault::None
                        ? nlohmann::json(nullptr)
                        : nlohmann::json{{"offset", p.offset}, {"reason", inspect::Describe(p)}};
    line["losses"] = r.metafile ? LossesJson(r.losses) : nlohmann::json::object();
    line["losses_partial"] = r.partial;
    return JsonText(line);
}

// The picture of an input under -d: its name with the format's extension,
// in the folder, where a tree keeps its sub-folders.
std::string PictureName(const std::string& relative, const std::string& folder,
                        inspect::Format format) {
    std::string name = relative == "-" ? "stdin" : relative;
    const size_t slash = name.rfind('/');
    const size_t base = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = name.rfind('.');
    // Only a dot after the first character of the base name starts an extension. "a/b.c.mf"
    // becomes "a/b.c", ".scodl" keeps its whole name, and the dot in "sub.d/file" is left alone
    // because it lies before the base.
    if (dot != std::string::npos && dot > base) name.erase(dot);
    const char* ext = format == inspect::Format::Svg   ? ".svg"
                      : format == inspect::Format::Pdf ? ".pdf"
                                                       : ".png";
    return Joined(folder, name + ext);
}

// Works in three stages: checks the command line, lists every input with its picture, then draws
// the list in order. Usage errors return before anything is drawn; a failed input only raises the
// final exit status.
int RunRender(const RenderArgs& a) {
    // Must stay the first local: locals are destroyed in reverse order, so this one goes last on
    // every return.
    const FontCaches caches;
    inspect::RenderOptions options;
    inspect::Format format = inspect::Format::Png;
    // True when both are empty or both are given, so exactly one of -o and -d gets past.
    if (a.output.empty() == a.folder.empty())
        return Fail("name the picture with -o FILE, or a folder for the pictures with -d DIR",
                    ExitUsage);
    if (!a.output.empty() && (a.files.size() > 1 || a.recursive))
        return Fail("-o takes one input; use -d for several", ExitUsage);
    if (std::count(a.files.begin(), a.files.end(), "-") > 1)
        return Fail("standard input can be read only once", ExitUsage);
    if (const int status = RenderSettings(a, options, format); status != ExitConverted)
        return status;
    // Every input with its picture: a folder's tree under -r. A folder
    // that cannot be read is a failure; the rest is drawn all the same.
    std::vector<std::pair<std::string, std::string>> jobs;
    size_t unread = 0;
    for (const std::string& input : a.files) {
        Tree tree;
        std::string error;
        if (!FilesIn(input, a.recursive, {".scodl", ".mf"}, tree, error))
            return Fail(error, ExitUsage);
        // Fail is called for its message alone. Skipped entries leave the exit status as it is;
        // unread folders are counted, and the count makes it ExitFailed later.
        for (const std::string& line : tree.skipped)
            (void)Fail(line, ExitConverted);
        for (const std::string& line : tree.unread)
            (void)Fail(line, ExitFailed);
        unread += tree.unread.size();
        if (!tree.folder) {
            // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is
            // kept: "in/a.mf" gives "a.mf" and "-" stays "-", which PictureName turns into
            // "stdin".
            jobs.emplace_back(
                input, a.output.empty()
                           ? PictureName(input.substr(input.rfind('/') + 1), a.folder, format)
                           : a.output);
            continue;
        }
        // The relative path is used for both names, so sub/a.mf keeps its sub-folder under the
        // picture folder as sub/a.png.
        for (const std::string& relative : tree.files)
            jobs.emplace_back(Joined(input, relative), PictureName(relative, a.folder, format));
    }
    Console console(ProgressStyle::None); // the JSON lines, told once when they fail
    // Gives each job from index `from` on a JSON line with one shared outcome, so that a run that
    // stops early still accounts for the inputs it never reached. Does nothing without --json.
    const auto unrendered = [&](size_t from, const char* outcome, const std::string& reason) {
        for (size_t i = from; a.json && i < jobs.size(); ++i) {
            Report report;
            report.outcome = outcome;
            report.reason = reason;
            console.Out(ReportJson(jobs[i].first, jobs[i].second, format, options, report));
        }
    };
    // The folder of the pictures, checked once for the whole run.
    if (std::string refused;
        !a.folder.empty() && (!MakeFolders(a.folder, refused) || !CanCreateIn(a.folder, refused))) {
        unrendered(0, "not drawn", refused);
        return Fail(refused, ExitUsage);
    }
    // Has to come before the loop: the stop tests in opening, converting and drawing all go by the
    // signal recorded.
    InstallInterruptHandlers();
    // Starts at failure when a folder couldn't be read, even if every picture that follows
    // succeeds.
    int worst = unread > 0 ? ExitFailed : ExitConverted;
    for (size_t i = 0; i < jobs.size(); ++i) {
        const auto& [input, picture] = jobs[i];
        if (!a.folder.empty()) {
            std::string error;
            // The picture's sub-folder may not exist yet when a tree is drawn, so it is made just
            // before its picture.
            const size_t slash = picture.rfind('/');
            if (slash != std::string::npos && !MakeFolders(picture.substr(0, slash), error)) {
                // Starts at i because the earlier jobs already have their lines.
                unrendered(i, "not drawn", error);
                return Fail(error, ExitUsage);
            }
        }
        Report report;
        const int status = RenderOne(input, picture, options, format, a, report);
        if (Interrupted() != 0) {
            // The interrupted input itself is included, since its line hasn't been written. After
            // SIGPIPE nobody reads standard output, so no lines are tried.
            if (Interrupted() != SIGPIPE) unrendered(i, "interrupted", "interrupted");
            // The shell's way of telling a signal: SIGINT (2) gives 130 and SIGTERM (15) gives
            // 143.
            return 128 + Interrupted();
        }
        // Relies on the exit statuses growing with severity: 0 drawn, 1 failed, 2 usage or not
        // opened. One bad input doesn't stop the rest.
        worst = std::max(worst, status);
        if (a.json) console.Out(ReportJson(input, picture, format, options, report));
        if (Interrupted() != 0) return 128 + Interrupted();
    }
    // JSON lines that couldn't be written make the run a failure even if every picture was drawn,
    // without lowering a worse status.
    return console.OutFailed() ? std::max(worst, ExitFailed) : worst;
}

} // namespace

std::function<int()> AddRenderCommand(CLI::App& app) {
    // The options below are bound to the fields of this object by reference, so it must live until
    // parsing is over. The returned function shares its ownership; the caller has to keep that
    // function until it has parsed the command line and run it.
    auto render = std::make_shared<RenderArgs>();
    CLI::App* r = app.add_subcommand(
        "render", "Draw a SCODL file, or what a metafile converts to, as PNG, SVG or PDF");
    r->add_option("FILE", render->files,
                  "SCODL files, or metafiles (.mf, or files that begin with the header); '-' "
                  "reads standard input; with -r, folders of them")
        ->required();
    r->add_option("-o,--output", render->output,
                  "The picture of a single input ('-': standard output); .png, .svg or .pdf "
                  "chooses the format")
        ->type_name("FILE");
    r->add_option("-d,--directory", render->folder,
                  "Put one picture per input in this folder (made when missing), named after "
                  "the input, in --format (default png)")
        ->type_name("DIR");
    r->add_flag("--keep-partial", render->keepPartial,
                "Write the picture of a damaged SCODL file, drawn up to its fault (exit status 1 "
                "all the same); without it no picture is written and an existing one stays");
    r->add_flag("-v,--verbose", render->verbose,
                "List each loss of a metafile's conversion where it was met (the first " +
                    std::to_string(kLossesListed) + ", and a count of the rest)");
    r->add_flag("--json", render->json,
                "One JSON line per input on standard output: input, output, outcome, reason, "
                "format, bytes out, what was simplified, the work spent and allowed, the fault, "
                "a metafile's losses (so the picture goes to -o FILE or -d DIR)");
    r->add_flag("-r,--recursive", render->recursive,
                "Draw every SCODL file and metafile in the folders named, keeping their "
                "sub-folders under -d; a folder that cannot be read is a failure");
    r->add_option("--format", render->format, "png, svg or pdf, whatever the output's name")
        ->type_name("FORMAT");
    r->add_option("--size", render->size,
                  "Pixels of the larger side, " + std::to_string(inspect::MinSize) + " to " +
                      std::to_string(inspect::MaxSize) + " (default 1024)")
        ->type_name("PX");
    r->add_option("--fit", render->fit,
                  "frame: the whole SCODL frame (the default); content: the drawing with a small "
                  "margin")
        ->type_name("WHAT");
    r->add_option("--background", render->background, "#rrggbb or a colour name (default black)")
        ->type_name("COLOUR");
    // The default shown is divided by a million to match the unit of the option, the reverse of
    // what RenderSettings does with the value. Starting the range at 1 leaves 0 free to mean not
    // given.
    r->add_option("--limit-work", render->workMillions,
                  "The drawing work allowed, in millions of units of about a nanosecond "
                  "(default " +
                      std::to_string(inspect::DefaultWorkLimit(1024) / 1000000) +
                      " at --size 1024, more for larger sizes)")
        ->check(CLI::Range(uint64_t{1}, uint64_t{1} << 40).description(""))
        ->type_name("N");
    // The shift by 20 turns the default from bytes into MiB, the reverse of the one in
    // RenderSettings.
    r->add_option("--limit-memory", render->memoryMebibytes,
                  "The memory allowed, in MiB (default " +
                      std::to_string(inspect::DefaultMemoryLimit(1024) >> 20) +
                      " at --size 1024, more for larger sizes)")
        ->check(CLI::Range(uint64_t{1}, uint64_t{1} << 30).description(""))
        ->type_name("MIB");
    r->footer("Past its limits the preview draws less detail and says so on one line: filled "
              "polygons as outlines, wide lines as hairlines, then boxes; texts as boxes; "
              "images as rectangles. A metafile's losses are told as scodl convert tells "
              "them. A damaged SCODL file gets its fault told and no picture, and an existing "
              "one stays, unless --keep-partial writes what was drawn up to the fault.\n"
              "Examples:\n"
              "  scodl render drawing.mf -o drawing.png\n"
              "  scodl render --size 4096 --fit content drawing.scodl -o big.png\n"
              "  scodl render -r out/ -d previews/\n"
              "Exit status: 0 drawn, 1 a damaged file (no picture written without "
              "--keep-partial), a metafile that does not convert, a folder that cannot be read "
              "or a picture that cannot be written; 2 usage error or a file that cannot be "
              "opened; 130/143 interrupted.");
    // Nothing is drawn here: the fields are read when the function is called, after parsing has
    // filled them.
    return [render] { return RunRender(*render); };
}

} // namespace scodl::tool
