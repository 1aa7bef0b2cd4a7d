// "scodl info": every answer of FILTERINFORMATION.
#include "info.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "exit_status.h"
#include "file_io.h"
#include "scodl/library.hpp"
#include "standard_output.h"

namespace scodl::tool {

namespace {

struct Answer {
    uint16_t code;
    const char* label;
    int bytes; // 0: a string
    const char* meaning;
};

// The numbers are fixed answers that the original filter gave its hosts;
// what a host makes of them is its own.
constexpr Answer kAnswers[] = {
    {0, "name", 0, "the filter's name"},
    {1, "number", 2, "2 with bit 15 set, as a 16-bit word"},
    {2, "version", 0, "the filter's version"},
    {3, "number", 2, "100, as a 16-bit word"},
    {4, "copyright", 0, "the maker's copyright notice"},
    {5, "maker", 0, "the filter's maker"},
    {17, "number", 4, "10, as a 32-bit word"},
    {18, "number", 4, "0, as a 32-bit word"},
    {19, "number", 4, "0, as a 32-bit word"},
};

std::string Text(Library& lib, uint16_t code) {
    char buf[128] = "";
    (void)lib.Information(code, buf); // an unknown code leaves the text empty
    return buf;
}

int PrintInfo() {
    Library lib;
    std::string text =
        "What FILTERINFORMATION answers for each code (the others answer nothing):\n";
    for (const Answer& a : kAnswers) {
        unsigned char buf[128] = {};
        if (!lib.Information(a.code, buf)) continue;
        char line[192];
        if (a.bytes == 0) {
            std::snprintf(line, sizeof line, "%2u  %-10s %s\n", a.code, a.label,
                          reinterpret_cast<char*>(buf));
        } else {
            uint32_t v = 0;
            for (int i = a.bytes - 1; i >= 0; --i)
                v = (v << 8) | buf[i]; // stored little-endian
            std::snprintf(line, sizeof line, "%2u  %-10s %u (0x%0*X): %s\n", a.code, a.label, v,
                          2 * a.bytes, v, a.meaning);
        }
        text += line;
    }
    text += "The numbers are fixed answers of the original filter, stored little-endian in the "
            "host's buffer;\nwhat each means to a host is the host's own.\n";
    if (int error = 0; !StandardOutputOpen(error)) return CannotWriteStandardOutput(error);
    if (!WriteAll(STDOUT_FILENO, text.data(), text.size())) return CannotWriteStandardOutput(errno);
    return ExitConverted;
}

} // namespace

std::string FilterNameAndVersion() {
    Library lib;
    return Text(lib, 0) + ", " + Text(lib, 2);
}

void AddInfoCommand(CLI::App& app, int* exitCode) {
    CLI::App* cmd = app.add_subcommand(
        "info",
        "Print what the filter tells a host about itself: every answer of FILTERINFORMATION");
    cmd->footer("Example:\n  scodl info");
    cmd->callback([exitCode] { *exitCode = PrintInfo(); });
}

} // namespace scodl::tool
