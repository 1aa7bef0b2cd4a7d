// The help of the tool and its subcommands: options with plain value names
// (FILE, N, SIZE), no tags of the parser, descriptions and footers wrapped
// to the terminal (80 columns when standard output is none).
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace scodl::tool {

class HelpFormatter : public CLI::Formatter {
  public:
    HelpFormatter();
    std::string make_option(const CLI::Option* opt, bool positional) const override;
    std::string make_option_opts(const CLI::Option* opt) const override;
    std::string make_description(const CLI::App* app) const override;
    std::string make_footer(const CLI::App* app) const override;
    std::string make_usage(const CLI::App* app, std::string name) const override;
    std::string make_subcommand(const CLI::App* sub) const override;

  private:
    int width_;
};

// text wrapped at `width` columns, its first line starting at column
// `firstColumn` and every later one indented by `indent`; a line of the
// text that begins with two blanks (an example) is kept as it is.
std::string Wrapped(const std::string& text, int width, int indent, int firstColumn);

// The name among `names` that `typed` is a near miss of (at most two
// letters changed, added or dropped), or empty.
std::string NearMiss(const std::string& typed, const std::vector<std::string>& names);

} // namespace scodl::tool
