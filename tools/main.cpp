// scodl: converts host metafiles to SCODL, tells what the filter reports
// about itself, and shows what a SCODL file holds.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstring>

#include "convert.h"
#include "dump_command.h"
#include "file_io.h"
#include "info.h"
#include "render_command.h"

namespace {

using namespace scodl::tool;

// The first argument of a subcommand that starts with "-" and is none of its
// options: a file name, which has to come after "--".
const char* DashedName(CLI::App& command, int first, int argc, char** argv) {
    for (int i = first; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") return nullptr;
        if (arg.size() < 2 || arg[0] != '-') continue;
        std::string option = arg.substr(0, arg.find('='));
        if (option.size() > 2 && option[1] != '-') option = option.substr(0, 2); // -j4, -qv
        if (command.get_option_no_throw(option) == nullptr && option != "-h" && option != "--help")
            return argv[i];
    }
    return nullptr;
}

// The subcommand of that name, or null.
CLI::App* Subcommand(CLI::App& app, const char* name) {
    for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; }))
        if (sub->get_name() == name) return sub;
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    // Before anything else is opened: a closed standard descriptor would be
    // taken by the next file the tool makes.
    OpenStandardDescriptors();

    CLI::App app{"Converts host metafiles to SCODL film recorder files and shows what a SCODL "
                 "file holds."};
    app.name("scodl");
    app.set_version_flag("--version", "scodl " SCODL_VERSION " (" + FilterNameAndVersion() + ")");
    app.require_subcommand(1);
    // One line, like every other message of the tool.
    app.failure_message([](const CLI::App*, const CLI::Error& e) {
        return "scodl: " + std::string(e.what()) + " (scodl --help tells more)\n";
    });
    int exitCode = 0;
    ConvertOptions convert;
    AddConvertCommand(app, convert, &exitCode);
    AddInfoCommand(app, &exitCode);
    AddDumpCommand(app, &exitCode);
    AddRenderCommand(app, &exitCode);

    if (argc > 1 && argv[1][0] != '-' && Subcommand(app, argv[1]) == nullptr) {
        std::fprintf(stderr,
                     "scodl: unknown subcommand '%s' (convert, info, dump, render; "
                     "scodl --help tells more)\n",
                     argv[1]);
        return ExitUsage;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        CLI::App* command = argc > 1 ? Subcommand(app, argv[1]) : nullptr;
        const char* name = command != nullptr ? DashedName(*command, 2, argc, argv) : nullptr;
        if (name != nullptr && e.get_exit_code() != 0) {
            std::fprintf(stderr,
                         "scodl: '%s' is no option of %s; a file name that starts with '-' "
                         "goes after '--' (scodl %s -- %s)\n",
                         name, argv[1], argv[1], name);
            return ExitUsage;
        }
        const int shown = app.exit(e);
        // Help and version are no errors; every parse error is a usage error.
        return shown == 0 ? 0 : ExitUsage;
    }
    return exitCode;
}
