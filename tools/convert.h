// "scodl convert": each metafile to its SCODL file.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "exit_status.h"

namespace scodl::tool {

struct ConvertOptions {
    std::vector<std::string> inputs;
    std::string output;
    std::string folder;
    std::string maxInput; // empty: the default limit
    bool keepState = false;
    bool keepPartial = false;
    bool quiet = false;
    bool verbose = false;   // list each loss where it was met
    bool strict = false;    // any loss fails the conversion
    bool json = false;      // one JSON line per input on standard output
    bool recursive = false; // folders among the inputs: every metafile in their trees
    int jobs = 1;
};

void AddConvertCommand(CLI::App& app, ConvertOptions& options, int* exitCode);
int RunConvert(ConvertOptions options);

// The default output of an input: its extension replaced by ".scodl". A name
// that only begins with a dot (".mf") has no extension.
std::string DefaultOutput(const std::string& input, const std::string& folder);

} // namespace scodl::tool
