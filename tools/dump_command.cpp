// "scodl dump": the listing of one file or the check of several.
#include "dump_command.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

#include "exit_status.h"
#include "file_io.h"
#include "inspect/dump.h"
#include "inspect/file_bytes.h"
#include "standard_output.h"

namespace scodl::tool {

namespace {

struct DumpArgs {
    std::vector<std::string> files;
    inspect::DumpOptions options;
};

int RunDump(const DumpArgs& a) {
    if (a.files.size() > 1 && !a.options.check)
        return Fail("dump lists one file; --check checks several", ExitUsage);
    if (std::count(a.files.begin(), a.files.end(), "-") > 1)
        return Fail("standard input can be read only once", ExitUsage);
    if (int error = 0; !StandardOutputOpen(error)) return CannotWriteStandardOutput(error);
    CheckedOutput buffer(STDOUT_FILENO);
    std::ostream out(&buffer);
    inspect::OpenOptions open;
    open.makeScratch = &MakeScratchFile;
    open.writeAll = &WriteAll;
    int worst = ExitConverted;
    for (const std::string& name : a.files) {
        inspect::FileBytes file;
        std::string reason;
        if (!file.Open(name, open, reason)) {
            worst = std::max(worst, Fail(CannotOpen(name, reason), ExitUsage));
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
    d->add_option("file", dump->files,
                  "The SCODL file ('-' reads standard input); --check takes several")
        ->required();
    d->add_flag("-v,--verbose", dump->options.verbose, "Also list every point of each polygon");
    CLI::Option* json = d->add_flag("--json", dump->options.json,
                                    "Write JSON Lines: one JSON object per line and record");
    d->add_flag("--check", dump->options.check,
                "List nothing; exit 1 with the first fault of each malformed file")
        ->excludes(json);
    d->footer("Exit status: 0 well formed, 1 a malformed file or output that cannot be "
              "written, 2 usage error or a file that cannot be read.");
    d->callback([dump, exitCode] { *exitCode = RunDump(*dump); });
}

} // namespace scodl::tool
