// Text commands become the group of five text records.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/harness.h"
#include "support/metafiles.h"
#include "support/records.h"
#include "support/writer_test.h"

namespace scodl::test {
namespace {

// The records that the commands draw in a box that scales every length by
// 2, in a conversion that succeeds without a box.
std::string RecordsDrawnBy(const std::string& commands) {
    Conversion c = ConvertFresh(kScaleTwoHeader + commands);
    EXPECT_EQ(c.result, 1);
    EXPECT_TRUE(c.boxes.empty());
    return DrawnRecords(c);
}

std::string Record(uint8_t opcode, int a, int b) {
    return Bytes({opcode}) + Word(a) + Word(b);
}

struct AngleCase {
    int tenths;
    std::string orientation; // payload of the text orientation record
};

TEST(Text, OrientationTakesWholeDegrees) {
    const AngleCase cases[] = {
        {0, Bytes({127, 254, 0, 0})},
        {-9, Bytes({127, 254, 0, 0})},
        {9, Bytes({127, 254, 0, 0})},
        {455, Bytes({90, 129, 90, 129})},
        {-450, Bytes({90, 129, 165, 127})},
        {-15, Bytes({127, 249, 253, 197})},
        // 180 degrees with the rounded constant lies just past pi: the cosine
        // truncates to -32765, and the sine to -0 (0).
        {1800, Bytes({0x80, 0x03, 0, 0})},
    };
    for (const AngleCase& tc : cases) {
        std::string d =
            RecordsDrawnBy("@t 0 0 10 " + std::to_string(tc.tenths) + " 0 0 0 0 \"x\"\n");
        ASSERT_GE(d.size(), 5u);
        EXPECT_EQ(d.substr(0, 5), Bytes({232}) + tc.orientation) << tc.tenths;
    }
}

TEST(Text, AttributeCodesGiveTheirCodeBytes) {
    const std::pair<int, std::string> cases[] = {
        {0, Bytes({2, 26})},
        {1, Bytes({2, 26})},
        {2, Bytes({4, 27})},
        {3, Bytes({8, 28})},
        {4, Bytes({2, 26})},
        // Codes outside 0 to 4 take the bytes of code 0.
        {5, Bytes({2, 26})},
        {-1, Bytes({2, 26})},
        {300, Bytes({2, 26})},
    };
    for (const auto& [code, bytes] : cases) {
        std::string d = RecordsDrawnBy("@t 0 0 10 0 " + std::to_string(code) + " 0 0 0 \"x\"\n");
        ASSERT_GE(d.size(), 10u);
        EXPECT_EQ(d.substr(5, 5), Bytes({233}) + bytes + Bytes({0, 0})) << code;
    }
}

TEST(Text, FiveRecordsWithScaledSizesAndPosition) {
    // The attribute size 25 scales to 50, which gives 50 x 32766 / 100.
    std::string d = RecordsDrawnBy("@t 20000 -300 12 0 2 25 7 8 \"Hi\"\n");
    const std::string expected = Record(232, 32766, 0) + Bytes({233, 4, 27, 63, 255}) +
                                 Record(244, 24, 24) +
                                 // No clamp on positions: 40,000 keeps its low 16 bits.
                                 Record(243, 40000, -600) + Bytes({234, 'H', 'i', 255});
    EXPECT_EQ(d, expected);
}

TEST(Text, EmptyTextWritesAllFiveRecords) {
    std::string d = RecordsDrawnBy("@t 0 0 10 0 0 0 0 0 \"\"\n");
    ASSERT_EQ(d.size(), 22u);
    EXPECT_EQ(d.substr(20), Bytes({234, 255}));
}

TEST(Text, TextIsTheBytesUpToAZeroWithoutTheEndByte) {
    const char withZero[] = "@t 0 0 1 0 0 0 0 0 \"A\0B\"\n";
    EXPECT_EQ(RecordsDrawnBy(std::string(withZero, sizeof withZero - 1)).substr(20),
              Bytes({234, 'A', 255}));
    // A byte 255 would end the record early: it is left out of the text.
    EXPECT_EQ(RecordsDrawnBy("@t 0 0 1 0 0 0 0 0 \"A\xFF"
                             "B\xFF\"\n")
                  .substr(20),
              Bytes({234, 'A', 'B', 255}));
}

TEST(Text, CharacterCommandWritesOneCharacter) {
    const std::pair<int, std::string> cases[] = {
        {65, Bytes({234, 65, 255})}, {321, Bytes({234, 65, 255})}, // low 8 bits
        {0, Bytes({234, 255})},      {256, Bytes({234, 255})},     {255, Bytes({234, 255})},
    };
    for (const auto& [code, tail] : cases) {
        std::string d = RecordsDrawnBy("@ch 5 6 10 0 " + std::to_string(code) + "\n");
        ASSERT_GE(d.size(), 20u);
        EXPECT_EQ(d.substr(5, 5), Bytes({233, 2, 26, 0, 0})) << code;
        EXPECT_EQ(d.substr(20), tail) << code;
    }
}

struct BaselineCase {
    const char* name;
    int x1, y1, x2, y2, y3;
    const char* text;
    int cosine, sine, width, height;
};

class Baseline : public ::testing::TestWithParam<BaselineCase> {};

TEST_P(Baseline, OrientationAndCharacterSize) {
    const BaselineCase& tc = GetParam();
    char cmd[160];
    std::snprintf(cmd, sizeof cmd, "@tb %d %d %d %d 0 %d 0 0 \"%s\"\n", tc.x1, tc.y1, tc.x2, tc.y2,
                  tc.y3, tc.text);
    std::string d = RecordsDrawnBy(cmd);
    ASSERT_GE(d.size(), 20u);
    EXPECT_EQ(d.substr(0, 5), Record(232, tc.cosine, tc.sine));
    EXPECT_EQ(d.substr(5, 5), Bytes({233, 2, 26, 0, 0}));
    EXPECT_EQ(d.substr(10, 5), Record(244, tc.width, tc.height));
    EXPECT_EQ(d.substr(15, 5), Record(243, 2 * tc.x1, 2 * tc.y1));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Baseline,
    ::testing::Values(
        BaselineCase{"ToTheRight", 0, 0, 100, 0, 30, "abcd", 32766, 0, 50, 60},
        // Right to left: the width is negative, the text still runs right.
        BaselineCase{"ToTheLeft", 100, 0, 0, 0, 30, "abcd", 32766, 0, -50, 60},
        BaselineCase{"Up", 0, 0, 0, 50, 0, "ab", 0, 32766, 0, 0},
        BaselineCase{"NoLength", 7, 7, 7, 7, 7, "ab", 32766, 0, 0, 0},
        // -1 / 2 truncates to 0: the width is 0, not negative.
        BaselineCase{"Steep", 0, 0, -1, 5, 0, "ab", 6425, 32129, 0, 0},
        // A negative width looks at y1 - y2: the text climbs to the left.
        BaselineCase{"DownToTheLeft", 100, 0, 0, 100, 0, "ab", 23169, -23169, -100, 0},
        // The difference -32,768 is a run of 32,768, not a negative one.
        BaselineCase{"LongestRun", 16383, 0, -16385, 0, 0, "abcdefgh", 32766, 0, -8192, 0},
        // An empty text has no spacing.
        BaselineCase{"EmptyText", 0, 0, 100, 0, 10, "", 32766, 0, 0, 20}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Text, BaselineCountsTheTextWithoutEndBytes) {
    std::string d = RecordsDrawnBy("@tb 0 0 100 0 0 0 0 0 \"ab\xFF\xFF\"\n");
    ASSERT_GE(d.size(), 15u);
    EXPECT_EQ(d.substr(10, 5), Record(244, 100, 0)); // 100 / 2, scaled
    EXPECT_EQ(d.substr(20), Bytes({234, 'a', 'b', 255}));
}

TEST(Text, FontCommandIsReadAndWritesNothing) {
    Conversion c = ConvertFresh(kScaleTwoHeader + "@f \"Helvetica\" 1 2 3 @ch 0 0 1 0 65\n");
    EXPECT_EQ(c.result, 1);
    EXPECT_EQ(c.output.size(), kFileStartSize + 23 + 2);
    EXPECT_EQ(c.progress.size(), 2u);
}

TEST(TextAngle, IsTheNearestDoubleAndZeroForABaselineOfNoLength) {
    EXPECT_EQ(TextAngle(0, 0), 0.0);
    EXPECT_EQ(TextAngle(0, 7), 0.0);
    EXPECT_EQ(TextAngle(50, 0), 1.5707963267948966); // the double nearest pi/2
    EXPECT_EQ(TextAngle(-1, 0), -1.5707963267948966);
    EXPECT_EQ(TextAngle(1, 1), 0.7853981633974483);
    EXPECT_EQ(TextAngle(5, 1), 1.373400766945016);
    EXPECT_EQ(TextAngle(0, -3), 3.141592653589793);
}

TEST(Text, AFailedStringWriteShowsTheWriteError) {
    std::string commands;
    for (int i = 0; i < 4000; ++i)
        commands += "@t 0 0 1 0 0 0 0 0 \"abcdefghij\"\n";
    Library lib;
    LoadOf(lib).platform.faults.writeBudget = 5000;
    Conversion c = Convert(lib, kScaleTwoHeader + commands);
    EXPECT_EQ(c.result, 0);
    ASSERT_EQ(c.boxes.size(), 1u);
    EXPECT_EQ(c.boxes[0].text, "Error writing SCODL file.");
    EXPECT_EQ(c.output.size(), 5000u);
}

// The records of a text one at a time, as the format lists them: the four
// records of its head (taken from the same text written on an empty
// buffer), then the string put byte by byte. The oracle of the records
// written straight into the buffer.
Status TextInTurn(ScodlWriter& w, const std::string& head, const std::string& text) {
    for (size_t r = 0; r < 4; ++r) {
        const auto* record = reinterpret_cast<const uint8_t*>(head.data()) + 5 * r;
        Opcode op;
        if (!OpcodeOf(record[0], &op)) return 0;
        if (!WriteRecordInTurn(w, op, record + 1, 4, nullptr, 0)) return ResetPath(w);
    }
    if (!PutByte(w, Byte(Opcode::TextString))) return 0;
    for (char c : text)
        if (static_cast<uint8_t>(c) != TextStringEnd && !PutByte(w, static_cast<uint8_t>(c)))
            return 0;
    return PutByte(w, TextStringEnd);
}

// Wherever the buffer ends, and with a disk that fills at the write-out:
// the same result, file, boxes and buffer as the records one at a time.
TEST(Text, RecordsAsOneAtATimeWhereverTheBufferEnds) {
    const std::string texts[] = {"", "Label",
                                 "a\xff"
                                 "b",
                                 std::string(399, 'x')};
    for (const std::string& text : texts) {
        WriterOnFile reference;
        reference.writer.ScaleFactor = 2.0;
        ASSERT_EQ(WriteText(reference.writer, 100, -50, 30, 455, 2, 7, 0, 0, text.c_str()), 1);
        const std::string head = reference.Written().substr(0, 20);
        const size_t size = OutputStream::kBufferSize;
        for (size_t before = 0; before <= text.size() + 24; ++before) {
            for (int64_t budget : {int64_t{-1}, int64_t{0}, int64_t{9}}) {
                SCOPED_TRACE(::testing::Message() << text.size() << " characters, " << before
                                                  << " bytes before the end, budget " << budget);
                WriterOnFile a, b;
                a.writer.ScaleFactor = b.writer.ScaleFactor = 2.0;
                a.FillBufferThenLimit(size - before, budget);
                b.FillBufferThenLimit(size - before, budget);
                ASSERT_EQ(WriteText(a.writer, 100, -50, 30, 455, 2, 7, 0, 0, text.c_str()),
                          TextInTurn(b.writer, head, text));
                ASSERT_LE(a.writer.out.stream.Room(), size);
                ASSERT_EQ(a.writer.out.stream.Room(), b.writer.out.stream.Room());
                ASSERT_TRUE(a.Written() == b.Written());
                ASSERT_EQ(a.sink.boxes.size(), b.sink.boxes.size());
            }
        }
    }
}

} // namespace
} // namespace scodl::test
