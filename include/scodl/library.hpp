// The filter as a C++ object: one Library is one load of the filter, with its
// own colour table, attributes and memory. The six C entry points drive one
// process-wide Library; hosts that want a fresh load per file (the command
// line tool, tests) make their own.
#pragma once

#include <cstdint>
#include <string>

#include "filter.h"
#include "message_sink.hpp"
#include "outcome.hpp"

namespace scodl {

struct FilterLoad;

// A host callback that carries its host's context.
using HostProc = uint16_t (*)(void* ctx, uint16_t request, void* data);

class Library {
  public:
    Library();
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    [[nodiscard]] uint16_t Information(uint16_t code, void* buffer);
    // Always 1, as FILTERINITIALIZE; a host may drop it with (void).
    [[nodiscard]] uint16_t Initialize(ScodlHostCallback callback);
    [[nodiscard]] uint16_t Initialize(HostProc proc, void* ctx);
    // The two handles as FILTERPROCESS takes them (scodl/filter.h).
    [[nodiscard]] uint16_t Process(ScodlFileHandle input, ScodlFileHandle output);
    // Whether the last Process closed both descriptors: always after a
    // success, and after a failure in the finishing writes; a conversion
    // that failed before leaves both with the caller.
    [[nodiscard]] bool DescriptorsClosed() const;
    [[nodiscard]] uint16_t Shutdown();

    // How the last Process ended, and one line that tells it to a user
    // ("no header at the start of the metafile", "cannot write the output:
    // No space left on device").
    [[nodiscard]] Outcome LastOutcome() const;
    [[nodiscard]] std::string LastReason() const;
    // The drawing that the last Process lost although it went on.
    [[nodiscard]] Losses LastLosses() const;

    // The sink for this load's message boxes; null restores the default.
    void SetMessageSink(MessageSink* sink);

  private:
    FilterLoad* load_; // owned: made with the Library, deleted with it
};

} // namespace scodl
