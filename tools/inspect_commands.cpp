/*
 * Registers "dump" and "render" with the parser and turns their arguments into calls of the
 * inspect code. Parsing fills an argument struct that the option bindings refer to and the
 * callback co-owns; the callback then runs the command and stores its status through exitCode.
 * Dump hands its options straight on, while render first has RunRenderArgs translate its words
 * into typed options. The callbacks run inside the parse itself, so exitCode must stay valid until
 * parsing ends.
 */
#include "inspect_commands.h"

#include <iostream>
#include <memory>
#include <string>

#include "inspect/dump.h"
#include "inspect/render.h"

namespace scodl::tool {

namespace {

struct DumpArgs {
    std::string file;
    inspect::DumpOptions options;
};

// The initial values are the command's defaults, and capture_default_str copies them into the help
// when the options are added.
struct RenderArgs {
    std::string file;
    std::string output;
    int size = 1024;
    std::string fit = "frame";
    std::string background = "black";
};

// Turns the words of --fit and --background into typed options before any file is touched. A bad
// word ends with status 2, and fit is checked first, so two bad words yield one message.
int RunRenderArgs(const RenderArgs& a) {
    inspect::RenderOptions options;
    options.size = a.size;
    // The match is exact, including case: "Frame" is refused.
    if (a.fit == "frame") {
        options.fit = inspect::Fit::Frame;
    } else if (a.fit == "content") {
        options.fit = inspect::Fit::Content;
    } else {
        std::cerr << "scodl: --fit " << a.fit << ": must be frame or content\n";
        return 2;
    }
    if (!inspect::ParseColour(a.background, options.background)) {
        std::cerr << "scodl: --background " << a.background
                  << ": not a colour (#rrggbb, #rgb, black, white, grey, red, green, blue, "
                     "yellow, cyan, magenta or transparent)\n";
        return 2;
    }
    return inspect::RunRender(a.file, a.output, options, std::cerr);
}

} // namespace

void AddInspectCommands(CLI::App& app, int* exitCode) {
    auto dump = std::make_shared<DumpArgs>();
    CLI::App* d = app.add_subcommand("dump", "List the records of a SCODL file");
    d->add_option("file", dump->file, "The SCODL file")->required();
    d->add_flag("-v,--verbose", dump->options.verbose, "Also list every point of each polygon");
    CLI::Option* json =
        d->add_flag("--json", dump->options.json, "One JSON object per record instead of text");
    // Excluding --json makes the parser refuse the two together, since --check lists no records to
    // format. It may still be combined with --verbose.
    d->add_flag("--check", dump->options.check,
                "List nothing; exit 1 with the first fault of a malformed file")
        ->excludes(json);
    d->callback([dump, exitCode] {
        *exitCode = inspect::RunDump(dump->file, dump->options, std::cout, std::cerr);
    });

    auto render = std::make_shared<RenderArgs>();
    CLI::App* r = app.add_subcommand("render", "Draw a SCODL file as PNG, SVG or PDF");
    r->add_option("file", render->file, "The SCODL file")->required();
    r->add_option("-o,--output", render->output,
                  "The picture to write; .png, .svg or .pdf chooses the format")
        ->required();
    r->add_option("--size", render->size,
                  "Pixels of the larger side, " + std::to_string(inspect::MinSize) + " to " +
                      std::to_string(inspect::MaxSize))
        ->capture_default_str();
    r->add_option("--fit", render->fit,
                  "frame: the whole SCODL frame; content: the drawing with a small margin")
        ->capture_default_str();
    r->add_option("--background", render->background, "#rrggbb or a colour name")
        ->capture_default_str();
    r->callback([render, exitCode] { *exitCode = RunRenderArgs(*render); });
}

} // namespace scodl::tool
