// "scodl render": the preview of a SCODL file, or of what a metafile
// converts to, as PNG, SVG or PDF.
#pragma once

#include <CLI/CLI.hpp>

namespace scodl::tool {

// Adds "render"; when it runs, it stores its exit status in *exitCode.
void AddRenderCommand(CLI::App& app, int* exitCode);

} // namespace scodl::tool
