// "scodl info": every answer of FILTERINFORMATION.
#include "info.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

#include "exit_status.h"
#include "file_io.h"
#include "json_lines.h"
#include "scodl/library.hpp"
#include "standard_output.h"

namespace scodl::tool {

namespace {

// One row per code that InfoText and InfoJson ask for. The row decides how the filled buffer is
// read: as a C string when bytes is 0, else through NumberOf. Numeric rows print their meaning
// after the value, while text rows print the answer itself.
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

// The buffer starts zeroed and its length is not passed on, so an answer has to fit in 128 bytes
// with its terminator.
std::string Text(Library& lib, uint16_t code) {
    char buf[128] = "";
    (void)lib.Information(code, buf); // an unknown code leaves the text empty
    return buf;
}

// The number an answer stores, little-endian, in `bytes` bytes.
uint32_t NumberOf(const unsigned char* buf, int bytes) {
    uint32_t v = 0;
    // Starts at the most significant byte, which is stored last: the bytes 02 80 give 0x80 first
    // and then 0x8002, or 32770. At most four bytes fit the result.
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | buf[i];
    return v;
}

std::string InfoText(Library& lib) {
    std::string text =
        "What FILTERINFORMATION answers for each code (the others answer nothing):\n";
    for (const Answer& a : kAnswers) {
        // A fresh zeroed buffer for each row keeps the bytes of a longer answer from showing up
        // behind a shorter one.
        unsigned char buf[128] = {};
        if (!lib.Information(a.code, buf)) continue;
        // Wide enough for a text row: the columns before it take 15 characters and a terminated
        // answer at most 127.
        char line[192];
        if (a.bytes == 0) {
            std::snprintf(line, sizeof line, "%2u  %-10s %s\n", a.code, a.label,
                          reinterpret_cast<char*>(buf));
        } else {
            const uint32_t v = NumberOf(buf, a.bytes);
            // The hex width follows the answer's size, two digits to a byte: 100 in two bytes
            // prints as "100 (0x0064)", and 10 in four bytes as "10 (0x0000000A)".
            std::snprintf(line, sizeof line, "%2u  %-10s %u (0x%0*X): %s\n", a.code, a.label, v,
                          2 * a.bytes, v, a.meaning);
        }
        text += line;
    }
    return text + "The numbers are fixed answers of the original filter, stored little-endian "
                  "in the host's buffer;\nwhat each means to a host is the host's own.\n";
}

// One JSON object: each answer under its code, named, with the text or the
// number and its width; the texts by name too.
std::string InfoJson(Library& lib) {
    nlohmann::json info;
    nlohmann::json answers = nlohmann::json::array();
    for (const Answer& a : kAnswers) {
        unsigned char buf[128] = {};
        if (!lib.Information(a.code, buf)) continue;
        nlohmann::json answer = {{"code", a.code}, {"name", a.label}};
        if (a.bytes == 0) {
            const std::string text = reinterpret_cast<char*>(buf);
            answer["text"] = text;
            // The label becomes a top-level key, so labels of text rows must differ from each
            // other and from "answers" and "tool_version", which are set later. Numeric rows share
            // the label "number" and therefore appear just in the array.
            info[a.label] = text;
        } else {
            answer["number"] = NumberOf(buf, a.bytes);
            answer["bytes"] = a.bytes;
            answer["meaning"] = a.meaning;
        }
        answers.push_back(answer);
    }
    info["answers"] = answers;
    info["tool_version"] = SCODL_VERSION;
    return JsonText(info) + "\n";
}

int PrintInfo(bool json) {
    Library lib;
    const std::string text = json ? InfoJson(lib) : InfoText(lib);
    if (int error = 0; !StandardOutputOpen(error)) return CannotWriteStandardOutput(error);
    // errno is read straight after the failed write; a call in between could change the reason
    // that is told.
    if (!WriteAll(STDOUT_FILENO, text.data(), text.size())) return CannotWriteStandardOutput(errno);
    return ExitConverted;
}

} // namespace

std::string FilterNameAndVersion() {
    Library lib;
    return Text(lib, 0) + ", " + Text(lib, 2);
}

std::function<int()> AddInfoCommand(CLI::App& app) {
    // The parser keeps a reference to this flag and fills it while parsing. The returned function
    // shares ownership, so it has to be kept until parsing is over.
    auto json = std::make_shared<bool>(false);
    CLI::App* cmd = app.add_subcommand(
        "info",
        "Print what the filter tells a host about itself: every answer of FILTERINFORMATION");
    cmd->add_flag("--json", *json,
                  "One JSON object: each answer with its code and name, its text or its number");
    cmd->footer("Examples:\n  scodl info\n  scodl info --json");
    return [json] { return PrintInfo(*json); };
}

} // namespace scodl::tool
