// "scodl info": what the filter reports about itself.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <string>

namespace scodl::tool {

// Adds "info"; the function it returns runs it once the command line is read.
std::function<int()> AddInfoCommand(CLI::App& app);
// "Tavix SCODL Export Filter, Version 3.00 Rev B", from the filter itself.
std::string FilterNameAndVersion();

} // namespace scodl::tool
