// An input that a test feeds in chunks of its choosing, so that each read
// of the filter's input stream ends where a chunk ends, as a pipe's reads
// end where its writer's writes did.
#pragma once

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/streams.h"

namespace scodl::test {

// Each chunk is one message of a sequenced-packet socket, written by a
// thread of its own; the descriptor reads them one at a time.
class ChunkedInput {
  public:
    ChunkedInput(const std::string& bytes, std::vector<size_t> chunks) {
        if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds_) != 0) ADD_FAILURE() << "socketpair";
        writer_ = std::thread([this, bytes, chunks = std::move(chunks)] {
            size_t at = 0;
            for (size_t n : chunks) {
                if (at >= bytes.size()) break;
                n = std::min(n, bytes.size() - at);
                if (send(fds_[1], bytes.data() + at, n, MSG_NOSIGNAL) != static_cast<ssize_t>(n))
                    break;
                at += n;
            }
            close(fds_[1]);
        });
    }
    ChunkedInput(const ChunkedInput&) = delete;
    ChunkedInput& operator=(const ChunkedInput&) = delete;
    ~ChunkedInput() {
        if (fds_[0] >= 0) close(fds_[0]); // a writer still sending gets an error and stops
        writer_.join();
    }
    // The reading end; Take() hands it over to an owner that closes it.
    int fd() const { return fds_[0]; }
    int Take() {
        const int fd = fds_[0];
        fds_[0] = -1;
        return fd;
    }

  private:
    int fds_[2] = {-1, -1};
    std::thread writer_;
};

// An input stream over a chunked input.
class ChunkedSource {
  public:
    ChunkedSource(const std::string& bytes, std::vector<size_t> chunks)
        : input_(bytes, std::move(chunks)) {
        in_.Open(input_.fd());
    }
    ~ChunkedSource() { in_.Release(); }
    InputStream& in() { return in_; }

  private:
    ChunkedInput input_;
    InputStream in_;
};

} // namespace scodl::test
