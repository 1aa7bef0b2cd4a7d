// One conversion of "scodl convert", and what it tells of its input.
#include "convert_job.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "interrupt.h"
#include "output_target.h"
#include "standard_output.h"

namespace scodl::tool {

namespace {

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
    Console* console;
    const std::string* name;
    uint64_t bytes;
    BatchMeter* meter;
    uint64_t counted = 0; // of bytes, added to the batch meter
    uint16_t last = 0xFFFF;

    static uint16_t Report(void* ctx, uint16_t request, void* data) {
        if (request != SCODL_REQUEST_PROGRESS) return 1;
        if (Interrupted() != 0) return 0; // stop quickly; the output is discarded
        auto* p = static_cast<Progress*>(ctx);
        if (!p->console->ShowsProgress()) return 1;
        const uint16_t percent = *static_cast<uint16_t*>(data);
        if (percent == p->last) return 1;
        p->last = percent;
        if (p->meter == nullptr) {
            p->console->Progress(*p->name, percent, p->bytes);
            return 1;
        }
        p->Count(p->bytes * (percent > 100 ? 100 : percent) / 100);
        return 1;
    }
    void Count(uint64_t upTo) {
        if (meter == nullptr || upTo <= counted) return;
        meter->read += upTo - counted;
        counted = upTo;
        console->Batch(*meter);
    }
};

// One warning line that names each kind of loss with its count, and with
// --verbose the first losses one a line, where they were met.
void WarnOfLosses(const Losses& lost, const std::string& name, const JobSettings& settings,
                  Console& console) {
    if (!lost.Any()) return;
    console.Line(name + ": warning: " + DescribeLosses(lost));
    const uint64_t listed =
        std::min<uint64_t>({lost.eventsKept, static_cast<uint64_t>(settings.verboseLines)});
    for (uint64_t i = 0; i < listed; ++i)
        console.Line(name + ": " + DescribeLoss(lost.events[i]));
    if (settings.verboseLines > 0 && lost.eventsMet > listed)
        console.Line(name + ": ... and " + std::to_string(lost.eventsMet - listed) +
                     (lost.eventsMet - listed == 1 ? " more loss" : " more losses"));
}

// The JSON line of one input, for scripts.
void ReportJson(Console& console, const Job& job, const char* outcome, const std::string& reason,
                const Losses* lost, uint64_t bytesIn, std::chrono::steady_clock::time_point start) {
    nlohmann::json line;
    line["input"] = job.input;
    line["output"] = job.output;
    line["outcome"] = outcome;
    line["reason"] = reason;
    nlohmann::json kinds = nlohmann::json::object();
    if (lost != nullptr)
        for (int k = 0; k < kLossKinds; ++k)
            if (const uint64_t n = lost->Count(static_cast<LossKind>(k)))
                kinds[LossKindName(static_cast<LossKind>(k))] = n;
    line["losses"] = kinds;
    line["bytes_in"] = bytesIn;
    struct stat st;
    line["bytes_out"] = std::string(outcome) == "converted" && job.output != "-" &&
                                ::stat(job.output.c_str(), &st) == 0
                            ? static_cast<uint64_t>(st.st_size)
                            : 0;
    line["milliseconds"] = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - start)
                               .count();
    console.Out(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

int Fail(Console& console, const std::string& message, int status) {
    console.Line("scodl: " + message);
    return status;
}

} // namespace

int ConvertOne(Library& lib, Job& job, const JobSettings& settings, Console& console) {
    const auto start = std::chrono::steady_clock::now();
    const std::string& name = job.input;
    std::string error;
    const auto cannot = [&](int status) {
        if (settings.json) ReportJson(console, job, "not opened", error, nullptr, 0, start);
        if (Interrupted() != 0) return ExitFailed;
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
        const std::string reason = std::strerror(errno);
        if (in >= 0) ::close(in);
        return Fail(console, "cannot convert " + Quoted(name) + ": " + reason, ExitUsage);
    }

    const std::string shown = job.Shown();
    LineSink sink(console, shown);
    Progress progress{&console, &shown, input->Size(), settings.meter};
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
    std::string reason = result == 1 ? std::string() : lib.LastReason();
    // --strict: the first loss fails the conversion as a failed write would.
    if (result == 1 && settings.strict && lost.Any())
        reason = lost.eventsKept > 0 ? DescribeLoss(lost.events[0]) : DescribeLosses(lost);
    if (!reason.empty()) {
        console.Line(shown + ": not converted: " + reason);
        WarnOfLosses(lost, shown, settings, console);
        target.Discard(settings.keepPartial);
        if (settings.json)
            ReportJson(console, job, "not converted", reason, &lost, input->Size(), start);
        return ExitFailed;
    }
    WarnOfLosses(lost, shown, settings, console);
    if (!target.Commit(error)) {
        if (settings.json)
            ReportJson(console, job, "not converted", error, &lost, input->Size(), start);
        return Interrupted() != 0 ? ExitFailed : Fail(console, error, ExitFailed);
    }
    if (settings.json) ReportJson(console, job, "converted", "", &lost, input->Size(), start);
    return ExitConverted;
}

} // namespace scodl::tool
