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
};

constexpr Answer kAnswers[] = {
    {0, "name", 0},  {1, "value", 2},  {2, "version", 0}, {3, "value", 2},  {4, "copyright", 0},
    {5, "maker", 0}, {17, "value", 4}, {18, "value", 4},  {19, "value", 4},
};

std::string Text(Library& lib, uint16_t code) {
    char buf[128] = "";
    lib.Information(code, buf);
    return buf;
}

int PrintInfo() {
    Library lib;
    std::string text;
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
            std::snprintf(line, sizeof line, "%2u  %-10s %u (0x%0*X)\n", a.code, a.label, v,
                          2 * a.bytes, v);
        }
        text += line;
    }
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
    CLI::App* cmd = app.add_subcommand("info", "Print every answer of FILTERINFORMATION");
    cmd->callback([exitCode] { *exitCode = PrintInfo(); });
}

} // namespace scodl::tool
