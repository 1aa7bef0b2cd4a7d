// The fixture of the writer's tests: a writer on an empty memory file, its boxes recorded.
#pragma once

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "filter/string_table.h"
#include "support/files.h"
#include "support/harness.h"

namespace scodl::test {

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
