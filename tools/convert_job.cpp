// One conversion of "scodl convert", and what it tells of its input.
#include "convert_job.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "interrupt.h"
#include "output_target.h"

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

// 1234567 as "1,234,567".
std::string Grouped(uint64_t n) {
    const std::string digits = std::to_string(n);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped.push_back(',');
        grouped.push_back(digits[i]);
    }
    return grouped;
}

std::string Plural(uint64_t n, const char* one, const char* many) {
    return Grouped(n) + " " + (n == 1 ? one : many);
}

void WarnOfLosses(const Losses& lost, const std::string& name, Console& console) {
    if (lost.pathsAtPointLimit > 0)
        console.Line(name + ": warning: " + Plural(lost.pathsAtPointLimit, "path", "paths") +
                     " dropped at the point limit (8,100 points of lines, 8,190 of curves)");
    if (lost.pathsWithoutMemory > 0)
        console.Line(name + ": warning: " + Plural(lost.pathsWithoutMemory, "path", "paths") +
                     " dropped for want of memory");
    if (lost.clampedCoordinates > 0)
        console.Line(name +
                     ": warning: " + Plural(lost.clampedCoordinates, "coordinate", "coordinates") +
                     " clamped to the edge of the SCODL frame " +
                     (lost.boxCentred ? "(they lie outside the header's box)"
                                      : "(the header's box is not centred on the origin)"));
}

int Fail(Console& console, const std::string& message, int status) {
    console.Line("scodl: " + message);
    return status;
}

} // namespace

int ConvertOne(Library& lib, Job& job, const JobSettings& settings, Console& console) {
    const std::string& name = job.input;
    std::string error;
    std::unique_ptr<InputFile> input = std::move(job.opened);
    if (input == nullptr) {
        input = std::make_unique<InputFile>();
        if (!input->Open(name, settings.streamLimit, error)) {
            if (Interrupted() != 0) return ExitFailed;
            return Fail(console, error, ExitUsage);
        }
    }

    OutputTarget target;
    if (!target.Open(job.output, input->Identity(), settings.newFileMode, error)) {
        if (Interrupted() != 0) return ExitFailed;
        return Fail(console, error, ExitUsage);
    }
    // The filter closes what it is given when it finishes, and after a
    // failure in its finishing writes too: it gets duplicates, and the input
    // and the target keep their own descriptors.
    const int in = ::fcntl(input->Descriptor(), F_DUPFD_CLOEXEC, 0);
    const int out = in < 0 ? -1 : ::fcntl(target.Descriptor(), F_DUPFD_CLOEXEC, 0);
    if (out < 0) {
        const std::string reason = std::strerror(errno);
        if (in >= 0) ::close(in);
        return Fail(console, "cannot convert '" + name + "': " + reason, ExitUsage);
    }

    const std::string shown = job.Shown();
    LineSink sink(console, shown);
    Progress progress{&console, &shown, input->Size(), settings.meter};
    lib.SetMessageSink(&sink);
    lib.Initialize(&Progress::Report, &progress);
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
    if (result != 1) {
        console.Line(shown + ": not converted: " + lib.LastReason());
        target.Discard(settings.keepPartial);
        return ExitFailed;
    }
    WarnOfLosses(lib.LastLosses(), shown, console);
    if (!target.Commit(error))
        return Interrupted() != 0 ? ExitFailed : Fail(console, error, ExitFailed);
    return ExitConverted;
}

} // namespace scodl::tool
