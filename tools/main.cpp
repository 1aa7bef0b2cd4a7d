// scodl: converts host metafiles to SCODL, tells what the filter reports
// about itself, and shows what a SCODL file holds.
#include <CLI/CLI.hpp>

#include "convert.h"
#include "info.h"
#include "inspect_commands.h"

int main(int argc, char** argv) {
    using namespace scodl::tool;
    CLI::App app{"Converts host metafiles to SCODL film recorder files and shows what a SCODL "
                 "file holds."};
    app.name("scodl");
    app.set_version_flag("--version", "scodl 3.0.0 (" + FilterNameAndVersion() + ")");
    app.require_subcommand(1);
    // One line, like every other message of the tool.
    app.failure_message([](const CLI::App*, const CLI::Error& e) {
        return "scodl: " + std::string(e.what()) + " (scodl --help tells more)\n";
    });
    int exitCode = 0;
    ConvertOptions convert;
    AddConvertCommand(app, convert, &exitCode);
    AddInfoCommand(app, &exitCode);
    AddInspectCommands(app, &exitCode);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int shown = app.exit(e);
        // Help and version are no errors; every parse error is a usage error.
        return shown == 0 ? 0 : ExitUsage;
    }
    return exitCode;
}
