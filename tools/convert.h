// "scodl convert": each metafile to its SCODL file.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace scodl::tool {

struct ConvertOptions {
    std::vector<std::string> inputs;
    std::string output;
    std::string folder;
    bool keepState = false;
    bool keepPartial = false;
    bool quiet = false;
    int jobs = 1;
};

// Exit statuses of the tool.
constexpr int ExitConverted = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

void AddConvertCommand(CLI::App& app, ConvertOptions& options, int* exitCode);
int RunConvert(const ConvertOptions& options);

// The default output of an input: its extension replaced by ".scodl".
std::string DefaultOutput(const std::string& input, const std::string& folder);

} // namespace scodl::tool
