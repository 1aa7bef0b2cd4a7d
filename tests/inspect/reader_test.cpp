// The reader: whole files decoded into records, and the first fault of
// files cut short or corrupted.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "inspect/reader.h"
#include "inspect_files.h"
#include "scodl/scodllut/colour_table.h"
#include "support/records.h"

namespace scodl::test {
namespace {

using inspect::Fault;
using inspect::Reader;
using inspect::Record;

// The outcome of reading one file: its records in file order and how reading ended. When done is
// false, records holds what was decoded before the fault and problem describes that fault.
struct Decoded {
    std::vector<Record> records;
    inspect::Problem problem;
    bool done = false;
};

// The records are views into bytes, which must outlive them.
Decoded Decode(const std::string& bytes) {
    Decoded d;
    Reader reader(View(bytes));
    Record r;
    for (;;) {
        // Next overwrites the same r at each step, so a copy is stored before the next call.
        const Reader::Step s = reader.Next(r);
        if (s == Reader::Step::Record) {
            d.records.push_back(r);
            continue;
        }
        d.done = s == Reader::Step::Done;
        d.problem = reader.problem();
        // Both outcomes are final.
        EXPECT_EQ(reader.Next(r), s);
        return d;
    }
}

template <typename T> const T& Body(const Record& r) {
    const T* body = std::get_if<T>(&r.body);
    // EXPECT rather than ASSERT, because googletest's fatal assertions need a function returning
    // void. The caller goes on with an empty record instead of a null pointer.
    EXPECT_NE(body, nullptr) << "record at " << r.offset;
    // Static because a reference to it is returned, which would dangle with a local.
    static const T none{};
    return body ? *body : none;
}

TEST(ReaderFiles, SmallDrawingGivesItsSixRecords) {
    // Kept in a named string because the decoded records point into it until the end of the test.
    const std::string bytes = SmallDrawing();
    ASSERT_EQ(bytes.size(), 802u);
    const Decoded d = Decode(bytes);
    ASSERT_TRUE(d.done);
    ASSERT_EQ(d.records.size(), 6u);

    // Each offset is the one before plus that record's size: 770, 4, 3, 3, 20 and 2 bytes, which
    // add up to the 802 of the file.
    const std::vector<size_t> offsets = {0, 770, 774, 777, 780, 800};
    const std::vector<uint8_t> opcodes = {248, 216, 242, 242, 4, 128};
    for (size_t i = 0; i < offsets.size(); ++i) {
        EXPECT_EQ(d.records[i].offset, offsets[i]);
        EXPECT_EQ(Byte(d.records[i].opcode), opcodes[i]);
    }
    // 4 bytes of opcode and fields, then 4 points of 4 bytes.
    EXPECT_EQ(d.records[4].size, 20u);

    const ColourTable initial = InitialColourTable();
    const auto& table = Body<inspect::ColourTableRecord>(d.records[0]);
    ASSERT_EQ(table.planes.size(), 768u);
    EXPECT_TRUE(std::equal(table.planes.begin(), table.planes.end(), initial.planes));

    EXPECT_EQ(Body<inspect::LineAttributesRecord>(d.records[1]).lineEnd, 0);
    EXPECT_EQ(Body<inspect::LineAttributesRecord>(d.records[1]).width, 0);
    EXPECT_EQ(Body<inspect::ColourPairRecord>(d.records[2]).outline, 0);
    EXPECT_EQ(Body<inspect::ColourPairRecord>(d.records[3]).outline, 40);
    EXPECT_EQ(Body<inspect::ColourPairRecord>(d.records[3]).fill, 40);

    const auto& poly = Body<inspect::PolygonRecord>(d.records[4]);
    EXPECT_TRUE(poly.filled);
    EXPECT_EQ(poly.outline, 40);
    EXPECT_EQ(poly.fill, 40);
    ASSERT_EQ(poly.Count(), 4u);
    // The low bit of y carries the closing flag and stays in the value, so the last point reads as
    // y = 1 while the others are even.
    const int expected[4][2] = {{0, 0}, {3276, 0}, {3276, 3276}, {0, 1}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(poly.At(i).x, expected[i][0]) << i;
        EXPECT_EQ(poly.At(i).y, expected[i][1]) << i;
        EXPECT_EQ(poly.At(i).last, i == 3) << i;
    }
    EXPECT_NE(std::get_if<inspect::EndRecord>(&d.records[5].body), nullptr);
}

TEST(ReaderFiles, HeaderOnlyFileGivesTheFrame) {
    const std::string bytes = HeaderOnlyFile();
    ASSERT_EQ(bytes.size(), 779u);
    const Decoded d = Decode(bytes);
    ASSERT_TRUE(d.done);
    // The start of a file takes three records and 777 bytes, then the end record takes 2. Tests
    // that put their own records in between therefore find the first of them at index 3 and offset
    // 777.
    ASSERT_EQ(d.records.size(), 4u);
    EXPECT_EQ(d.records[0].size, 770u);
    EXPECT_EQ(d.records[1].offset, 770u);
    EXPECT_EQ(d.records[2].offset, 774u);
    EXPECT_EQ(d.records[3].offset, 777u);
    EXPECT_EQ(d.records[3].opcode, Opcode::End);
}

TEST(ReaderFiles, TextRecordsKeepTheirFieldsAndBytes) {
    // 45 degrees, codes 4, 27, value 16383, size 100 x 200, at (-5, 7),
    // then a text with a byte above 127.
    const std::string bytes = FileWithRecords(
        Bytes({232, 90, 129, 90, 129, 233, 4, 27, 63, 255, 244}) + Word(100) + Word(200) +
        Bytes({243}) + Word(-5) + Word(7) + Bytes({234, 'A', 0xE9, 'b', 255}));
    const Decoded d = Decode(bytes);
    ASSERT_TRUE(d.done);
    ASSERT_EQ(d.records.size(), 9u);
    const auto& o = Body<inspect::TextOrientationRecord>(d.records[3]);
    EXPECT_EQ(o.cosine, 23169);
    EXPECT_EQ(o.sine, 23169);
    EXPECT_NEAR(o.Degrees(), 45.0, 1e-9);
    const auto& a = Body<inspect::TextAttributeRecord>(d.records[4]);
    EXPECT_EQ(a.codeA, 4);
    EXPECT_EQ(a.codeB, 27);
    EXPECT_EQ(a.value, 16383);
    EXPECT_EQ(Body<inspect::CharacterSizeRecord>(d.records[5]).width, 100);
    EXPECT_EQ(Body<inspect::CharacterSizeRecord>(d.records[5]).height, 200);
    EXPECT_EQ(Body<inspect::TextPositionRecord>(d.records[6]).x, -5);
    EXPECT_EQ(Body<inspect::TextPositionRecord>(d.records[6]).y, 7);
    const auto& t = Body<inspect::TextStringRecord>(d.records[7]);
    // The literal is split because a hex escape takes in every hex digit that follows, and 'b'
    // would be read as part of \xE9.
    EXPECT_EQ(std::string(t.text.begin(), t.text.end()), "A\xE9"
                                                         "b");
    // The size counts the opcode, the three text bytes and the closing 255.
    EXPECT_EQ(d.records[7].size, 5u);
}

TEST(ReaderFiles, AngleOfNegativeSine) {
    // A small negative sine must give a small negative angle, not one near 359 degrees.
    inspect::TextOrientationRecord o{32761, -571};
    EXPECT_NEAR(o.Degrees(), -0.9985, 1e-3);
    // A zero vector has no direction; the angle is then expected to be exactly 0.
    EXPECT_EQ((inspect::TextOrientationRecord{0, 0}.Degrees()), 0.0);
}

TEST(ReaderFiles, ImageDataCountsRowsPixelsAndRuns) {
    // Two rows of 5 pixels, (1, 5) (3, 7) (1, 9) and (5, 2); then an image
    // of no rows at all, as a height of 0 writes it.
    const std::string rect = Bytes({220, 0}) + Word(100) + Word(105) + Word(200) + Word(198);
    // After 219, 0 the stream is pairs of count and colour index. A count of 0 marks a control
    // pair: 0, 0 ends a row and 0, 255 ends the image.
    const std::string bytes = FileWithRecords(
        rect + Bytes({219, 0, 1, 5, 3, 7, 1, 9, 0, 0, 5, 2, 0, 0, 0, 255, 219, 0, 0, 255}));
    const Decoded d = Decode(bytes);
    ASSERT_TRUE(d.done);
    ASSERT_EQ(d.records.size(), 7u);
    const auto& r = Body<inspect::ImageRectangleRecord>(d.records[3]);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.right, 105);
    EXPECT_EQ(r.top, 200);
    EXPECT_EQ(r.bottom, 198);
    const auto& img = Body<inspect::ImageDataRecord>(d.records[4]);
    EXPECT_EQ(img.rows, 2u);
    // The first row adds up to 1 + 3 + 1 = 5 pixels and the second is one run of 5, so there are
    // four runs and the widths agree.
    EXPECT_EQ(img.width, 5u);
    EXPECT_EQ(img.runs, 4u);
    EXPECT_FALSE(img.uneven);
    EXPECT_EQ(d.records[4].size, 16u);
    const auto& empty = Body<inspect::ImageDataRecord>(d.records[5]);
    EXPECT_EQ(empty.rows, 0u);
    EXPECT_EQ(empty.width, 0u);

    // Walks the same bytes item by item, to show that the stream gives the runs and row ends which
    // the record only counts.
    inspect::PixelStream s(img.stream);
    uint8_t count = 0;
    uint8_t index = 0;
    using Item = inspect::PixelStream::Item;
    EXPECT_EQ(s.Next(count, index), Item::Run);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(index, 5);
    // Steps over the runs (3, 7) and (1, 9) to reach the end of the first row.
    s.Next(count, index);
    s.Next(count, index);
    EXPECT_EQ(s.Next(count, index), Item::RowEnd);
    EXPECT_EQ(s.Next(count, index), Item::Run);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(s.Next(count, index), Item::RowEnd);
    EXPECT_EQ(s.Next(count, index), Item::ImageEnd);
    // The end of the image is final: asking again gives it again.
    EXPECT_EQ(s.Next(count, index), Item::ImageEnd);
}

TEST(ReaderFiles, RowsOfUnequalWidthAreNoted) {
    // Rows of 3 and 2 pixels. Unequal rows are flagged on the record but are no fault, so the file
    // still decodes to its end.
    const std::string bytes = FileWithRecords(Bytes({219, 0, 3, 1, 0, 0, 2, 1, 0, 0, 0, 255}));
    const Decoded d = Decode(bytes);
    ASSERT_TRUE(d.done);
    const auto& img = Body<inspect::ImageDataRecord>(d.records[3]);
    EXPECT_EQ(img.width, 3u);
    EXPECT_TRUE(img.uneven);
}

TEST(ReaderFiles, OutlinePolygonOfOnePoint) {
    // An outline polygon has one colour byte, reported as both outline and fill. 0x8002 is -32766
    // as a signed word, and 0x7FFF is odd, so this first point is also the last.
    const std::string bytes = FileWithRecords(Bytes({6, 9, 0x80, 0x02, 0x7F, 0xFF}));
    const Decoded d = Decode(bytes);
    ASSERT_TRUE(d.done);
    const auto& poly = Body<inspect::PolygonRecord>(d.records[3]);
    EXPECT_FALSE(poly.filled);
    EXPECT_EQ(poly.outline, 9);
    EXPECT_EQ(poly.fill, 9);
    ASSERT_EQ(poly.Count(), 1u);
    EXPECT_EQ(poly.At(0).x, -32766);
    EXPECT_EQ(poly.At(0).y, 32767);
}

struct FaultCase {
    const char* name;
    std::string bytes;
    Fault fault;
    size_t offset;
    const char* reason; // a part of the message

    // Googletest finds this by the argument's type and prints the case's name instead of dumping
    // the struct's bytes.
    friend void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }
};

// The first n bytes of the small drawing, whose records start at 0, 770, 774, 777, 780 and 800.
// Cut(500) thus leaves the first opcode and 499 of the 769 bytes due after it.
std::string Cut(size_t n) {
    return SmallDrawing().substr(0, n);
}

// Changes one byte and keeps the length, so the offsets of the records before it still hold; at
// must be below 802.
std::string Patched(size_t at, int value) {
    std::string s = SmallDrawing();
    s[at] = static_cast<char>(value);
    return s;
}

// Ten bytes long, so an image record placed after it starts at 777 + 10 = 787.
const std::string kRect = Bytes({220, 0, 0, 0, 0, 10, 0, 10, 0, 0});

class ReaderFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ReaderFault, FirstFaultAndItsOffset) {
    const FaultCase& tc = GetParam();
    const Decoded d = Decode(tc.bytes);
    EXPECT_FALSE(d.done);
    EXPECT_EQ(d.problem.fault, tc.fault);
    EXPECT_EQ(d.problem.offset, tc.offset);
    // Only a part of the message is compared, so a case may name just the words that matter to it.
    EXPECT_NE(inspect::Describe(d.problem).find(tc.reason), std::string::npos)
        << inspect::Describe(d.problem);
}

// The expected offset is where the faulty record starts, not where its bytes break off; a missing
// end record is reported at the end of the file and trailing bytes right after the end record.
// Rows count from 0, and an offset inside the message points at the pair itself: in BadRunUnit the
// image starts at 787, the run is at 789, the row end at 791 and the bad pair at 793. Case names
// become part of the test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Files, ReaderFault,
    ::testing::Values(
        FaultCase{"Empty", "", Fault::MissingEnd, 0, "missing end record"},
        FaultCase{"CutInColourTable", Cut(500), Fault::CutShort, 0,
                  "record cut short (colour table record: 499 of 769 bytes)"},
        FaultCase{"CutAfterOpcode", Cut(771), Fault::CutShort, 770, "line attributes record"},
        FaultCase{"CutInPolygonPayload", Cut(782), Fault::CutShort, 780, "filled polygon"},
        FaultCase{"CutInPoints", Cut(796), Fault::PolygonUnclosed, 780,
                  "polygon without its closing flag"},
        FaultCase{"CutInLastPoint", Cut(799), Fault::PolygonUnclosed, 780,
                  "polygon without its closing flag"},
        FaultCase{"NoEndRecord", Cut(800), Fault::MissingEnd, 800, "missing end record"},
        FaultCase{"CutInEndRecord", Cut(801), Fault::CutShort, 800, "end record: 0 of 1"},
        FaultCase{"ByteAfterEnd", SmallDrawing() + Bytes({0}), Fault::TrailingBytes, 802,
                  "1 bytes after the end record"},
        FaultCase{"SecondEnd", SmallDrawing() + Bytes({128, 0}), Fault::TrailingBytes, 802,
                  "2 bytes after the end record"},
        FaultCase{"UnknownOpcode", Patched(770, 7), Fault::UnknownOpcode, 770, "unknown opcode 7"},
        FaultCase{"UnknownFirstByte", Patched(0, 0), Fault::UnknownOpcode, 0, "unknown opcode 0"},
        // Without its flag the polygon runs on over the end record.
        FaultCase{"EndFlagCleared", Patched(799, 0), Fault::PolygonUnclosed, 780,
                  "polygon without its closing flag"},
        FaultCase{"TextWithoutItsEnd", FileStart() + Bytes({234, 'a', 'b'}), Fault::CutShort, 777,
                  "text string without its closing byte 255"},
        FaultCase{"ImageStreamCut",
                  FileWithRecords(kRect + Bytes({219, 0, 3, 40, 0, 0, 2})).substr(0, 794),
                  Fault::ImageRowUnended, 787, "image row without its end (row 1"},
        FaultCase{"ImageEndsInsideARow", FileWithRecords(kRect + Bytes({219, 0, 3, 40, 0, 255})),
                  Fault::ImageRowUnended, 787, "image row without its end (row 0, at offset 791)"},
        // The end record then reads as a run of 128 pixels.
        FaultCase{"ImageWithoutItsEnd", FileWithRecords(kRect + Bytes({219, 0, 3, 40, 0, 0})),
                  Fault::ImageRowUnended, 787, "image row without its end (row 1"},
        FaultCase{"BadRunUnit", FileWithRecords(kRect + Bytes({219, 0, 3, 40, 0, 0, 0, 7, 0, 255})),
                  Fault::BadRunUnit, 787, "bad run unit 0, 7 (row 1, at offset 793)"}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace scodl::test
