// Conversions through a load of the filter, each output checked by the reader.
#include "harness.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "files.h"
#include "inspect/reader.h"
#include "records.h"

namespace scodl::test {

// The request is logged before it is answered, so `requests` also holds those that get the default
// 1. `ctx` must point to a RecordingHost.
uint16_t RecordingHost::Proc(void* ctx, uint16_t request, void* data) {
    auto* h = static_cast<RecordingHost*>(ctx);
    h->requests.push_back(request);
    if (request == SCODL_REQUEST_PROGRESS) {
        h->progress.push_back(*static_cast<uint16_t*>(data));
        // The report was just pushed, so size - 1 is its own index: with answers {1, 0} the second
        // report gets 0 and the third falls through to 1.
        if (h->progress.size() <= h->answers.size()) return h->answers[h->progress.size() - 1];
        return 1;
    }
    if (request == SCODL_REQUEST_ASK_WORD) return h->wordAnswer;
    return 1;
}

Conversion ConvertWithHost(Library& lib, const std::string& metafile, HostProc proc, void* ctx) {
    RecordingSink sink;
    lib.SetMessageSink(&sink);
    EXPECT_EQ(lib.Initialize(proc, ctx), 1);
    int in = MemoryFile(metafile);
    int out = MemoryFile("");
    // Keep a second descriptor on the output so its bytes can be read after
    // the filter has closed its own.
    int keep = dup(out);
    Conversion c;
    c.result = lib.Process(in, out);
    // Asked straight after Process, before a newly opened descriptor could take over a number the
    // filter has closed.
    c.inputOpen = IsOpen(in);
    c.outputOpen = IsOpen(out);
    c.output = ReadAll(keep);
    c.boxes = sink.boxes;
    // Every file a conversion finishes is well formed.
    if (c.result == 1) ExpectWellFormed(c.output);
    // Closes only what was left open, since a closed number may by now belong to another
    // descriptor.
    if (c.inputOpen) close(in);
    if (c.outputOpen) close(out);
    close(keep);
    // The sink is a local of this call, so the load must let go of it before the return.
    lib.SetMessageSink(nullptr);
    return c;
}

Conversion Convert(Library& lib, const std::string& metafile) {
    RecordingHost host;
    Conversion c = ConvertWithHost(lib, metafile, &RecordingHost::Proc, &host);
    // ConvertWithHost sees the host only as an opaque pointer, so the reports are copied here.
    c.progress = host.progress;
    return c;
}

void ExpectWellFormed(const std::string& scodl) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(scodl.data());
    const inspect::Problem p = inspect::CheckRecords(inspect::Bytes(bytes, scodl.size()));
    EXPECT_EQ(p.fault, inspect::Fault::None) << inspect::FaultLine("output", p);
}

Conversion ConvertFresh(const std::string& metafile) {
    Library lib;
    return Convert(lib, metafile);
}

std::string DrawnRecords(const Conversion& c) {
    const std::string& out = c.output;
    const std::string end = Bytes({128, 0});
    // The size test comes first: under 779 bytes (777 + 2) the offsets below could pass the end or
    // wrap below zero. The colour table's own bytes are not compared, so a drawing may have
    // changed its entries.
    if (out.size() < kFileStartSize + end.size() || out.compare(770, 7, OpeningRecords()) != 0 ||
        out.compare(out.size() - end.size(), end.size(), end) != 0) {
        ADD_FAILURE() << "not a finished file of a fresh load, " << out.size() << " bytes";
        // Not empty, because a drawing without records gives an empty string.
        return "<no frame>";
    }
    return out.substr(kFileStartSize, out.size() - kFileStartSize - end.size());
}

} // namespace scodl::test
