// "scodl render": the preview of a SCODL file, or of what a metafile
// converts to, as PNG, SVG or PDF.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>

namespace scodl::tool {

// Adds "render"; the function it returns runs it once the command line is read.
std::function<int()> AddRenderCommand(CLI::App& app);

} // namespace scodl::tool
