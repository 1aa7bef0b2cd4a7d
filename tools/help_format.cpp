// The tool's help text, wrapped to the terminal.
#include "help_format.h"

#include <algorithm>
#include <sstream>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace scodl::tool {

namespace {

// Lays out help text with names on the left and wrapped descriptions from this column on, and
// finds the known name closest to a mistyped one. The formatter measures the terminal once, when
// it is constructed, and passes that width to Wrapped, which fills the lines. Descriptions and
// footers of a command start at the left edge instead, and the usage line is not wrapped.
constexpr int kNameColumn = 28;

// The width is taken only from a terminal that reports at least 40 columns, and is capped at 120;
// a pipe or file gets 80.
int HelpWidth() {
    winsize ws{};
    if (::isatty(STDOUT_FILENO) && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col >= 40)
        return std::min<int>(ws.ws_col, 120);
    return 80;
}

// The fewest insertions, deletions and replacements that turn a into b, worked out in one row of
// the table. From dmp to dump is 1, from dmup to dump is 2.
int Distance(const std::string& a, const std::string& b) {
    std::vector<int> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = static_cast<int>(j);
    for (size_t i = 1; i <= a.size(); ++i) {
        // Keeps the upper-left cell, which the row no longer has once that place is overwritten.
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (size_t j = 1; j <= b.size(); ++j) {
            const int above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

} // namespace

// The first line gets no padding, because the caller has already written up to firstColumn; later
// lines start at indent.
std::string Wrapped(const std::string& text, int width, int indent, int firstColumn) {
    std::string out;
    std::istringstream lines(text);
    std::string line;
    int column = firstColumn; // where the line being filled stands
    bool first = true;
    while (std::getline(lines, line)) {
        if (!first) {
            out += '\n';
            column = indent;
        }
        const std::string pad = first ? "" : std::string(static_cast<size_t>(indent), ' ');
        first = false;
        if (line.empty()) continue;
        // A line that opens with two spaces is copied as it stands, so example commands keep their
        // spacing and are not broken.
        if (line.rfind("  ", 0) == 0) {
            out += pad + line;
            continue;
        }
        out += pad;
        std::istringstream words(line);
        std::string word;
        bool empty = true;
        while (words >> word) {
            // The 1 is the space before the word: at width 80 and column 75 a 4-letter word stays
            // and a 5-letter one moves down. A word longer than a whole line is not split.
            if (!empty && column + 1 + static_cast<int>(word.size()) > width) {
                out += '\n' + std::string(static_cast<size_t>(indent), ' ');
                column = indent;
                empty = true;
            }
            if (!empty) {
                out += ' ';
                ++column;
            }
            out += word;
            column += static_cast<int>(word.size());
            empty = false;
        }
    }
    return out;
}

std::string NearMiss(const std::string& typed, const std::vector<std::string>& names) {
    std::string best;
    // Starting at 3 accepts at most 2 edits. The distance must also be below the name's length, or
    // any two letters would match a two-letter name. On a tie the earlier name stays; no match
    // gives an empty string.
    int bestDistance = 3;
    for (const std::string& name : names) {
        const int d = Distance(typed, name);
        if (d < bestDistance && d < static_cast<int>(name.size())) {
            bestDistance = d;
            best = name;
        }
    }
    return best;
}

HelpFormatter::HelpFormatter() : width_(HelpWidth()) {
    column_width(kNameColumn);
    label("REQUIRED", "");
}

std::string HelpFormatter::make_option_opts(const CLI::Option* opt) const {
    if (opt->get_type_size() == 0 || opt->get_positional()) return "";
    // The value's name alone, without the parser's type and checks.
    std::string type = opt->get_type_name();
    type = type.substr(0, type.find(':'));
    return type.empty() ? "" : " " + type;
}

std::string HelpFormatter::make_option(const CLI::Option* opt, bool positional) const {
    std::string name = "  " + make_option_name(opt, positional) + make_option_opts(opt);
    const std::string description = opt->get_description();
    // A name of 28 characters or more leaves no gap, so its description starts on the next line at
    // the same column; 27 leaves one space.
    if (static_cast<int>(name.size()) >= kNameColumn) {
        name += '\n';
        name += std::string(kNameColumn, ' ');
    } else {
        name += std::string(static_cast<size_t>(kNameColumn) - name.size(), ' ');
    }
    return name + Wrapped(description, width_, kNameColumn, kNameColumn) + '\n';
}

std::string HelpFormatter::make_subcommand(const CLI::App* sub) const {
    std::string name = "  " + sub->get_display_name();
    name += std::string(
        static_cast<size_t>(kNameColumn) - std::min<size_t>(name.size(), kNameColumn), ' ');
    return name + Wrapped(sub->get_description(), width_, kNameColumn, kNameColumn) + '\n';
}

std::string HelpFormatter::make_description(const CLI::App* app) const {
    const std::string d = app->get_description();
    return d.empty() ? "" : Wrapped(d, width_, 0, 0) + "\n\n";
}

std::string HelpFormatter::make_footer(const CLI::App* app) const {
    const std::string f = app->get_footer();
    return f.empty() ? "" : Wrapped(f, width_, 0, 0) + "\n";
}

std::string HelpFormatter::make_usage(const CLI::App* app, std::string name) const {
    std::string usage = "Usage: " + name;
    if (!app->get_options([](const CLI::Option* o) { return o->nonpositional(); }).empty())
        usage += " [OPTIONS]";
    for (const CLI::Option* p :
         app->get_options([](const CLI::Option* o) { return o->get_positional(); }))
        usage += p->get_required() ? " " + p->get_name() + "..." : " [" + p->get_name() + "...]";
    // The empty filter asks for every subcommand defined, not just those given on the command
    // line.
    if (!app->get_subcommands({}).empty()) usage += " SUBCOMMAND";
    return usage + "\n";
}

} // namespace scodl::tool
