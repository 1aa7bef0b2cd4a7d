// "scodl dump": the listing of one file or the check of several.
#include "dump_command.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

#include "exit_status.h"
#include "file_io.h"
#include "file_kind.h"
#include "folders.h"
#include "inspect/dump.h"
#include "inspect/file_bytes.h"
#include "json_lines.h"
#include "standard_output.h"

namespace scodl::tool {

namespace {

// Runs the dump subcommand: the command line fills one argument record, folders in it are expanded
// to the files below them, and each file is then opened, classified by its name and bytes, and
// summarised, checked or listed. Results go to standard output through one checked buffer, while
// prompts and fault lines go to standard error. A file that fails does not stop the run: the loop
// keeps the highest status met, so 2 outranks 1 and 1 outranks 0. Only a failure to write standard
// output ends the loop early.
struct DumpArgs {
    std::vector<std::string> files;
    inspect::DumpOptions options;
    bool summary = false;
    bool recursive = false;
};

// The name of a file in its JSON lines: standard input as in its messages.
nlohmann::json FileLine(const std::string& name) {
    nlohmann::json line;
    PutName(line, "file", name == "-" ? "standard input" : name);
    return line;
}

// Null for a well formed file, so the key is there to test in both cases.
nlohmann::json FaultJson(const inspect::Problem& p) {
    if (p.fault == inspect::Fault::None) return nullptr;
    return {{"offset", p.offset}, {"reason", inspect::Describe(p)}};
}

// The JSON line of --check for one file.
std::string CheckJson(const std::string& name, const inspect::Problem& p) {
    nlohmann::json line = FileLine(name);
    line["well_formed"] = p.fault == inspect::Fault::None;
    line["fault"] = FaultJson(p);
    // Written even though it is null here, so that this line has the same keys as the one for a
    // file that could not be opened.
    line["error"] = nullptr;
    return JsonText(line);
}

// The JSON line of --summary for one file.
std::string SummaryJson(const std::string& name, inspect::Bytes bytes) {
    nlohmann::json line = FileLine(name);
    const inspect::FileSummary s = inspect::Summarize(bytes);
    line["bytes"] = s.bytes;
    line["records"] = s.records;
    line["colours_used"] = s.coloursUsed;
    line["frame"] = s.framed ? nlohmann::json{{"left", s.left},
                                              {"bottom", s.bottom},
                                              {"right", s.right},
                                              {"top", s.top}}
                             : nlohmann::json(nullptr);
    line["polygons"] = s.polygons;
    line["texts"] = s.texts;
    line["images"] = s.images;
    line["well_formed"] = s.problem.fault == inspect::Fault::None;
    line["fault"] = FaultJson(s.problem);
    line["error"] = nullptr;
    return JsonText(line);
}

// The JSON line of a file that could not be checked, and why.
std::string ErrorJson(const std::string& name, const std::string& error) {
    nlohmann::json line = FileLine(name);
    // False together with a null fault and a filled error means the file was not checked; a
    // malformed file has a fault and a null error instead.
    line["well_formed"] = false;
    line["fault"] = nullptr;
    line["error"] = error;
    return JsonText(line);
}

// The files named, a folder's under -r; the folders that cannot be read
// are said, and counted.
std::vector<std::string> FilesOf(const DumpArgs& a, size_t& unread) {
    std::vector<std::string> files;
    for (const std::string& input : a.files) {
        Tree tree;
        std::string error;
        // The order of the tests matters: without -r the folder walk is not tried at all, and with
        // it a plain file or '-' leaves tree.folder false and is kept as named. The extension
        // filter therefore applies only to files found in a folder, not to those typed out.
        if (!a.recursive || !FilesIn(input, true, {".scodl"}, tree, error) || !tree.folder) {
            files.push_back(input); // a folder without -r cannot be opened, and says so
            continue;
        }
        // The status is discarded, so a skipped link does not change how the run ends; only the
        // count of unread folders does.
        for (const std::string& line : tree.skipped)
            (void)Fail(line, ExitConverted);
        for (const std::string& line : tree.unread)
            (void)Fail(line, ExitFailed);
        unread += tree.unread.size();
        for (const std::string& relative : tree.files)
            files.push_back(Joined(input, relative));
    }
    return files;
}

int RunDump(const DumpArgs& a) {
    // Checked before anything is opened, because the first reading would use standard input up and
    // leave the second '-' nothing.
    if (std::count(a.files.begin(), a.files.end(), "-") > 1)
        return Fail("standard input can be read only once", ExitUsage);
    if (int error = 0; !StandardOutputOpen(error)) return CannotWriteStandardOutput(error);
    size_t unread = 0;
    const std::vector<std::string> files = FilesOf(a, unread);
    CheckedOutput buffer(STDOUT_FILENO);
    std::ostream out(&buffer);
    inspect::OpenOptions open;
    open.makeScratch = &MakeScratchFile;
    open.writeAll = &WriteAll;
    int worst = unread > 0 ? ExitFailed : ExitConverted;
    // Counted after folders are expanded: under -r, one folder holding three files gets headings,
    // and one holding a single file does not.
    const bool several = files.size() > 1;
    // --summary and --check give one line a file; --json makes it JSON.
    const bool perFile = a.summary || a.options.check;
    const bool perFileJson = perFile && a.options.json;
    for (const std::string& name : files) {
        if (name == "-" && ::isatty(STDIN_FILENO))
            std::fprintf(stderr,
                         "scodl: waiting for a SCODL file on standard input (Ctrl-D ends it)\n");
        inspect::FileBytes file;
        std::string reason;
        if (!file.Open(name, open, reason)) {
            const std::string error = CannotOpen(name, reason);
            if (perFileJson) out << ErrorJson(name, error) << '\n';
            worst = std::max(worst, Fail(error, ExitUsage));
            continue;
        }
        const FileKind kind = KindOf(name, file.bytes());
        if (kind != FileKind::Scodl) {
            // The text starts with the shown name, a colon and a space. The JSON line already has
            // the name under its own key, so those characters are cut there: for a name shown as
            // a.txt, 5 + 2 = 7 of them.
            const std::string line =
                kind == FileKind::Metafile
                    ? Shown(name) + ": a metafile, not a SCODL file: scodl convert converts it, "
                                    "scodl render draws it"
                    : NeitherLine(Shown(name), file.bytes());
            // The line is "NAME: REASON".
            if (perFileJson) out << ErrorJson(name, line.substr(Shown(name).size() + 2)) << '\n';
            std::fprintf(stderr, "%s\n", line.c_str());
            worst = std::max(worst, ExitFailed);
            continue;
        }
        // Each listing of several under a line that names its file.
        if (several && !perFile) {
            if (a.options.json)
                out << JsonText(FileLine(name)) << '\n';
            else
                out << "==> " << Shown(name) << " <==\n";
        }
        if (a.summary) {
            out << (a.options.json ? SummaryJson(name, file.bytes())
                                   : inspect::SummaryLine(Shown(name), file.bytes()))
                << '\n';
            // Flushed for each file, so a closed or full output is noticed now and not after the
            // rest have been read.
            out.flush();
            if (buffer.error() != 0) return CannotWriteStandardOutput(buffer.error());
            continue;
        }
        inspect::DumpOptions options = a.options;
        // With --check the single JSON line comes from CheckJson below, so the record lister is
        // told not to write JSON of its own.
        options.json = options.json && !options.check;
        const inspect::Problem p = inspect::DumpRecords(file.bytes(), options, out, &file);
        if (perFileJson) out << CheckJson(name, p) << '\n';
        // Flushed before the fault line, which goes to standard error, so that the listing comes
        // out ahead of the complaint about it.
        out.flush();
        if (buffer.error() != 0) return CannotWriteStandardOutput(buffer.error());
        if (p.fault == inspect::Fault::None) continue;
        std::fprintf(stderr, "%s\n", inspect::FaultLine(Shown(name), p).c_str());
        worst = std::max(worst, ExitFailed);
    }
    out.flush(); // the lines of files that could not be listed
    if (buffer.error() != 0) return CannotWriteStandardOutput(buffer.error());
    return worst;
}

} // namespace

// The options are bound to fields of the shared record and written only when the command line is
// parsed, after this function has returned. The returned function keeps the record alive, so it
// has to be held until parsing is done.
std::function<int()> AddDumpCommand(CLI::App& app) {
    auto dump = std::make_shared<DumpArgs>();
    CLI::App* d = app.add_subcommand("dump", "List the records of a SCODL file");
    d->add_option("FILE", dump->files,
                  "SCODL files ('-' reads standard input), each listed under a line that names "
                  "it when there are several; with -r, folders of them")
        ->required();
    CLI::Option* summary =
        d->add_flag("--summary", dump->summary,
                    "One line per file: size, records, colours used, frame, polygons, texts, "
                    "images, and whether it is well formed");
    d->add_flag("-v,--verbose", dump->options.verbose, "Also list every point of each polygon");
    d->add_flag("--json", dump->options.json,
                "Write JSON Lines: one JSON object per line and record; with --summary or "
                "--check, one per file");
    d->add_flag("--check", dump->options.check,
                "List nothing; exit 1 with the first fault of each malformed file")
        ->excludes(summary);
    d->add_flag("-r,--recursive", dump->recursive,
                "List or check every SCODL file (*.scodl) in the folders named, with their "
                "sub-folders; a folder that cannot be read is a failure");
    d->footer("Examples:\n"
              "  scodl dump drawing.scodl | less\n"
              "  scodl dump --summary --json out/*.scodl\n"
              "  scodl dump --check -r out/ && echo all well formed\n"
              "Exit status: 0 well formed, 1 a malformed file, a metafile or a file that is "
              "neither, a folder that cannot be read, or output that cannot be written; 2 usage "
              "error or a file that cannot be read.");
    return [dump] { return RunDump(*dump); };
}

} // namespace scodl::tool
