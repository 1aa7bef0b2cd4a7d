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

// A writer on an empty memory file, its boxes recorded; tests that compare
// two writers make two.
struct WriterOnFile {
    WriterOnFile() {
        platform.strings = FilterStrings();
        platform.sink = &sink;
        fd = MemoryFile("");
        EXPECT_EQ(OpenOutput(writer, fd), 1);
    }
    ~WriterOnFile() {
        writer.out.stream.Release();
        close(fd);
    }
    WriterOnFile(const WriterOnFile&) = delete;
    WriterOnFile& operator=(const WriterOnFile&) = delete;

    // What has reached the file once the buffer is written out.
    std::string Written() {
        writer.out.stream.Flush();
        return ReadAll(fd);
    }
    // Fills the stream's buffer to the brim and lets the descriptor take
    // only `budget` more bytes.
    void FillBufferThenLimit(size_t filled, int64_t budget) {
        std::vector<uint8_t> fill(filled, 0x55);
        if (filled > 0) {
            EXPECT_TRUE(writer.out.stream.Write(fill.data(), fill.size()));
        }
        platform.faults.writeBudget = budget;
    }

    Platform platform;
    RecordingSink sink;
    ScodlWriter writer{platform};
    int fd = -1;
};

// The same as a fixture.
class WriterTest : public ::testing::Test, public WriterOnFile {};

} // namespace scodl::test
