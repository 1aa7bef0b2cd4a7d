// The check that every finished conversion of a fuzz target is a well-formed file.
#include "fuzz_check.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

#include "inspect/reader.h"

namespace scodl::fuzz {

void CheckScodlFile(int fd) {
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    off_t at = 0;
    for (ssize_t n; (n = pread(fd, buf, sizeof buf, at)) > 0; at += n)
        bytes.insert(bytes.end(), buf, buf + n);
    const inspect::Problem p = inspect::CheckRecords(inspect::Bytes(bytes.data(), bytes.size()));
    if (p.fault != inspect::Fault::None) {
        std::fprintf(stderr, "%s\n", inspect::FaultLine("converted file", p).c_str());
        std::abort();
    }
}

} // namespace scodl::fuzz
