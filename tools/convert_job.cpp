// One conversion of "scodl convert", and what it tells of its input.
#include "convert_job.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "interrupt.h"
#include "json_lines.h"
#include "output_target.h"
#include "standard_output.h"

namespace scodl::tool {

namespace {

using Clock = std::chrono::steady_clock;

// The filter's boxes as lines "INPUT: CAPTION: TEXT".
class LineSink final : public MessageSink {
  public:
    LineSink(Console& console, std::string input) : console_(console), input_(std::move(input)) {}
    void MessageBox(WindowHandle, const char* text, const char* caption, uint16_t) override {
        console_.Line(input_ + ": " + caption + ": " + text);
    }

  private:
    Console& console_;
    std::string input_;
};

// The host's side of the progress reports: cheap when nothing is drawn,
// since the filter reports after every item.
struct Progress {
    // The output written so far is synced each time this much more of the
    // input has been read.
    static constexpr uint64_t kSyncStep = uint64_t{8} << 20;

    Console* console;
    const std::string* name;
    uint64_t bytes;
    BatchMeter* meter;
    OutputTarget* target;
    uint64_t counted = 0; // of bytes, added to the batch meter
    uint64_t synced = 0;  // of bytes read when the output was last synced
    uint16_t last = 0xFFFF;

    static uint16_t Report(void* ctx, uint16_t request, void* data) {
        if (request != SCODL_REQUEST_PROGRESS) return 1;
        if (Interrupted() != 0) return 0; // stop quickly; the output is discarded
        auto* p = static_cast<Progress*>(ctx);
        const uint16_t percent = *static_cast<uint16_t*>(data);
        if (percent == p->last) return 1;
        return p->Moved(percent);
    }
    // A new percentage, a hundred times a file: kept out of the report after
    // every item, which then saves no registers.
    __attribute__((noinline)) uint16_t Moved(uint16_t percent) {
        last = percent;
        const uint64_t read = bytes * (percent > 100 ? 100 : percent) / 100;
        if (read >= synced + kSyncStep) {
            synced = read;
            target->SyncSoFar();
        }
        if (!console->ShowsProgress()) return 1;
        if (meter == nullptr) {
            console->Progress(*name, percent, bytes);
            return 1;
        }
        Count(read);
        return 1;
    }
    void Count(uint64_t upTo) {
        if (meter == nullptr || upTo <= counted) return;
        meter->read += upTo - counted;
        counted = upTo;
        console->Batch(*meter);
    }
};

// What the JSON line of one input holds beyond its names and outcome.
struct Report {
    const char* outcome = "";
    std::string reason;
    const Losses* lost = nullptr;
    bool partial = false; // the losses are those of the part read before a failure
    uint64_t bytesIn = 0;
    Clock::time_point start = Clock::now();
};

// The JSON line of one input, for scripts.
void ReportJson(Console& console, Job& job, const Report& r) {
    nlohmann::json line;
    PutName(line, "input", job.input);
    PutName(line, "output", job.output);
    line["outcome"] = r.outcome;
    line["reason"] = r.reason;
    line["losses"] = r.lost != nullptr ? LossesJson(*r.lost) : nlohmann::json::object();
    line["losses_partial"] = r.partial;
    line["bytes_in"] = r.bytesIn;
    struct stat st;
    line["bytes_out"] = std::strcmp(r.outcome, "converted") == 0 && job.output != "-" &&
                                ::stat(job.output.c_str(), &st) == 0
                            ? static_cast<uint64_t>(st.st_size)
                            : 0;
    line["milliseconds"] =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - r.start).count();
    job.reported = true;
    console.Out(JsonText(line));
}

int Fail(Console& console, const std::string& message, int status) {
    console.Line("scodl: " + message);
    return status;
}

void TellLosses(Console& console, const std::string& shown, const Losses& lost, bool verbose,
                bool partial) {
    for (const std::string& line : LossLines(shown, lost, verbose, partial))
        console.Line(line);
}

} // namespace

void ReportUnconverted(Console& console, Job& job, const char* outcome, const std::string& reason) {
    Report r;
    r.outcome = outcome;
    r.reason = reason;
    ReportJson(console, job, r);
}

int ConvertOne(Library& lib, Job& job, const JobSettings& settings, Console& console) {
    Report report;
    const std::string& name = job.input;
    std::string error;
    const auto cannot = [&](int status) {
        if (Interrupted() != 0) return ExitFailed; // its line comes with the others'
        if (settings.json) {
            report.outcome = "not opened";
            report.reason = error;
            ReportJson(console, job, report);
        }
        return Fail(console, error, status);
    };
    std::unique_ptr<InputFile> input = std::move(job.opened);
    if (input == nullptr) {
        input = std::make_unique<InputFile>();
        if (!input->Open(name, settings.streamLimit, error)) return cannot(ExitUsage);
    }

    OutputTarget target;
    if (!target.Open(job.output, input->Identity(), settings.newFileMode, error))
        return cannot(ExitUsage);
    // The filter closes what it is given when it finishes, and after a
    // failure in its finishing writes too: it gets duplicates, and the input
    // and the target keep their own descriptors.
    const int in = ::fcntl(input->Descriptor(), F_DUPFD_CLOEXEC, 0);
    const int out = in < 0 ? -1 : ::fcntl(target.Descriptor(), F_DUPFD_CLOEXEC, 0);
    if (out < 0) {
        error = "cannot convert " + Quoted(name) + ": " + std::strerror(errno);
        if (in >= 0) ::close(in);
        return cannot(ExitUsage);
    }

    const std::string shown = job.Shown();
    LineSink sink(console, shown);
    Progress progress{&console, &shown, input->Size(), settings.meter, &target};
    lib.SetMessageSink(&sink);
    (void)lib.Initialize(&Progress::Report, &progress); // always 1
    const uint16_t result = lib.Process(in, out);
    lib.SetMessageSink(nullptr);
    if (settings.meter == nullptr) console.EndProgress();
    progress.Count(input->Size());
    if (!lib.DescriptorsClosed()) {
        ::close(in);
        ::close(out);
    }

    if (Interrupted() != 0) {
        target.Discard(false);
        return ExitFailed;
    }
    const Losses lost = lib.LastLosses();
    report.lost = &lost;
    report.bytesIn = input->Size();
    report.outcome = "not converted";
    // A conversion that failed read part of its input: its losses are told
    // only with -v, as those of that part.
    report.partial = result != 1;
    report.reason = result == 1 ? std::string() : lib.LastReason();
    // --strict: the first loss fails the conversion as a failed write would;
    // the warning then counts what the whole input lost.
    if (result == 1 && settings.strict && lost.Any())
        report.reason = lost.eventsKept > 0 ? DescribeLoss(lost.events[0]) : DescribeLosses(lost);
    if (!report.reason.empty()) {
        console.Line(shown + ": not converted: " + report.reason);
        TellLosses(console, shown, lost, settings.verbose, report.partial);
        target.Discard(settings.keepPartial);
        if (settings.json) ReportJson(console, job, report);
        return ExitFailed;
    }
    if (!target.Commit(error)) {
        if (Interrupted() != 0) return ExitFailed; // a standard output that went away too
        (void)Fail(console, error, ExitFailed);
        TellLosses(console, shown, lost, settings.verbose, true);
        report.reason = error;
        if (settings.json) ReportJson(console, job, report);
        return ExitFailed;
    }
    TellLosses(console, shown, lost, settings.verbose, false);
    report.outcome = "converted";
    if (settings.json) ReportJson(console, job, report);
    return ExitConverted;
}

} // namespace scodl::tool
