// Helpers shared by the core tests: the records of a finished file,
// descriptor checks, an input stream over bytes, and conversions with a host
// of the test's own.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "filter/string_table.h"
#include "support/harness.h"

namespace scodl::test {

// The records between the opening records of a fresh load and the end record.
inline std::string Drawn(const Conversion& c) {
    const std::string opening = Bytes({216, 0, 0, 0, 242, 0, 0});
    if (c.output.size() < 779 || c.output.compare(770, 7, opening) != 0 ||
        c.output.compare(c.output.size() - 2, 2, Bytes({128, 0})) != 0) {
        ADD_FAILURE() << "not a finished file of a fresh load, " << c.output.size() << " bytes";
        return "<no frame>";
    }
    return c.output.substr(777, c.output.size() - 779);
}

inline bool IsOpen(int fd) {
    return fcntl(fd, F_GETFD) != -1;
}

inline void CloseIfOpen(int fd) {
    if (IsOpen(fd)) close(fd);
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
    InputStream& in() { return *in_; }
    // Everything the readers left in the input.
    std::string Rest() {
        std::string s;
        for (int c; (c = in_->Get()) != EndOfInput;)
            s.push_back(static_cast<char>(c));
        return s;
    }

  private:
    int fd_;
    std::unique_ptr<InputStream> in_;
};

// A writer on an empty memory file, its boxes recorded.
class WriterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform.strings = FilterStrings();
        platform.sink = &sink;
        fd = MemoryFile("");
        ASSERT_EQ(OpenOutput(writer, fd), 1);
    }
    void TearDown() override {
        writer.out.stream.Release();
        close(fd);
    }
    // What has reached the file once the buffer is written out.
    std::string Written() {
        writer.out.stream.Flush();
        return ReadAll(fd);
    }
    // Fills the stream's buffer to the brim and lets the descriptor take
    // only `budget` more bytes.
    void FillBufferThenLimit(size_t filled, int64_t budget) {
        std::vector<uint8_t> fill(filled, 0x55);
        ASSERT_TRUE(writer.out.stream.Write(fill.data(), fill.size()));
        platform.faults.writeBudget = budget;
    }

    Platform platform;
    RecordingSink sink;
    ScodlWriter writer{platform};
    int fd = -1;
};

} // namespace scodl::test
