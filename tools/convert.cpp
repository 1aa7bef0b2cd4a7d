#include "convert.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "console.h"
#include "input_file.h"
#include "interrupt.h"
#include "output_target.h"
#include "scodl/library.hpp"

namespace scodl::tool {

namespace {

constexpr uint16_t kRequestProgress = SCODL_REQUEST_PROGRESS;

// The filter's boxes as lines "INPUT: CAPTION: TEXT".
class LineSink final : public MessageSink {
  public:
    LineSink(Console& console, const std::string& input) : console_(console), input_(input) {}
    void MessageBox(WindowHandle, const char* text, const char* caption, uint16_t) override {
        console_.Line(input_ + ": " + caption + ": " + text);
    }

  private:
    Console& console_;
    const std::string& input_;
};

struct Progress {
    Console* console;
    const std::string* input;

    static uint16_t Report(void* ctx, uint16_t request, void* data) {
        auto* p = static_cast<Progress*>(ctx);
        if (request != kRequestProgress) return 1;
        if (Interrupted() != 0) return 0; // stop quickly; the output is discarded
        p->console->Progress(*p->input, *static_cast<uint16_t*>(data));
        return 1;
    }
};

struct Job {
    std::string input;
    std::string output;
    int status = ExitConverted;
    bool done = false; // standard input that could not be read
    // Standard input, opened (and copied) before the conversions start.
    std::unique_ptr<InputFile> opened;
};

int Fail(Console& console, const std::string& message, int status) {
    console.Line("scodl: " + message);
    return status;
}

int ConvertOne(Library& lib, Job& job, const ConvertOptions& o, Console& console, mode_t mode) {
    const std::string& name = job.input;
    std::string error;
    std::unique_ptr<InputFile> input = std::move(job.opened);
    if (input == nullptr) {
        input = std::make_unique<InputFile>();
        if (!input->Open(name, error)) {
            if (Interrupted() != 0) return ExitFailed;
            return Fail(console, error, ExitUsage);
        }
    }

    OutputTarget target;
    if (!target.Open(job.output, input->Identity(), mode, error)) {
        if (Interrupted() != 0) return ExitFailed;
        return Fail(console, error, ExitUsage);
    }
    // The filter closes what it is given when it finishes; the input and
    // the target keep their own descriptors.
    const int in = ::fcntl(input->Descriptor(), F_DUPFD_CLOEXEC, 0);
    const int out = in < 0 ? -1 : ::fcntl(target.Descriptor(), F_DUPFD_CLOEXEC, 0);
    if (out < 0) {
        const std::string reason = std::strerror(errno);
        if (in >= 0) ::close(in);
        return Fail(console, "cannot convert '" + name + "': " + reason, ExitUsage);
    }

    LineSink sink(console, name);
    Progress progress{&console, &name};
    lib.SetMessageSink(&sink);
    lib.Initialize(&Progress::Report, &progress);
    const uint16_t result = lib.Process(in, out);
    lib.SetMessageSink(nullptr);
    console.EndProgress();
    if (!lib.DescriptorsClosed()) {
        ::close(in);
        ::close(out);
    }

    if (Interrupted() != 0) {
        target.Discard(false);
        return ExitFailed;
    }
    if (result != 1) {
        target.Discard(o.keepPartial);
        return ExitFailed;
    }
    if (!target.Commit(error))
        return Interrupted() != 0 ? ExitFailed : Fail(console, error, ExitFailed);
    return ExitConverted;
}

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

std::string DefaultOutput(const std::string& input, const std::string& folder) {
    std::string name = input == "-" ? (folder.empty() ? "-" : "stdin") : input;
    if (name == "-") return name;
    const size_t slash = name.rfind('/');
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1))
        name.erase(dot);
    name += ".scodl";
    if (folder.empty()) return name;
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    return folder.back() == '/' ? folder + base : folder + "/" + base;
}

int RunConvert(const ConvertOptions& o) {
    if (o.inputs.empty()) return ExitUsage;
    if (!o.output.empty() && o.inputs.size() > 1) {
        std::fprintf(stderr, "scodl: -o takes one input; use -d for several\n");
        return ExitUsage;
    }
    if (!o.output.empty() && !o.folder.empty()) {
        std::fprintf(stderr, "scodl: -o and -d exclude each other\n");
        return ExitUsage;
    }
    if (o.jobs < 1 || (o.keepState && o.jobs > 1)) {
        std::fprintf(stderr,
                     "scodl: --keep-state converts in one load, one file at a time (-j 1)\n");
        return ExitUsage;
    }
    if (std::count(o.inputs.begin(), o.inputs.end(), "-") > 1) {
        std::fprintf(stderr, "scodl: standard input can be converted only once\n");
        return ExitUsage;
    }

    InstallInterruptHandlers();
    const mode_t mode = NewFileMode();
    const bool bar = !o.quiet && o.jobs == 1 && ::isatty(STDERR_FILENO);
    Console console(bar);

    std::vector<Job> jobs;
    for (const std::string& input : o.inputs) {
        Job& job = jobs.emplace_back();
        job.input = input;
        job.output = o.output.empty() ? DefaultOutput(input, o.folder) : o.output;
    }
    // Two inputs that would write one output: the first file would be lost.
    for (size_t i = 0; i < jobs.size(); ++i) {
        for (size_t j = i + 1; j < jobs.size(); ++j) {
            if (jobs[i].output != jobs[j].output) continue;
            std::fprintf(stderr, "scodl: '%s' and '%s' would both be written to '%s'\n",
                         jobs[i].input.c_str(), jobs[j].input.c_str(), jobs[i].output.c_str());
            return ExitUsage;
        }
    }
    for (Job& job : jobs) {
        const std::string& input = job.input;
        if (input != "-") continue;
        // Read here, where an interrupt reaches the read, rather than in a
        // worker of -j.
        job.opened = std::make_unique<InputFile>();
        std::string error;
        if (!job.opened->Open(input, error)) {
            job.opened.reset();
            job.status = Interrupted() != 0 ? ExitFailed : Fail(console, error, ExitUsage);
            job.done = true;
        }
    }

    if (o.jobs == 1) {
        Library shared;
        for (Job& job : jobs) {
            if (Interrupted() != 0) break;
            if (job.done) continue;
            if (o.keepState) {
                job.status = ConvertOne(shared, job, o, console, mode);
            } else {
                Library fresh;
                job.status = ConvertOne(fresh, job, o, console, mode);
            }
        }
    } else {
        std::atomic<size_t> next{0};
        std::vector<std::thread> workers;
        const size_t n = std::min(jobs.size(), static_cast<size_t>(o.jobs));
        for (size_t t = 0; t < n; ++t) {
            workers.emplace_back([&] {
                for (size_t i; (i = next++) < jobs.size() && Interrupted() == 0;) {
                    if (jobs[i].done) continue;
                    Library fresh;
                    jobs[i].status = ConvertOne(fresh, jobs[i], o, console, mode);
                }
            });
        }
        for (std::thread& w : workers)
            w.join();
    }

    if (int sig = Interrupted()) {
        console.Line("scodl: interrupted");
        return 128 + sig;
    }
    int worst = ExitConverted;
    for (const Job& job : jobs)
        worst = std::max(worst, job.status);
    return worst;
}

void AddConvertCommand(CLI::App& app, ConvertOptions& o, int* exitCode) {
    CLI::App* cmd = app.add_subcommand("convert", "Convert host metafiles to SCODL files");
    cmd->add_option("INPUT", o.inputs, "Metafiles to convert ('-' reads standard input)")
        ->required();
    // An empty path must not pass for "not given".
    const CLI::Validator path(
        [](std::string& s) { return s.empty() ? std::string("must not be empty") : std::string(); },
        "PATH");
    cmd->add_option("-o,--output", o.output,
                    "Output file for a single input ('-' writes standard output)")
        ->check(path);
    cmd->add_option("-d,--directory", o.folder, "Put every output in this folder")->check(path);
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
            "N"));
    cmd->add_flag("--keep-partial", o.keepPartial,
                  "Leave the incomplete output of a failed conversion at the output path");
    cmd->add_flag("-q,--quiet", o.quiet, "No progress bar");
    cmd->footer("By default each input is converted in a fresh load of the filter and written to "
                "its path with the extension replaced by .scodl ('-' to standard output).\n"
                "Exit status: 0 all converted, 1 a conversion failed, 2 usage error or a file "
                "that cannot be opened, 130/143 interrupted.");
    cmd->callback([&o, exitCode] { *exitCode = RunConvert(o); });
}

} // namespace scodl::tool
