// The preview on arbitrary bytes: the SCODL reader into the renderer at a
// small size, within a small budget, written as PNG or SVG, of the frame or
// fitted to the content (by the input's length, which leaves every record
// as it is).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "inspect/render.h"

namespace {

bool Discard(void*, const unsigned char*, size_t) {
    return true;
}

// The font library's caches are the process's: given back at its end, so
// that only the render's own leaks are told.
const bool kReleasedAtExit = std::atexit(&scodl::inspect::ReleaseFontCaches) == 0;

} // namespace

// The font library starts up before the first input, so that what it keeps
// is not taken for that input's leak.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    (void)kReleasedAtExit;
    static const uint8_t kText[] = {244, 16, 0, 16, 0, 234, 'A', 255, 128, 0};
    std::string error;
    scodl::inspect::RenderResult result;
    scodl::inspect::RenderOptions options;
    options.size = 64;
    const scodl::inspect::Bytes bytes(kText, sizeof kText);
    scodl::inspect::RenderToStream(bytes, options, scodl::inspect::Format::Png, &Discard, nullptr,
                                   result, error);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace scodl::inspect;
    const Bytes bytes(data, size);
    RenderOptions options;
    options.size = 64;
    options.workLimit = 20'000'000;
    options.fit = size % 2 != 0 ? Fit::Content : Fit::Frame;
    const Format format = size % 4 >= 2 ? Format::Svg : Format::Png;
    RenderResult result;
    std::string error;
    const bool written = RenderToStream(bytes, options, format, &Discard, nullptr, result, error);
    // Within its limits every file can be shown; what a fault cuts off is
    // the reader's to tell.
    if (!written || result.problem.fault != CheckRecords(bytes).fault) __builtin_trap();
    return 0;
}
