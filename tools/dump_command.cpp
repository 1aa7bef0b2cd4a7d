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
#include "inspect/dump.h"
#include "inspect/file_bytes.h"
#include "standard_output.h"

namespace scodl::tool {

namespace {

struct DumpArgs {
    std::vector<std::string> files;
    inspect::DumpOptions options;
    bool summary = false;
};

int RunDump(const DumpArgs& a) {
    if (std::count(a.files.begin(), a.files.end(), "-") > 1)
        return Fail("standard input can be read only once", ExitUsage);
    if (int error = 0; !StandardOutputOpen(error)) return CannotWriteStandardOutput(error);
    CheckedOutput buffer(STDOUT_FILENO);
    std::ostream out(&buffer);
    inspect::OpenOptions open;
    open.makeScratch = &MakeScratchFile;
    open.writeAll = &WriteAll;
    int worst = ExitConverted;
    const bool several = a.files.size() > 1;
    for (const std::string& name : a.files) {
        if (name == "-" && ::isatty(STDIN_FILENO))
            std::fprintf(stderr,
                         "scodl: waiting for a SCODL file on standard input (Ctrl-D ends it)\n");
        inspect::FileBytes file;
        std::string reason;
        if (!file.Open(name, open, reason)) {
            worst = std::max(worst, Fail(CannotOpen(name, reason), ExitUsage));
            continue;
        }
        const FileKind kind = KindOf(name, file.bytes());
        if (kind != FileKind::Scodl) {
            const std::string line =
                kind == FileKind::Metafile
                    ? Shown(name) + ": a metafile, not a SCODL file: scodl convert converts it, "
                                    "scodl render draws it"
                    : NeitherLine(Shown(name), file.bytes());
            std::fprintf(stderr, "%s\n", line.c_str());
            worst = std::max(worst, ExitFailed);
            continue;
        }
        // Each listing of several under a line that names its file.
        if (several && !a.options.check && !a.summary) {
            if (a.options.json)
                out << nlohmann::json{{"file", Shown(name)}}.dump() << '\n';
            else
                out << "==> " << Shown(name) << " <==\n";
        }
        if (a.summary) {
            out << inspect::SummaryLine(Shown(name), file.bytes()) << '\n';
            out.flush();
            if (buffer.error() != 0) return CannotWriteStandardOutput(buffer.error());
            continue;
        }
        const inspect::Problem p = inspect::DumpRecords(file.bytes(), a.options, out, &file);
        out.flush();
        if (buffer.error() != 0) return CannotWriteStandardOutput(buffer.error());
        if (p.fault == inspect::Fault::None) continue;
        std::fprintf(stderr, "%s\n", inspect::FaultLine(Shown(name), p).c_str());
        worst = std::max(worst, ExitFailed);
    }
    return worst;
}

} // namespace

void AddDumpCommand(CLI::App& app, int* exitCode) {
    auto dump = std::make_shared<DumpArgs>();
    CLI::App* d = app.add_subcommand("dump", "List the records of a SCODL file");
    d->add_option("FILE", dump->files,
                  "SCODL files ('-' reads standard input), each listed under a line that names "
                  "it when there are several")
        ->required();
    CLI::Option* summary =
        d->add_flag("--summary", dump->summary,
                    "One line per file: size, records, colours used, frame, polygons, texts, "
                    "images, and whether it is well formed");
    d->add_flag("-v,--verbose", dump->options.verbose, "Also list every point of each polygon");
    CLI::Option* json = d->add_flag("--json", dump->options.json,
                                    "Write JSON Lines: one JSON object per line and record");
    d->add_flag("--check", dump->options.check,
                "List nothing; exit 1 with the first fault of each malformed file")
        ->excludes(json)
        ->excludes(summary);
    d->footer("Examples:\n"
              "  scodl dump drawing.scodl | less\n"
              "  scodl dump --summary out/*.scodl\n"
              "  scodl dump --check out/*.scodl && echo all well formed\n"
              "Exit status: 0 well formed, 1 a malformed file, a metafile or a file that is "
              "neither, or output that cannot be written; 2 usage error or a file that cannot "
              "be read.");
    d->callback([dump, exitCode] { *exitCode = RunDump(*dump); });
}

} // namespace scodl::tool
