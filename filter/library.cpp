// The C++ API: a Library is one load, and tells how its last conversion ended.
#include <cstring>
#include <type_traits>

#include "filter_load.h"

namespace scodl {

// Each Library allocates its own load, so the stored callback, the reader, the writer and the
// finished flag belong to this object and last until its destructor.
Library::Library() : load_(new FilterLoad) {}
Library::~Library() {
    delete load_;
}

// The public header names no way in: a Library is standard-layout with the
// load's pointer as its one member, which shares the object's address.
FilterLoad& LoadOf(Library& lib) {
    // The cast below depends on both conditions: standard layout puts the first member at the
    // object's own address, and the equal size leaves no room for a second one. A virtual function
    // or another field would stop the build here.
    static_assert(std::is_standard_layout_v<Library> && sizeof(Library) == sizeof(FilterLoad*),
                  "the load's pointer is a Library's one member");
    return **reinterpret_cast<FilterLoad**>(&lib);
}

// Returns 0 for a null buffer or an unknown code. Texts need up to 128 bytes with their
// terminator; numbers take 2 or 4 bytes, lowest byte first.
uint16_t Library::Information(uint16_t code, void* buffer) {
    return FilterInformation(*load_, code, buffer);
}

// The fresh link replaces the stored one whole, so a proc and context set earlier are dropped. A
// null callback leaves no host to call, and 1 is still returned.
uint16_t Library::Initialize(ScodlHostCallback callback) {
    HostLink host;
    host.callback = callback;
    return FilterInitialize(*load_, host);
}

// The context is kept as a bare pointer and handed back on each call, first for the two questions
// asked before this returns. It must stay valid through the last Process.
uint16_t Library::Initialize(HostProc proc, void* ctx) {
    HostLink host;
    host.proc = proc;
    host.ctx = ctx;
    return FilterInitialize(*load_, host);
}

uint16_t Library::Process(ScodlFileHandle input, ScodlFileHandle output) {
    return FilterProcess(*load_, input, output);
}

// Needed because a 0 from Process is ambiguous: after a failed conversion the caller still owns
// both descriptors, after failed finishing writes they are already closed. False before the first
// Process.
bool Library::DescriptorsClosed() const {
    return load_->finished;
}

// Releases nothing, so the outcome and losses stay readable afterwards.
uint16_t Library::Shutdown() {
    return 1;
}

// Only the pointer is stored: the sink must outlive every later call that may show a message.
void Library::SetMessageSink(MessageSink* sink) {
    load_->platform.sink = sink;
}

Outcome Library::LastOutcome() const {
    return load_->writer.report.outcome;
}

Losses Library::LastLosses() const {
    return load_->writer.report.losses;
}

std::string Library::LastReason() const {
    const ConversionReport& r = load_->writer.report;
    // Adds the system's words only when an error number was recorded; with 0 the plain sentence
    // stands alone.
    const auto withError = [&r](const char* what) {
        return r.error != 0 ? std::string(what) + ": " + std::strerror(r.error) : std::string(what);
    };
    switch (r.outcome) {
    case Outcome::Converted:
        return "converted";
    case Outcome::Stopped:
        return "stopped before the end of the metafile";
    case Outcome::InputNotReadable:
        return "the input is not open for reading";
    case Outcome::OutputNotWritable:
        return "the output is not open for writing";
    case Outcome::OutputAppending:
        return "the output is open for appending, so the colour table at its start could not be "
               "rewritten in place";
    case Outcome::NoHeader:
        return "no header at the start of the metafile (@TavixMF and its bounding box)";
    case Outcome::HeaderIncomplete:
        return "the header at the start of the metafile lacks some of its five numbers";
    case Outcome::UnsupportedDepth:
        return "an image of " + std::to_string(r.depth) + (r.depth == 1 ? " bit" : " bits") +
               " per pixel; only 8-bit images can be converted";
    case Outcome::NoPixelsWide:
        return "an image " + std::to_string(r.width) +
               " pixels wide; an image must be at least one pixel wide";
    case Outcome::ImageDataShort:
        return "an image whose rows end early or are not hex data";
    case Outcome::WriteFailed:
        return withError("cannot write the output");
    case Outcome::PositionFailed:
        return withError("cannot take or restore the output's position, where the colour table "
                         "is rewritten");
    case Outcome::RecordTooLarge:
        return "a record larger than the largest SCODL record";
    case Outcome::PathPointLimit:
        return "out of memory: a path beyond its point limit (8,100 points of lines, 8,190 of "
               "curves)";
    case Outcome::PathMemory:
        return "out of memory: no memory for the points of a path";
    case Outcome::RowMemory:
        return "out of memory: no memory for the rows of an image";
    }
    return "unknown";
}

} // namespace scodl
