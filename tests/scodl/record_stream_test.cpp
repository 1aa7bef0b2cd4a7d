// WriteRecord and the output stream under it: record lengths, the record
// that is too large, and write failures with their one box.
#include <gtest/gtest.h>

#include <climits>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/files.h"
#include "support/harness.h"
#include "support/records.h"
#include "support/writer_test.h"

namespace scodl::test {
namespace {

class RecordStream : public WriterTest {};

TEST_F(RecordStream, ARecordIsItsOpcodeItsPayloadAndItsExtraBytes) {
    const uint8_t payload[] = {7, 8, 9};
    std::vector<uint8_t> planes(768);
    for (size_t i = 0; i < planes.size(); ++i)
        planes[i] = static_cast<uint8_t>(i * 7);
    const std::string planeBytes(planes.begin(), planes.end());
    const struct {
        const char* name;
        Opcode opcode;
        int16_t length;
        const uint8_t* extra;
        int32_t extraLength;
        std::string bytes;
    } cases[] = {
        {"two payload bytes", Opcode::ColourPair, 2, nullptr, 0, Bytes({242, 7, 8})},
        {"opcode alone", Opcode::TextString, 0, nullptr, 0, Bytes({234})},
        {"payload and 768 extra bytes", Opcode::ColourTable, 1, planes.data(), 768,
         Bytes({248, 7}) + planeBytes},
        {"extra bytes without payload", Opcode::OutlinePolygon, 0, planes.data(), 3,
         Bytes({6, 0, 7, 14})},
        {"an extra length without extra bytes", Opcode::LineAttributes, 3, nullptr, 5,
         Bytes({216, 7, 8, 9})},
    };
    std::string expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WriteRecord(writer, c.opcode, payload, c.length, c.extra, c.extraLength), 1);
        expected += c.bytes;
    }
    EXPECT_EQ(Written(), expected);
    EXPECT_TRUE(sink.boxes.empty());
}

TEST_F(RecordStream, ANegativeLengthIsARecordTooLarge) {
    const uint8_t payload[] = {1, 2, 3};
    const struct {
        int16_t length;
        int32_t extraLength;
    } cases[] = {{-1, 0}, {2, -3}, {-32768, 0}, {0, INT32_MIN}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        sink.boxes.clear();
        EXPECT_EQ(
            WriteRecord(writer, Opcode::ColourTable, payload, c.length, payload, c.extraLength), 0);
        ASSERT_EQ(sink.boxes.size(), 1u);
        EXPECT_EQ(sink.boxes[0].text, "Record is larger than SCODL maximum record size.");
    }
    // Only the opcodes reached the stream.
    EXPECT_EQ(Written(), Bytes({248, 248, 248, 248}));
}

// The total length of a record is a signed 32-bit sum, so payload and extra
// lengths that add up past its range make a record too large as well.
TEST_F(RecordStream, ALengthPastThirtyTwoBitsIsARecordTooLarge) {
    // Should the extra bytes be written after all, the disk takes none of
    // them and the stream fails after the first buffer's worth.
    platform.faults.writeBudget = 0;
    const uint8_t payload[] = {1};
    std::vector<uint8_t> extra(2 * OutputStream::kBufferSize);
    EXPECT_EQ(WriteRecord(writer, Opcode::ColourTable, payload, 1, extra.data(), INT32_MAX), 0);
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(sink.boxes[0].text, "Record is larger than SCODL maximum record size.");
}

TEST_F(RecordStream, AFailedWriteShowsOneBoxAndEveryLaterWriteFails) {
    FillBufferThenLimit(OutputStream::kBufferSize, 10);
    const uint8_t payload[] = {0, 0};
    EXPECT_EQ(WriteRecord(writer, Opcode::ColourPair, payload, 2, nullptr, 0), 0);
    EXPECT_EQ(WriteRecord(writer, Opcode::ColourPair, payload, 2, nullptr, 0), 0);
    EXPECT_EQ(PutByte(writer, 1), 0);
    EXPECT_TRUE(OutputFailed(writer));
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(sink.boxes[0].text, "Error writing SCODL file.");
    // The ten bytes the disk took are in the file.
    EXPECT_EQ(ReadAll(fd), std::string(10, 0x55));
}

TEST_F(RecordStream, EachWayIntoTheStreamFailsAlike) {
    const uint8_t payload[9] = {};
    const struct {
        const char* name;
        size_t filled; // bytes in the buffer before the record
        int16_t length;
        int32_t extraLength;
    } cases[] = {
        {"the opcode", OutputStream::kBufferSize, 2, 0},
        {"the payload block", OutputStream::kBufferSize - 1, 9, 0},
        {"an extra byte", OutputStream::kBufferSize - 3, 1, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink own;
        platform.sink = &own;
        platform.faults.writeBudget = -1;
        const int file = MemoryFile("");
        ASSERT_EQ(OpenOutput(writer, file), 1);
        FillBufferThenLimit(c.filled, 100);
        EXPECT_EQ(
            WriteRecord(writer, Opcode::OutlinePolygon, payload, c.length, payload, c.extraLength),
            0);
        EXPECT_EQ(own.boxes.size(), 1u);
        EXPECT_EQ(ReadAll(file), std::string(100, 0x55));
        writer.out.stream.Release();
        close(file);
    }
    platform.sink = &sink;
    platform.faults.writeBudget = -1;
    ASSERT_EQ(OpenOutput(writer, fd), 1);
}

TEST_F(RecordStream, BytesPutBeforeAFailedExtraByteStay) {
    // 65,530 bytes, then the record's opcode, payload and the first four
    // extra bytes fill the buffer; the fifth extra byte makes it write out,
    // and the disk takes 65,534 of its bytes.
    FillBufferThenLimit(OutputStream::kBufferSize - 6, OutputStream::kBufferSize - 2);
    const uint8_t payload[] = {0xA0};
    const uint8_t extra[] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(WriteRecord(writer, Opcode::ColourTable, payload, 1, extra, 6), 0);
    const std::string file = ReadAll(fd);
    ASSERT_EQ(file.size(), OutputStream::kBufferSize - 2);
    EXPECT_EQ(file.substr(file.size() - 4), Bytes({248, 0xA0, 1, 2}));
}

TEST_F(RecordStream, ANewStreamShowsItsOwnFailure) {
    FillBufferThenLimit(OutputStream::kBufferSize, 0);
    EXPECT_EQ(PutByte(writer, 1), 0);
    EXPECT_EQ(sink.boxes.size(), 1u);
    writer.out.stream.Release();
    ASSERT_EQ(OpenOutput(writer, fd), 1);
    EXPECT_FALSE(OutputFailed(writer));
    FillBufferThenLimit(OutputStream::kBufferSize, 0);
    EXPECT_EQ(PutByte(writer, 1), 0);
    EXPECT_EQ(sink.boxes.size(), 2u);
}

TEST_F(RecordStream, AStreamIsMadeOnlyOnAWritableDescriptor) {
    int readOnly = open("/proc/self/exe", O_RDONLY);
    ASSERT_GE(readOnly, 0);
    EXPECT_EQ(OpenOutput(writer, readOnly), 0);
    EXPECT_EQ(OpenOutput(writer, -1), 0);
    close(readOnly);
    EXPECT_TRUE(sink.boxes.empty());
    ASSERT_EQ(OpenOutput(writer, fd), 1);
}

} // namespace
} // namespace scodl::test
