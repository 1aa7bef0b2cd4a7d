// "scodl convert": each metafile to its SCODL file.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "exit_status.h"

namespace scodl::tool {

struct ConvertOptions {
    std::vector<std::string> inputs;
    std::string output;
    std::string folder;
    uint64_t maxInput = 0; // bytes, when maxInputGiven; else the default limit
    bool maxInputGiven = false;
    bool keepState = false;
    bool keepPartial = false;
    bool quiet = false;     // no progress, and no word for a batch that went well
    bool verbose = false;   // list each loss where it was met
    bool strict = false;    // any loss fails the conversion
    bool json = false;      // one JSON line per input on standard output
    bool recursive = false; // folders among the inputs: every metafile in their trees
    int jobs = 1;
};

// Adds "convert"; the function it returns runs it once the command line is read.
std::function<int()> AddConvertCommand(CLI::App& app);
int RunConvert(ConvertOptions options);

// The default output of an input: its extension replaced by ".scodl". A name
// that only begins with a dot (".mf") has no extension.
std::string DefaultOutput(const std::string& input, const std::string& folder);

} // namespace scodl::tool
