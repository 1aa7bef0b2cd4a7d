// "scodl dump": the listing of a SCODL file, or the check of several.
#pragma once

#include <CLI/CLI.hpp>

namespace scodl::tool {

// Adds "dump"; when it runs, it stores its exit status in *exitCode.
void AddDumpCommand(CLI::App& app, int* exitCode);

} // namespace scodl::tool
