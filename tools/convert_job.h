// One conversion of "scodl convert": its input, its output, and how it went.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>

#include "console.h"
#include "exit_status.h"
#include "input_file.h"
#include "scodl/library.hpp"
#include "standard_output.h"

namespace scodl::tool {

struct Job {
    std::string input;
    std::string output;
    int status = 0;
    // The input could not be read before the conversions began (standard
    // input is read first); the job is not run.
    bool openFailed = false;
    // Its JSON line is written: every input gets one, whatever happens to it.
    bool reported = false;
    // Standard input, opened (and copied) before the conversions start.
    std::unique_ptr<InputFile> opened;

    // How the input is named in messages: quoted when it is not plain.
    std::string Shown() const { return tool::Shown(input); }
};

struct JobSettings {
    mode_t newFileMode = 0644;
    uint64_t streamLimit = 0; // bytes copied at most from a stream input
    bool keepPartial = false;
    bool strict = false;         // any loss fails the conversion
    bool json = false;           // one JSON line per input on standard output
    bool verbose = false;        // losses listed one a line, where they were met
    BatchMeter* meter = nullptr; // the batch line, when several run at once
};

// Converts job in the load lib and puts its output in place; returns the
// job's exit status. Every input that does not convert gets one line that
// says why; a conversion that lost drawing gets a warning line that counts
// each kind of loss, and with -v a line for each loss.
int ConvertOne(Library& lib, Job& job, const JobSettings& settings, Console& console);

// The JSON line of an input that ends without a conversion of its own: the
// run was refused, or interrupted before the input's turn. `outcome` is
// "not converted" or "interrupted".
void ReportUnconverted(Console& console, Job& job, const char* outcome, const std::string& reason);

} // namespace scodl::tool
