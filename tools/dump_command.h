// "scodl dump": the listing of a SCODL file, or the check of several.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>

namespace scodl::tool {

// Adds "dump"; the function it returns runs it once the command line is read.
std::function<int()> AddDumpCommand(CLI::App& app);

} // namespace scodl::tool
