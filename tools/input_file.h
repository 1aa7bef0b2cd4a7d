// The metafile a conversion reads.
#pragma once

#include <cstdint>
#include <string>
#include <sys/stat.h>

namespace scodl::tool {

class InputFile {
  public:
    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    // Opens `name` ("-": standard input). A stream (a pipe, a terminal, a
    // FIFO) is first copied into a scratch file, at most `streamLimit` bytes
    // of it: the filter's own reads wait for more input through any signal,
    // where this copy stops at an interrupt, and a file with a length gives
    // the filter its progress figures. False on failure, with a one-line
    // reason in `error` (empty when the copy was interrupted).
    bool Open(const std::string& name, uint64_t streamLimit, std::string& error);

    // The descriptor the filter reads from; the input keeps it.
    int Descriptor() const { return fd_; }
    // The status of the file named, so that an output that is the input can
    // be refused; null for a standard input that is not a regular file.
    const struct stat* Identity() const { return haveStat_ ? &st_ : nullptr; }
    // Bytes to read from the descriptor's position: what progress counts.
    uint64_t Size() const { return size_; }

  private:
    bool CopyToScratch(const std::string& name, uint64_t limit, std::string& error);

    int fd_ = -1;
    struct stat st_ {};
    bool haveStat_ = false;
    uint64_t size_ = 0;
};

} // namespace scodl::tool
