// The filter's conversion loop and the plain model of it, run on the same
// metafile in loads of their own, each through a writer that notes its
// calls: what one side did and the other did not is their first difference.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "conversion_model.h"
#include "filter/filter_load.h"
#include "recording_writer.h"

namespace scodl::test {

// How a conversion of the pair is run: where the host's handle stands in
// the file, the report the host answers with 0 (1 = the first; 0: none),
// and the faults of the platform (the n-th allocation or lock refused, the
// bytes the output takes; 0 and -1: none).
struct PairRun {
    size_t start = 0;
    uint32_t stopAt = 0;
    uint32_t failAllocation = 0;
    uint32_t failLock = 0;
    int64_t writeBudget = -1;
};

// What a host and its user see of one conversion.
struct Seen {
    int result = -1;
    std::vector<WriterEvent> events; // the writer's calls, the rows, the reports, the boxes
    std::string output;              // the SCODL file as it was left
};

namespace pair {

// Every box the user would see, noted among the calls.
class NotingSink : public MessageSink {
  public:
    void MessageBox(WindowHandle, const char* text, const char* caption, uint16_t) override {
        EventLog::Current()->Note("box", {}, std::string(caption) + ": " + text, 0);
    }
};

inline int MemoryFileHolding(const std::string& bytes, size_t at) {
    const int fd = memfd_create("conversion-pair", 0);
    if (fd < 0) return -1;
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    lseek(fd, static_cast<off_t>(at), SEEK_SET);
    return fd;
}

inline std::string Contents(int fd) {
    std::string s;
    char buf[65536];
    for (off_t at = 0;;) {
        const ssize_t n = pread(fd, buf, sizeof buf, at);
        if (n <= 0) break;
        s.append(buf, static_cast<size_t>(n));
        at += n;
    }
    return s;
}

// The host of both sides: notes each report with the place it was made
// at, and answers 0 to the chosen one.
struct Host {
    uint32_t stopAt = 0;
    uint32_t reports = 0;
    const InputStream* fast = nullptr; // the filter's stream, for its place

    uint16_t Answer(uint16_t percent, int64_t position) {
        const uint16_t answer = ++reports == stopAt ? 0 : 1;
        NoteReport(percent, position, answer);
        return answer;
    }
    static uint16_t FromLoop(void* ctx, uint16_t, void* data) {
        auto* h = static_cast<Host*>(ctx);
        return h->Answer(*static_cast<uint16_t*>(data), h->fast->Tell());
    }
    static uint16_t FromModel(void* ctx, uint16_t percent, int64_t position) {
        return static_cast<Host*>(ctx)->Answer(percent, position);
    }
};

// One load on a memory output, its faults set; runs `convert` between the
// opening and the finishing writes, as FILTERPROCESS does.
template <class Convert> Seen RunOnLoad(const PairRun& run, Convert convert) {
    Seen seen;
    EventLog log;
    EventLog::Current() = &log;
    NotingSink sink;
    // A load holds both streams' buffers: on the heap, not the stack.
    const auto load = std::make_unique<FilterLoad>();
    FilterLoad& f = *load;
    f.platform.sink = &sink;
    f.platform.memory.FailAllocation(run.failAllocation);
    f.platform.memory.FailLock(run.failLock);
    f.platform.faults.writeBudget = run.writeBudget;
    const int out = memfd_create("conversion-pair-out", 0);
    const int keep = dup(out);
    if (!OpenOutput(f.writer, out)) {
        seen.result = 0;
        close(out);
    } else if (convert(f)) {
        seen.result = FinishImage(f.writer); // closes the output
    } else {
        AbandonOutput(f.writer);
        close(out);
        seen.result = 0;
    }
    seen.output = Contents(keep);
    close(keep);
    seen.events = std::move(log.events);
    EventLog::Current() = nullptr;
    return seen;
}

} // namespace pair

// The filter's loop on the metafile.
inline Seen RunLoop(const std::string& metafile, const PairRun& run) {
    return pair::RunOnLoad(run, [&](FilterLoad& f) {
        const int in = pair::MemoryFileHolding(metafile, run.start);
        pair::Host host{run.stopAt, 0, &f.reader.in};
        const ProgressLink link{pair::Host::FromLoop, &host};
        const Status ok = RunConversionWith<RecordingOps>(f.reader, f.writer, link, in);
        if (!ok) {
            AbandonInput(f.reader, f.platform.memory);
            close(in);
        }
        return ok != 0;
    });
}

// The model on the metafile.
inline Seen RunModel(const std::string& metafile, const PairRun& run) {
    return pair::RunOnLoad(run, [&](FilterLoad& f) {
        pair::Host host{run.stopAt, 0, nullptr};
        model::Conversion<RecordingOps> c(metafile, run.start, f.writer,
                                          model::Host{pair::Host::FromModel, &host});
        return c.Run() != 0;
    });
}

// The first difference between the loop and the model on the metafile,
// described; empty when they agree in every event, the result and the file.
inline std::string FirstDifference(const std::string& metafile, const PairRun& run) {
    const Seen a = RunLoop(metafile, run);
    const Seen b = RunModel(metafile, run);
    const size_t n = a.events.size() < b.events.size() ? a.events.size() : b.events.size();
    for (size_t i = 0; i < n; ++i)
        if (!(a.events[i] == b.events[i]))
            return "event " + std::to_string(i) + ": the loop " + Describe(a.events[i]) +
                   ", the model " + Describe(b.events[i]);
    if (a.events.size() != b.events.size()) {
        const bool loopLonger = a.events.size() > b.events.size();
        const WriterEvent& extra = loopLonger ? a.events[n] : b.events[n];
        return std::string("event ") + std::to_string(n) + ": only the " +
               (loopLonger ? "loop " : "model ") + Describe(extra);
    }
    if (a.result != b.result)
        return "result: the loop " + std::to_string(a.result) + ", the model " +
               std::to_string(b.result);
    if (a.output != b.output)
        return "output: the loop " + std::to_string(a.output.size()) + " bytes, the model " +
               std::to_string(b.output.size());
    return "";
}

} // namespace scodl::test
