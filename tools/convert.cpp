// "scodl convert": the options, the plan of jobs, and running them one at a time or in parallel.
#include "convert.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "console.h"
#include "convert_job.h"
#include "file_io.h"
#include "folders.h"
#include "input_file.h"
#include "interrupt.h"
#include "output_target.h"
#include "standard_output.h"

namespace scodl::tool {

namespace {

// A stream input is copied at most this far by default, and never past
// half the free space where its copy goes.
constexpr uint64_t kStreamLimit = uint64_t{4} << 30;

struct Plan {
    std::deque<Job> jobs; // a deque: jobs stay in place while workers hold them
    JobSettings settings;
    BatchMeter meter;
};

// A size as CLI11 reads one (800M, 2G, 2GB, 2GiB, 800MiB: every unit a power
// of 1024), with the tool's words for one that is none.
CLI::Validator SizeValue() {
    const CLI::AsSizeValue sizes(false);
    return CLI::Validator(
        [sizes](std::string& text) {
            if (text.empty()) return std::string("must not be empty");
            try {
                if (sizes(text).empty()) return std::string();
            } catch (const CLI::ValidationError&) {}
            return std::string("not a size, such as 800M, 2G or 2GiB");
        },
        "");
}

int Usage(const std::string& message) {
    std::fprintf(stderr, "scodl: %s\n", message.c_str());
    return ExitUsage;
}

// The checks of the options alone; 0 when they go together.
int CheckOptions(const ConvertOptions& o, uint64_t& streamLimit) {
    if (o.inputs.empty())
        return Usage("no metafile to convert: name one, or give one on standard input "
                     "(scodl convert --help)");
    // Without -o or -d standard input's output is standard output.
    const bool toStandardOutput =
        o.output == "-" || (o.output.empty() && o.folder.empty() &&
                            std::count(o.inputs.begin(), o.inputs.end(), "-") > 0);
    if (o.json && toStandardOutput)
        return Usage("--json writes its lines to standard output; name the output with -o FILE "
                     "or -d DIR");
    if (!o.output.empty() && o.inputs.size() > 1)
        return Usage("-o takes one input; use -d for several");
    if (!o.output.empty() && !o.folder.empty()) return Usage("-o and -d exclude each other");
    if (o.jobs < 1 || (o.keepState && o.jobs > 1))
        return Usage("--keep-state converts in one load, one file at a time (-j 1)");
    if (std::count(o.inputs.begin(), o.inputs.end(), "-") > 1)
        return Usage("standard input can be converted only once");
    if (int error = 0; o.json && !StandardOutputOpen(error))
        return Usage("standard output is closed; --json writes its lines there");
    streamLimit =
        o.maxInputGiven ? o.maxInput : std::min(kStreamLimit, FreeSpace(ScratchFolder()) / 2);
    return 0;
}

// What applies to the whole run is checked once, before any job: the
// output folder, standard output, two inputs that would write one output.
// Empty when the run may go ahead, else the one-line reason.
std::string CheckPlan(const ConvertOptions& o, const Plan& plan) {
    std::string error;
    if (!o.folder.empty()) {
        if (!MakeFolders(o.folder, error)) return error;
        struct stat st;
        if (::stat(o.folder.c_str(), &st) != 0)
            return "cannot use the folder " + Quoted(o.folder) + ": " + std::strerror(errno);
        if (!S_ISDIR(st.st_mode)) return Quoted(o.folder) + " is not a folder";
        if (!CanCreateIn(o.folder, error)) return error;
    }
    std::vector<OutputPlace> places;
    for (const Job& job : plan.jobs) {
        OutputPlace place;
        if (!PlaceOfOutput(job.output, place, error)) return error;
        if (place.standardOutput) {
            if (StartedWith().outputClosed)
                return "standard output is closed; name the output with -o FILE";
            if (::isatty(STDOUT_FILENO))
                return "standard output is a terminal, which can't take a SCODL file; use -o "
                       "FILE or a pipe";
        }
        places.push_back(place);
    }
    // Two inputs that would write one output: the first file would be lost.
    for (size_t i = 0; i < places.size(); ++i) {
        for (size_t j = i + 1; j < places.size(); ++j) {
            if (!(places[i] == places[j])) continue;
            return Quoted(plan.jobs[i].input) + " and " + Quoted(plan.jobs[j].input) +
                   " would both be written to " + Quoted(plan.jobs[j].output);
        }
    }
    // The folders of a tree's outputs under -d.
    for (const Job& job : plan.jobs) {
        const size_t slash = job.output.rfind('/');
        if (!o.folder.empty() && slash != std::string::npos &&
            !MakeFolders(job.output.substr(0, slash), error))
            return error;
    }
    return "";
}

// Standard input is read here, before the conversions start, where an
// interrupt reaches the read rather than in a worker of -j.
void ReadStandardInput(Plan& plan, Console& console, bool quiet) {
    for (Job& job : plan.jobs) {
        if (job.input != "-") continue;
        if (::isatty(STDIN_FILENO) && !quiet)
            console.Line("scodl: waiting for a metafile on standard input (Ctrl-D ends it)");
        job.opened = std::make_unique<InputFile>();
        std::string error;
        if (!job.opened->Open("-", plan.settings.streamLimit, error)) {
            job.opened.reset();
            job.openFailed = true;
            job.status = ExitUsage;
            if (Interrupted() != 0) continue;
            if (plan.settings.json) ReportUnconverted(console, job, "not opened", error);
            console.Line("scodl: " + error);
        }
    }
}

uint64_t InputBytes(const Job& job) {
    if (job.opened != nullptr) return job.opened->Size();
    struct stat st;
    return ::stat(job.input.c_str(), &st) == 0 && S_ISREG(st.st_mode)
               ? static_cast<uint64_t>(st.st_size)
               : 0;
}

void RunOneAtATime(const ConvertOptions& o, Plan& plan, Console& console) {
    Library shared;
    for (Job& job : plan.jobs) {
        if (Interrupted() != 0) break;
        if (job.openFailed) continue;
        if (o.keepState) {
            job.status = ConvertOne(shared, job, plan.settings, console);
        } else {
            Library fresh;
            job.status = ConvertOne(fresh, job, plan.settings, console);
        }
    }
}

// Workers take the next job in turn, each in a fresh load. An interrupt is
// passed on to every worker until it has ended, whatever call it is blocked
// in (opening a named pipe with no writer, reading one that sends nothing).
// Descriptors one conversion holds at once: the input and its copy for the
// filter, the temporary output and its copy, and a scratch file.
constexpr rlim_t kDescriptorsPerJob = 6;
// Those the tool keeps for itself: the standard three and a few more.
constexpr rlim_t kDescriptorsKept = 16;

// As many workers as the descriptor limit allows, raised first to its hard
// limit; told once when that is fewer than asked for, unless quiet.
size_t WorkersAllowed(size_t wanted, bool quiet, Console& console) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return wanted;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    const rlim_t room = limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > (rlim_t{1} << 30)
                            ? rlim_t{1} << 30
                            : limit.rlim_cur;
    const size_t most = room > kDescriptorsKept + kDescriptorsPerJob
                            ? static_cast<size_t>((room - kDescriptorsKept) / kDescriptorsPerJob)
                            : 1;
    if (wanted <= most) return wanted;
    if (!quiet)
        console.Line("scodl: -j " + std::to_string(wanted) + " lowered to " + std::to_string(most) +
                     ": the limit of " + std::to_string(room) +
                     " open files allows no more (ulimit -n raises it)");
    return most;
}

void RunInParallel(const ConvertOptions& o, Plan& plan, Console& console) {
    plan.meter.files = plan.jobs.size();
    for (const Job& job : plan.jobs)
        plan.meter.bytes += InputBytes(job);
    plan.settings.meter = &plan.meter;

    std::atomic<size_t> next{0};
    std::mutex mutex;
    std::condition_variable ended;
    size_t running = 0;
    std::vector<std::thread> workers;
    const size_t n =
        WorkersAllowed(std::min(plan.jobs.size(), static_cast<size_t>(o.jobs)), o.quiet, console);
    running = n;
    for (size_t t = 0; t < n; ++t) {
        workers.emplace_back([&] {
            for (size_t i; (i = next++) < plan.jobs.size() && Interrupted() == 0;) {
                Job& job = plan.jobs[i];
                if (!job.openFailed) {
                    Library fresh;
                    job.status = ConvertOne(fresh, job, plan.settings, console);
                }
                ++plan.meter.done;
                console.Batch(plan.meter);
            }
            std::lock_guard<std::mutex> lock(mutex);
            --running;
            ended.notify_all();
        });
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (running > 0) {
            ended.wait_for(lock, std::chrono::milliseconds(50));
            if (Interrupted() == 0) continue;
            // Again and again: a worker may be just about to block.
            for (std::thread& w : workers)
                InterruptThread(w);
        }
    }
    for (std::thread& w : workers)
        w.join();
    console.EndProgress();
}

} // namespace

std::string DefaultOutput(const std::string& input, const std::string& folder) {
    std::string name = input == "-" ? (folder.empty() ? "-" : "stdin") : input;
    if (name == "-") return name;
    const size_t slash = name.rfind('/');
    const size_t base = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = name.rfind('.');
    // The extension is what follows the last dot of the base name, unless
    // that dot is the base name's first character.
    if (dot != std::string::npos && dot > base) name.erase(dot);
    name += ".scodl";
    if (folder.empty()) return name;
    const std::string file = name.substr(base);
    return folder.back() == '/' ? folder + file : folder + "/" + file;
}

int RunConvert(ConvertOptions o) {
    Plan plan;
    // No input named: standard input, unless a user at a terminal would
    // have to type a metafile.
    if (o.inputs.empty() && !::isatty(STDIN_FILENO)) o.inputs.push_back("-");
    if (int usage = CheckOptions(o, plan.settings.streamLimit)) return usage;
    Console console(ProgressFor(o.quiet));
    // Folders that cannot be read are failures of the run; what is in the
    // others is converted all the same.
    size_t unread = 0;
    for (const std::string& input : o.inputs) {
        Tree tree;
        std::string error;
        if (!FilesIn(input, o.recursive, {".mf"}, tree, error)) return Usage(error);
        for (const std::string& line : tree.skipped)
            console.Line("scodl: " + line);
        for (const std::string& line : tree.unread)
            console.Line("scodl: " + line);
        unread += tree.unread.size();
        if (!tree.folder) {
            Job& job = plan.jobs.emplace_back();
            job.input = input;
            job.output = o.output.empty() ? DefaultOutput(input, o.folder) : o.output;
            continue;
        }
        if (!o.output.empty()) return Usage("-o takes one input; use -d for a tree");
        // A tree keeps its sub-folders under -d; without it each output
        // goes next to its input.
        for (const std::string& relative : tree.files) {
            Job& job = plan.jobs.emplace_back();
            job.input = Joined(input, relative);
            job.output = o.folder.empty() ? DefaultOutput(job.input, "")
                                          : Joined(o.folder, DefaultOutput(relative, ""));
        }
    }
    if (plan.jobs.empty()) {
        if (unread > 0) return ExitFailed;
        return Usage("no metafile (*.mf) in " + Quoted(o.inputs.front()));
    }
    plan.settings.json = o.json;
    // A run refused as a whole still gives every input its line.
    if (const std::string refused = CheckPlan(o, plan); !refused.empty()) {
        if (o.json)
            for (Job& job : plan.jobs)
                ReportUnconverted(console, job, "not converted", refused);
        return Usage(refused);
    }

    InstallInterruptHandlers();
    plan.settings.newFileMode = NewFileMode();
    plan.settings.keepPartial = o.keepPartial;
    plan.settings.strict = o.strict;
    plan.settings.verbose = o.verbose;
    ReadStandardInput(plan, console, o.quiet);
    if (o.jobs == 1)
        RunOneAtATime(o, plan, console);
    else
        RunInParallel(o, plan, console);

    if (Interrupted() != 0) {
        // Those that never had their turn, when anything still reads the lines.
        if (o.json && Interrupted() != SIGPIPE)
            for (Job& job : plan.jobs)
                if (!job.reported) ReportUnconverted(console, job, "interrupted", "interrupted");
        return Interruption();
    }
    int worst = unread > 0 || console.OutFailed() ? ExitFailed : ExitConverted;
    size_t converted = 0;
    for (const Job& job : plan.jobs) {
        worst = std::max(worst, job.status);
        converted += job.status == ExitConverted ? 1 : 0;
    }
    // The count of a batch; under -q only when something went wrong.
    if ((plan.jobs.size() > 1 || unread > 0) && !(o.quiet && worst == ExitConverted)) {
        std::string line = std::to_string(converted) + " converted, " +
                           std::to_string(plan.jobs.size() - converted) + " not converted";
        if (unread > 0)
            line += ", " + std::to_string(unread) + (unread == 1 ? " folder" : " folders") +
                    " not read";
        console.Line(line);
    }
    return worst;
}

std::function<int()> AddConvertCommand(CLI::App& app) {
    auto options = std::make_shared<ConvertOptions>();
    ConvertOptions& o = *options;
    CLI::App* cmd = app.add_subcommand("convert", "Convert host metafiles to SCODL files");
    cmd->add_option("FILE", o.inputs,
                    "Metafiles to convert, and with -r folders of them ('-' or none: standard "
                    "input, when it is not a terminal)");
    // An empty path must not pass for "not given".
    const CLI::Validator path(
        [](std::string& s) { return s.empty() ? std::string("must not be empty") : std::string(); },
        "");
    cmd->add_option("-o,--output", o.output,
                    "Output file for a single input ('-' writes standard output)")
        ->check(path)
        ->type_name("FILE");
    cmd->add_option("-d,--directory", o.folder,
                    "Put every output in this folder, made when it is missing")
        ->check(path)
        ->type_name("DIR");
    cmd->add_flag("--keep-state", o.keepState,
                  "Convert all inputs in one load of the filter, in order (the colour table, "
                  "line end and fill colour carry over)");
    cmd->add_option("-j,--jobs", o.jobs, "Convert this many files at once (fresh loads only)")
        ->check(CLI::Validator(
            [](std::string& s) {
                const bool digits =
                    !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
                if (digits && s.find_first_not_of('0') != std::string::npos) return std::string();
                return std::string("must be 1 or more");
            },
            ""))
        ->type_name("N");
    cmd->add_flag("--keep-partial", o.keepPartial,
                  "Leave the incomplete output of a failed conversion at the output path");
    cmd->add_option_function<uint64_t>(
           "--max-input",
           [&o](const uint64_t& bytes) {
               o.maxInput = bytes;
               o.maxInputGiven = true;
           },
           "Copy at most SIZE bytes of an input that is a stream (standard input, a pipe), such "
           "as 800M, 2G, 2GB or 2GiB (all powers of 1024); by default 4G or half the free space "
           "of $TMPDIR, whichever is less")
        ->transform(SizeValue())
        ->type_name("SIZE");
    cmd->add_flag("-q,--quiet", o.quiet,
                  "No progress on the terminal, and not a word when everything converts: only "
                  "failures and warnings speak");
    cmd->add_flag("-v,--verbose", o.verbose,
                  "List each loss where it was met: its byte offset and command word (the first " +
                      std::to_string(kLossesListed) +
                      ", and a count of the rest); for an input that is not converted, the "
                      "losses of the part read");
    cmd->add_flag("--strict", o.strict,
                  "Fail a conversion that loses anything (unknown words, malformed numbers, "
                  "dropped commands, clamped coordinates...); its output is not kept");
    cmd->add_flag("-r,--recursive", o.recursive,
                  "Convert every metafile (*.mf) in the folders named, with their sub-folders, "
                  "which -d keeps; a folder that cannot be read is a failure");
    cmd->add_flag("--json", o.json,
                  "One JSON line per input on standard output, whatever happens to it: input, "
                  "output, outcome, reason, losses by kind, bytes in and out, milliseconds (so "
                  "the SCODL files go to -o FILE or -d DIR)");
    cmd->footer("By default each input is converted in a fresh load of the filter and written to "
                "its path with the extension replaced by .scodl ('-' to standard output). Every "
                "input that is not converted gets a line saying why, and one that lost drawing "
                "a warning line that counts each kind of loss; with several inputs a last line "
                "counts them. A reader of standard output that goes away ends the tool quietly, "
                "as SIGPIPE ends a process.\n"
                "Examples:\n"
                "  scodl convert drawing.mf\n"
                "  scodl convert -r drawings/ -d out/ -j 4 --strict\n"
                "  scodl convert --json -q -d out/ *.mf > report.jsonl\n"
                "Exit status: 0 all converted, 1 a conversion failed (or a folder could not be "
                "read, or standard output not written), 2 usage error or a file that cannot be "
                "opened, 130/143 interrupted.");
    return [options] { return RunConvert(*options); };
}

} // namespace scodl::tool
