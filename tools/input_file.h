// The metafile a conversion reads.
#pragma once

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
    // FIFO) is first copied into a scratch file: the filter's own reads wait
    // for more input through any signal, where this copy stops at an
    // interrupt, and a file with a length gives the filter its progress
    // figures. False on failure, with a one-line reason in `error` (empty
    // when the copy was interrupted).
    bool Open(const std::string& name, std::string& error);

    // The descriptor the filter reads from; the input keeps it.
    int Descriptor() const { return fd_; }
    // The status of the file named, so that an output that is the input can
    // be refused; null for a standard input that is not a regular file.
    const struct stat* Identity() const { return haveStat_ ? &st_ : nullptr; }

  private:
    bool CopyToScratch(const std::string& name, std::string& error);

    int fd_ = -1;
    struct stat st_ {};
    bool haveStat_ = false;
};

} // namespace scodl::tool
