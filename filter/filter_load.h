// One load of the filter library: everything that the 16-bit library kept in
// its data segment, and the entry points that work on it.
#pragma once

#include <cstdint>

#include "../include/scodl/filter.h"
#include "../include/scodl/library.hpp"
#include "../metafile/conversion.h"
#include "../platform/platform.h"
#include "../scodl/writer.h"

namespace scodl {

// The stored host callback: the C form, or one with its host's context.
struct HostLink {
    ScodlHostCallback callback = nullptr;
    HostProc proc = nullptr;
    void* ctx = nullptr;

    bool Stored() const { return callback != nullptr || proc != nullptr; }
    uint16_t Call(uint16_t request, void* data) const {
        return proc != nullptr ? proc(ctx, request, data) : callback(request, data);
    }
};

struct FilterLoad {
    FilterLoad();
    FilterLoad(const FilterLoad&) = delete;
    FilterLoad& operator=(const FilterLoad&) = delete;

    Platform platform;
    HostLink host;
    MetafileReader reader;
    ScodlWriter writer;
    // The last conversion ran to its finishing writes, which close both
    // descriptors whatever their outcome.
    bool finished = false;
};

// The load behind a Library, for the project's own tests and tools.
FilterLoad& LoadOf(Library& lib);

[[nodiscard]] Status FilterInformation(FilterLoad& f, uint16_t code, void* buffer);
[[nodiscard]] Status FilterInitialize(FilterLoad& f, const HostLink& host);
[[nodiscard]] Status FilterProcess(FilterLoad& f, int input_fd, int output_fd);

} // namespace scodl
