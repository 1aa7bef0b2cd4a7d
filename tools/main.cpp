// scodl: converts host metafiles to SCODL, tells what the filter reports
// about itself, and shows what a SCODL file holds.
#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "convert.h"
#include "dump_command.h"
#include "file_io.h"
#include "help_format.h"
#include "info.h"
#include "render_command.h"

namespace {

using namespace scodl::tool;

int Usage(const std::string& message) {
    std::fprintf(stderr, "scodl: %s\n", message.c_str());
    return ExitUsage;
}

// The subcommand of that name, or null.
CLI::App* Subcommand(CLI::App& app, const std::string& name) {
    for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; }))
        if (sub->get_name() == name) return sub;
    return nullptr;
}

std::vector<std::string> SubcommandNames(CLI::App& app) {
    std::vector<std::string> names;
    for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; }))
        names.push_back(sub->get_name());
    return names;
}

// Every spelling of the command's options: "-o", "--output".
std::vector<std::string> OptionNames(CLI::App& command) {
    std::vector<std::string> names = {"-h", "--help"};
    for (const CLI::Option* o : command.get_options()) {
        for (const std::string& s : o->get_snames())
            names.push_back("-" + s);
        for (const std::string& l : o->get_lnames())
            names.push_back("--" + l);
    }
    return names;
}

// Whether `option` ("-j", "--jobs", "-j4") is one of the command's and
// takes a value.
bool TakesValue(CLI::App& command, const std::string& arg) {
    std::string option = arg.substr(0, arg.find('='));
    if (option.size() > 2 && option[1] != '-') option = option.substr(0, 2);
    const CLI::Option* o = command.get_option_no_throw(option);
    return o != nullptr && o->get_type_size() != 0 && option == arg;
}

// The first argument of a subcommand that starts with "-" and is none of
// its options, nor the value of one of them; null when there is none.
const char* UnknownOption(CLI::App& command, int first, int argc, char** argv) {
    for (int i = first; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") return nullptr;
        if (arg.size() < 2 || arg[0] != '-') continue;
        if (i > first && TakesValue(command, argv[i - 1])) continue; // "-j -3": a value
        std::string option = arg.substr(0, arg.find('='));
        if (option.size() > 2 && option[1] != '-') option = option.substr(0, 2); // -j4, -qv
        if (command.get_option_no_throw(option) == nullptr && option != "-h" && option != "--help")
            return argv[i];
    }
    return nullptr;
}

int TellUnknownOption(CLI::App& command, const std::string& option) {
    const std::string name = command.get_name();
    std::string text = "unknown option '" + option + "' of scodl " + name;
    const std::string near = NearMiss(option.substr(0, option.find('=')), OptionNames(command));
    if (!near.empty()) text += " (did you mean '" + near + "'?)";
    text += "; scodl " + name + " --help lists its options";
    // Only a command that takes files can take one whose name starts with "-".
    if (!command.get_options([](const CLI::Option* o) { return o->get_positional(); }).empty())
        text += "; a file whose name starts with '-' goes after '--' (scodl " + name + " -- " +
                option + ")";
    return Usage(text);
}

} // namespace

int main(int argc, char** argv) {
    // Before anything else is opened: a closed standard descriptor would be
    // taken by the next file the tool makes.
    OpenStandardDescriptors();
    // One rule for a reader that goes away, in every subcommand: the write
    // fails, the tool says so in one line and exits 1.
    std::signal(SIGPIPE, SIG_IGN);

    CLI::App app{"Converts host metafiles to SCODL film recorder files, tells what the filter "
                 "reports about itself, and lists and draws what a SCODL file holds."};
    app.name("scodl");
    app.formatter(std::make_shared<HelpFormatter>());
    app.set_version_flag("-V,--version",
                         "scodl " SCODL_VERSION " (" + FilterNameAndVersion() + ")");
    app.require_subcommand(1);
    app.footer("Examples:\n"
               "  scodl convert drawing.mf              writes drawing.scodl next to it\n"
               "  scodl render drawing.mf -o drawing.png\n"
               "  scodl dump --summary out/*.scodl\n"
               "Each subcommand's --help tells its options: scodl convert --help.");
    int exitCode = 0;
    ConvertOptions convert;
    AddConvertCommand(app, convert, &exitCode);
    AddInfoCommand(app, &exitCode);
    AddDumpCommand(app, &exitCode);
    AddRenderCommand(app, &exitCode);
    for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; }))
        sub->formatter(app.get_formatter());

    const std::vector<std::string> names = SubcommandNames(app);
    if (argc > 1) {
        const std::string first = argv[1];
        if (first[0] != '-' && Subcommand(app, first) == nullptr) {
            const std::string near = NearMiss(first, names);
            return Usage("unknown subcommand '" + first + "'" +
                         (near.empty() ? "" : " (did you mean '" + near + "'?)") +
                         "; the subcommands are convert, info, dump and render (scodl --help)");
        }
        if (first[0] == '-' && first != "-h" && first != "--help" && first != "-V" &&
            first != "--version")
            return Usage("unknown option '" + first +
                         "'; scodl takes -h, --help, -V and --version before a subcommand "
                         "(convert, info, dump, render)");
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return app.exit(e); // help and version
        CLI::App* command = argc > 1 ? Subcommand(app, argv[1]) : nullptr;
        if (command == nullptr) return Usage(std::string(e.what()) + " (scodl --help tells more)");
        if (const char* unknown = UnknownOption(*command, 2, argc, argv))
            return TellUnknownOption(*command, unknown);
        return Usage(command->get_name() + ": " + e.what() + " (scodl " + command->get_name() +
                     " --help tells more)");
    }
    return exitCode;
}
