// An in-memory file holding the bytes a benchmark reads, read again from
// its start in each round.
#pragma once

#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace scodl::bench {

inline int MemoryFile(const std::string& bytes) {
    const int fd = memfd_create("bench", 0);
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
        if (w <= 0) break;
        done += static_cast<size_t>(w);
    }
    return fd;
}

// A descriptor of its own on the in-memory file, read from the start.
inline int ReadAgain(int source) {
    const int fd = dup(source);
    lseek(fd, 0, SEEK_SET);
    return fd;
}

} // namespace scodl::bench
