// "scodl info": what the filter reports about itself.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace scodl::tool {

void AddInfoCommand(CLI::App& app, int* exitCode);
// "Tavix SCODL Export Filter, Version 3.00 Rev B", from the filter itself.
std::string FilterNameAndVersion();

} // namespace scodl::tool
