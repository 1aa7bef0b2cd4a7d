// "scodl render": the preview of a SCODL file or of a metafile's conversion.
#include "render_command.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "exit_status.h"
#include "file_io.h"
#include "inspect/file_bytes.h"
#include "inspect/render.h"
#include "interrupt.h"
#include "metafile/lexer.h"
#include "output_target.h"
#include "scodl/library.hpp"
#include "standard_output.h"

namespace scodl::tool {

namespace {

bool StopRequested() {
    return Interrupted() != 0;
}

struct RenderArgs {
    std::string file;
    std::string output;
    std::string format;
    int size = 1024;
    std::string fit = "frame";
    std::string background = "black";
    uint64_t workMillions = 0;
    uint64_t memoryMebibytes = 0;
};

// A metafile by its name, or by its first command: the header word after
// nothing but blanks and braces.
bool IsMetafile(const std::string& name, inspect::Bytes bytes) {
    if (name.size() > 3) {
        std::string ext = name.substr(name.size() - 3);
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (ext == ".mf") return true;
    }
    size_t at = 0;
    while (at < bytes.size() && (IsWhitespace(bytes[at]) || bytes[at] == '{'))
        ++at;
    const std::string word = CommandWord(CmdHeader);
    if (bytes.size() - at < word.size()) return false;
    if (std::memcmp(bytes.data() + at, word.data(), word.size()) != 0) return false;
    at += word.size();
    return at == bytes.size() || IsWhitespace(bytes[at]);
}

// The filter's message boxes as lines "INPUT: CAPTION: TEXT".
class PreviewSink final : public MessageSink {
  public:
    explicit PreviewSink(const std::string& input) : input_(input) {}
    void MessageBox(WindowHandle, const char* text, const char* caption, uint16_t) override {
        std::fprintf(stderr, "%s: %s: %s\n", input_.c_str(), caption, text);
    }

  private:
    const std::string& input_;
};

uint16_t StopOnInterrupt(void*, uint16_t request, void*) {
    return request == SCODL_REQUEST_PROGRESS && Interrupted() != 0 ? 0 : 1;
}

// Converts the metafile in `in` in a fresh load of the filter into a
// scratch file, which `scodl` then holds. Returns ExitConverted, or the exit status
// with its message shown.
int ConvertForPreview(const std::string& name, const inspect::FileBytes& in,
                      inspect::FileBytes& scodl) {
    std::string error;
    const int scratch = MakeScratchFile(error);
    if (scratch < 0) return Fail(error, ExitFailed);
    // The filter closes what it is given when it finishes, and reads from
    // the descriptor's position.
    const int input = ::fcntl(in.Descriptor(), F_DUPFD_CLOEXEC, 0);
    const int output = input < 0 ? -1 : ::fcntl(scratch, F_DUPFD_CLOEXEC, 0);
    if (output < 0 || ::lseek(input, static_cast<off_t>(in.Start()), SEEK_SET) < 0) {
        const std::string reason = std::strerror(errno);
        if (input >= 0) ::close(input);
        if (output >= 0) ::close(output);
        ::close(scratch);
        return Fail("cannot convert '" + name + "': " + reason, ExitFailed);
    }
    Library lib;
    PreviewSink sink(name);
    lib.SetMessageSink(&sink);
    lib.Initialize(&StopOnInterrupt, nullptr);
    const uint16_t result = lib.Process(input, output);
    lib.SetMessageSink(nullptr);
    if (!lib.DescriptorsClosed()) {
        ::close(input);
        ::close(output);
    }
    if (Interrupted() != 0 || result != 1) {
        ::close(scratch);
        if (Interrupted() != 0) return ExitFailed;
        std::fprintf(stderr, "%s: not converted: %s\n", name.c_str(), lib.LastReason().c_str());
        return ExitFailed;
    }
    if (!scodl.Adopt(scratch, error))
        return Fail("cannot read back the conversion of '" + name + "': " + error, ExitFailed);
    return ExitConverted;
}

struct PictureWriter {
    int fd;
    int error = 0;

    static bool Write(void* ctx, const unsigned char* data, size_t size) {
        auto* w = static_cast<PictureWriter*>(ctx);
        if (WriteAll(w->fd, reinterpret_cast<const char*>(data), size)) return true;
        w->error = errno != 0 ? errno : EIO;
        return false;
    }
};

int Interruption() {
    std::fprintf(stderr, "scodl: interrupted\n");
    return 128 + Interrupted();
}

// Checks the command line; ExitConverted with `options` and `format` set.
int RenderSettings(const RenderArgs& a, inspect::RenderOptions& options, inspect::Format& format) {
    if (!a.format.empty()) {
        if (!inspect::FormatFromName(a.format, format))
            return Fail("--format " + a.format + ": must be png, svg or pdf", ExitUsage);
    } else if (a.output == "-") {
        return Fail("-o - writes standard output: --format png, svg or pdf says in which format",
                    ExitUsage);
    } else if (!inspect::FormatFromPath(a.output, format)) {
        return Fail("cannot write '" + a.output +
                        "': unknown format; the name must end in .png, .svg or .pdf, or "
                        "--format must say",
                    ExitUsage);
    }
    if (int error = 0; a.output == "-" && !StandardOutputOpen(error))
        return Fail("standard output is closed; name the output with -o FILE", ExitUsage);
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
    options.workLimit = a.workMillions * 1000000;
    options.memoryLimit = a.memoryMebibytes << 20;
    options.stopped = &StopRequested;
    return ExitConverted;
}

// Last to go: the font caches, once every picture is gone.
struct FontCaches {
    ~FontCaches() { inspect::ReleaseFontCaches(); }
};

int RunRender(const RenderArgs& a) {
    const FontCaches caches;
    inspect::RenderOptions options;
    inspect::Format format = inspect::Format::Png;
    if (const int status = RenderSettings(a, options, format); status != ExitConverted)
        return status;
    InstallInterruptHandlers();

    inspect::OpenOptions open;
    open.makeScratch = &MakeScratchFile;
    open.writeAll = &WriteAll;
    open.stopped = &StopRequested;
    inspect::FileBytes input;
    std::string error;
    if (!input.Open(a.file, open, error)) {
        if (Interrupted() != 0) return Interruption();
        return Fail(CannotOpen(a.file, error), ExitUsage);
    }
    OutputTarget target;
    if (!target.Open(a.output, input.Identity(), NewFileMode(), error)) {
        if (Interrupted() != 0) return Interruption();
        return Fail(error, ExitUsage);
    }
    inspect::FileBytes converted;
    const bool metafile = IsMetafile(a.file, input.bytes());
    if (metafile) {
        const int status = ConvertForPreview(a.file, input, converted);
        if (Interrupted() != 0) return Interruption();
        if (status != ExitConverted) return status;
    }
    const inspect::FileBytes& scodl = metafile ? converted : input;

    PictureWriter writer{target.Descriptor()};
    inspect::RenderResult result;
    const bool drawn = inspect::RenderToStream(
        scodl.bytes(), options, format, &PictureWriter::Write, &writer, result, error, &scodl);
    if (Interrupted() != 0) return Interruption();
    const std::string output = a.output == "-" ? "standard output" : a.output;
    if (!drawn) {
        if (!error.empty())
            return Fail("cannot draw '" + Shown(a.file) + "': " + error, ExitFailed);
        return Fail("cannot write '" + output + "': " + std::strerror(writer.error), ExitFailed);
    }
    if (!target.Commit(error)) {
        if (Interrupted() != 0) return Interruption();
        return Fail(error, ExitFailed);
    }
    if (result.simplified.Any())
        std::fprintf(stderr,
                     "scodl: %s: simplified to stay within the preview's limits: %s "
                     "(--limit-work and --limit-memory raise them)\n",
                     Shown(a.file).c_str(), inspect::Describe(result.simplified).c_str());
    if (result.problem.fault == inspect::Fault::None) return ExitConverted;
    std::fprintf(stderr, "%s\n", inspect::FaultLine(Shown(a.file), result.problem).c_str());
    return ExitFailed;
}

} // namespace

void AddRenderCommand(CLI::App& app, int* exitCode) {
    auto render = std::make_shared<RenderArgs>();
    CLI::App* r = app.add_subcommand(
        "render", "Draw a SCODL file, or what a metafile converts to, as PNG, SVG or PDF");
    r->add_option("file", render->file,
                  "The SCODL file, or a metafile (.mf, or one that begins with its header); "
                  "'-' reads standard input")
        ->required();
    r->add_option("-o,--output", render->output,
                  "The picture to write ('-': standard output); .png, .svg or .pdf chooses the "
                  "format")
        ->required();
    r->add_option("--format", render->format, "png, svg or pdf, whatever the output's name");
    r->add_option("--size", render->size,
                  "Pixels of the larger side, " + std::to_string(inspect::MinSize) + " to " +
                      std::to_string(inspect::MaxSize))
        ->capture_default_str();
    r->add_option("--fit", render->fit,
                  "frame: the whole SCODL frame; content: the drawing with a small margin")
        ->capture_default_str();
    r->add_option("--background", render->background, "#rrggbb or a colour name")
        ->capture_default_str();
    r->add_option("--limit-work", render->workMillions,
                  "The drawing work allowed, in millions of units of about a nanosecond "
                  "(default " +
                      std::to_string(inspect::DefaultWorkLimit(1024) / 1000000) +
                      " at --size 1024, more for larger sizes)")
        ->check(CLI::Range(uint64_t{1}, uint64_t{1} << 40));
    r->add_option("--limit-memory", render->memoryMebibytes,
                  "The memory allowed, in MiB (default " +
                      std::to_string(inspect::DefaultMemoryLimit(1024) >> 20) +
                      " at --size 1024, more for larger sizes)")
        ->check(CLI::Range(uint64_t{1}, uint64_t{1} << 30));
    r->footer("Past its limits the preview draws less detail and says so on one line: filled "
              "polygons as outlines, wide lines as hairlines, then boxes; texts as boxes; "
              "images as rectangles.\n"
              "Exit status: 0 drawn, 1 a malformed file (drawn up to its fault), a metafile "
              "that does not convert, or a picture that cannot be written; 2 usage error or a "
              "file that cannot be opened; 130/143 interrupted.");
    r->callback([render, exitCode] { *exitCode = RunRender(*render); });
}

} // namespace scodl::tool
