// A whole conversion of arbitrary bytes, through the entry points a host
// uses, in a fresh load per input.
#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

#include "fuzz_check.h"
#include "scodl/library.hpp"

namespace {

class SilentSink : public scodl::MessageSink {
  public:
    void MessageBox(scodl::WindowHandle, const char*, const char*, uint16_t) override {}
};

int MemoryFile(const uint8_t* data, size_t size) {
    int fd = memfd_create("fuzz", 0);
    size_t done = 0;
    while (done < size) {
        ssize_t w = write(fd, data + done, size - done);
        if (w <= 0) break;
        done += static_cast<size_t>(w);
    }
    lseek(fd, 0, SEEK_SET);
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    scodl::Library lib;
    SilentSink sink;
    lib.SetMessageSink(&sink);
    const int in = MemoryFile(data, size);
    const int out = memfd_create("fuzz-out", 0);
    const int keep = dup(out);
    const uint16_t result = lib.Process(in, out);
    if (result == 0) {
        // A failed conversion leaves both descriptors with the host.
        close(in);
        close(out);
    }
    if (result == 1) scodl::fuzz::CheckScodlFile(keep);
    close(keep);
    return 0;
}
