// An input stream over bytes held in memory, and what the readers left in a stream.
#pragma once

#include <memory>
#include <string>
#include <unistd.h>

#include "platform/streams.h"
#include "support/files.h"

namespace scodl::test {

// Everything the readers left in the input.
inline std::string Rest(InputStream& in) {
    std::string s;
    for (int c; (c = in.Get()) != EndOfInput;)
        s.push_back(static_cast<char>(c));
    return s;
}

// An input stream over bytes held in an in-memory file.
class Source {
  public:
    explicit Source(const std::string& bytes)
        : fd_(MemoryFile(bytes)), in_(std::make_unique<InputStream>()) {
        in_->Open(fd_);
    }
    ~Source() {
        in_->Release();
        close(fd_);
    }
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;
    InputStream& in() { return *in_; }
    std::string Rest() { return scodl::test::Rest(*in_); }

  private:
    int fd_;
    std::unique_ptr<InputStream> in_;
};

} // namespace scodl::test
