// The subcommands that read SCODL files: "dump" and "render".
#pragma once

#include <CLI/CLI.hpp>

namespace scodl::tool {

// Adds "dump" and "render" to the tool; the one that runs stores its exit
// status in *exitCode.
void AddInspectCommands(CLI::App& app, int* exitCode);

} // namespace scodl::tool
