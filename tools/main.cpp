// scodl: converts host metafiles to SCODL, tells what the filter reports
// about itself, and shows what a SCODL file holds.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "convert.h"
#include "dump_command.h"
#include "file_io.h"
#include "help_format.h"
#include "info.h"
#include "interrupt.h"
#include "render_command.h"
#include "standard_output.h"

namespace {

using namespace scodl::tool;

int Usage(const std::string& message) {
    std::fprintf(stderr, "scodl: %s\n", message.c_str());
    return ExitUsage;
}

// The subcommand that the command line named, or null.
CLI::App* Chosen(CLI::App& app) {
    const std::vector<CLI::App*> parsed = app.get_subcommands();
    return parsed.empty() ? nullptr : parsed.front();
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

// Help and version texts go to standard output, whose failure is told as
// any other's.
int Print(const std::string& text) {
    if (int error = 0; !StandardOutputOpen(error)) return CannotWriteStandardOutput(error);
    if (!WriteAll(STDOUT_FILENO, text.data(), text.size())) return CannotWriteStandardOutput(errno);
    return ExitConverted;
}

int TellUnknownSubcommand(CLI::App& app, const std::string& name) {
    const std::string near = NearMiss(name, SubcommandNames(app));
    return Usage("unknown subcommand '" + name + "'" +
                 (near.empty() ? "" : " (did you mean '" + near + "'?)") +
                 "; the subcommands are convert, info, dump and render (scodl --help)");
}

// An argument that the parser kept aside: an option the command does not
// have, or a word it takes none of. A short option in a group ("-qz") is
// named with its group.
int TellExtra(CLI::App& command, const std::string& extra, int argc, char** argv) {
    const std::string name = command.get_name();
    if (extra.size() < 2 || extra[0] != '-')
        return Usage(name + ": unexpected argument '" + extra + "' (scodl " + name +
                     " --help tells more)");
    std::string typed = extra;
    if (extra.size() == 2 && std::find(argv + 1, argv + argc, extra) == argv + argc)
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            if (arg.size() > 2 && arg[0] == '-' && arg[1] != '-' &&
                arg.find(extra[1], 1) != std::string::npos) {
                typed = arg;
                break;
            }
        }
    std::string text = "unknown option '" + extra + "'";
    if (typed != extra) text += " (in '" + typed + "')";
    text += " of scodl " + name;
    // A letter is a near miss of every other letter: only names are guessed.
    const std::string near =
        extra.size() > 2 ? NearMiss(extra.substr(0, extra.find('=')), OptionNames(command)) : "";
    if (!near.empty()) text += " (did you mean '" + near + "'?)";
    text += "; scodl " + name + " --help lists its options";
    // Only a command that takes files can take one whose name starts with "-".
    if (!command.get_options([](const CLI::Option* o) { return o->get_positional(); }).empty())
        text += "; a file whose name starts with '-' goes after '--' (scodl " + name + " -- " +
                typed + ")";
    return Usage(text);
}

// What the parser kept aside, but the "--" it keeps as a mark.
std::vector<std::string> KeptAside(const CLI::App& app) {
    std::vector<std::string> kept = app.remaining();
    kept.erase(std::remove(kept.begin(), kept.end(), "--"), kept.end());
    return kept;
}

// What the parser kept aside, told as the first of it; 0 when there is
// nothing.
int TellExtras(CLI::App& app, CLI::App* command, int argc, char** argv) {
    const std::vector<std::string> before = KeptAside(app);
    if (!before.empty()) {
        const std::string& first = before.front();
        if (first.empty() || first[0] != '-') return TellUnknownSubcommand(app, first);
        return Usage("unknown option '" + first +
                     "'; scodl takes -h, --help, -V and --version before a subcommand "
                     "(convert, info, dump, render)");
    }
    if (command == nullptr) return 0;
    const std::vector<std::string> extras = KeptAside(*command);
    return extras.empty() ? 0 : TellExtra(*command, extras.front(), argc, argv);
}

// "scodl help convert", as "scodl convert --help": the parser takes the
// word after "help" for the subcommand it names, or keeps it aside when it
// names none. Null when the command line is no call for help.
std::optional<int> RunHelp(CLI::App& app, const CLI::App* help) {
    const std::vector<CLI::App*> parsed = app.get_subcommands();
    if (parsed.empty() || parsed.front() != help) return std::nullopt;
    if (parsed.size() > 1) {
        const CLI::App* sub = parsed[1];
        return Print(sub->get_formatter()->make_help(sub, app.get_name() + " " + sub->get_name(),
                                                     CLI::AppFormatMode::Normal));
    }
    const std::vector<std::string> words = KeptAside(*help);
    if (!words.empty()) return TellUnknownSubcommand(app, words.front());
    return Print(app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal));
}

int Run(int argc, char** argv) {
    CLI::App app{"Converts host metafiles to SCODL film recorder files, tells what the filter "
                 "reports about itself, and lists and draws what a SCODL file holds."};
    app.name("scodl");
    app.formatter(std::make_shared<HelpFormatter>());
    const std::string version = "scodl " SCODL_VERSION " (" + FilterNameAndVersion() + ")";
    app.set_version_flag("-V,--version", version);
    // The parser keeps what it does not know aside, and the tool tells it in
    // its own words; the subcommands made after this inherit it.
    app.allow_extras();
    app.footer("Examples:\n"
               "  scodl convert drawing.mf              writes drawing.scodl next to it\n"
               "  scodl render drawing.mf -o drawing.png\n"
               "  scodl dump --summary out/*.scodl\n"
               "Each subcommand's --help tells its options: scodl convert --help, or scodl help "
               "convert.");
    std::vector<std::pair<CLI::App*, std::function<int()>>> commands;
    const auto add = [&](std::function<int()> run) {
        const std::vector<CLI::App*> all = app.get_subcommands([](CLI::App*) { return true; });
        commands.emplace_back(all.back(), std::move(run));
    };
    add(AddConvertCommand(app));
    add(AddInfoCommand(app));
    add(AddDumpCommand(app));
    add(AddRenderCommand(app));
    const CLI::App* help = app.add_subcommand(
        "help", "Print the help of a subcommand, as its --help does: scodl help convert");
    for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) {
        sub->formatter(app.get_formatter());
        sub->set_version_flag("-V,--version", version);
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        return Print(app.help());
    } catch (const CLI::CallForVersion& e) {
        return Print(std::string(e.what()) + "\n");
    } catch (const CLI::ParseError& e) {
        if (const std::optional<int> told = RunHelp(app, help)) return *told;
        CLI::App* command = Chosen(app);
        if (const int told = TellExtras(app, command, argc, argv)) return told;
        if (command == nullptr) return Usage(std::string(e.what()) + " (scodl --help tells more)");
        return Usage(command->get_name() + ": " + e.what() + " (scodl " + command->get_name() +
                     " --help tells more)");
    }
    if (const std::optional<int> told = RunHelp(app, help)) return *told;
    CLI::App* command = Chosen(app);
    if (const int told = TellExtras(app, command, argc, argv)) return told;
    if (command == nullptr) return Usage("A subcommand is required (scodl --help tells more)");
    for (const auto& [sub, run] : commands)
        if (sub == command) return run();
    return ExitUsage; // not reached: every subcommand has its run
}

} // namespace

int main(int argc, char** argv) {
    // Before anything else is opened: a closed standard descriptor would be
    // taken by the next file the tool makes.
    OpenStandardDescriptors();
    // One rule for a reader that goes away, in every subcommand: the write
    // fails, the tool cleans up, and ends as SIGPIPE would have ended it.
    std::signal(SIGPIPE, SIG_IGN);
    const int status = Run(argc, argv);
    EndIfOutputClosed();
    return status;
}
