// The listing: one line or one JSON object per record, and the check.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "inspect/dump.h"
#include "inspect_files.h"
#include "support/records.h"

namespace scodl::test {
namespace {

using inspect::DumpOptions;
using nlohmann::json;

// Uses EXPECT and not ASSERT, because a function that returns a value cannot contain a fatal
// assertion. The text is returned even when the fault differs, so the caller's own checks still
// run.
std::string Listing(const std::string& bytes, DumpOptions options = {},
                    inspect::Fault expected = inspect::Fault::None) {
    std::ostringstream out;
    const inspect::Problem p = inspect::DumpRecords(View(bytes), options, out);
    EXPECT_EQ(p.fault, expected) << inspect::Describe(p);
    return out.str();
}

// The colour table with entries 3 and 254 changed.
std::string ChangedTable() {
    // After two leading bytes the record holds three planes of 256 bytes: red, green, blue. Entry
    // 3 gets red 1, and entry 254 gets green 0x80 and blue 0xFF, which list as #01aaaa and
    // #0080ff.
    std::string table = InitialColourTableRecord();
    table[2 + 3] = static_cast<char>(1);
    table[2 + 256 + 254] = static_cast<char>(0x80);
    table[2 + 512 + 254] = static_cast<char>(0xFF);
    return table;
}

// The offsets follow from the record sizes: the table takes 2 + 3 * 256 = 770 bytes, line
// attributes 4, each colour pair 3, and the polygon 4 + 4 * 4 = 20, which puts the end record at
// 800.
TEST(DumpText, SmallDrawingOneLineARecord) {
    const std::vector<std::string> lines = Lines(Listing(SmallDrawing()));
    const std::vector<std::string> expected = {
        "       0  248  colour table      0 entries differ from the initial table",
        "     770  216  line attributes   line end 0 (flat), width 0",
        "     774  242  colour pair       outline 0, fill 0",
        "     777  242  colour pair       outline 40, fill 40",
        "     780    4  filled polygon    outline 40, fill 40, 4 points",
        "     800  128  end",
    };
    EXPECT_EQ(lines, expected);
}

TEST(DumpText, VerboseListsEveryPointWithItsFlag) {
    DumpOptions o;
    o.verbose = true;
    const std::vector<std::string> lines = Lines(Listing(SmallDrawing(), o));
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_NE(lines[5].find("[0] 0, 0  flag 0"), std::string::npos) << lines[5];
    EXPECT_NE(lines[7].find("[2] 3276, 3276  flag 0"), std::string::npos) << lines[7];
    EXPECT_NE(lines[8].find("[3] 0, 1  flag 1"), std::string::npos) << lines[8];
}

TEST(DumpText, ColourTableNamesTheEntriesThatDiffer) {
    // The changed table opens the file itself, so FileWithRecords is not used here. The polygon's
    // single point has y 1, which is both its first and its last, and must be listed as "1 point"
    // in the singular.
    const std::string bytes =
        ChangedTable() + Bytes({216, 3, 0, 65, 242, 0, 0, 6, 12, 0, 0, 0, 1, 128, 0});
    const std::vector<std::string> lines = Lines(Listing(bytes));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_NE(lines[0].find("2 entries differ from the initial table: 3 #01aaaa, 254 #0080ff"),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find("line end 3 (round), width 65"), std::string::npos) << lines[1];
    EXPECT_NE(lines[3].find("outline polygon   outline 12, 1 point"), std::string::npos)
        << lines[3];
}

TEST(DumpText, TextAndImageRecords) {
    // Words are stored high byte first: 90, 129 is 90 * 256 + 129 = 23169, and 165, 127 is 42367,
    // which as a signed word is -23169. Equal cosine and negated sine give -45 degrees.
    const std::string body = Bytes({232, 90, 129, 165, 127, 233, 2, 26, 0, 0, 244}) + Word(50) +
                             Word(60) + Bytes({243}) + Word(-100) + Word(200) +
                             Bytes({234, 'S', '"', 0x01, 0xE9, 255}) + Bytes({220, 0}) + Word(100) +
                             Word(150) + Word(200) + Word(180) +
                             Bytes({219, 0, 255, 3, 45, 3, 0, 0, 200, 1, 0, 0, 0, 255});
    const std::vector<std::string> lines = Lines(Listing(FileWithRecords(body)));
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_NE(lines[3].find("angle -45.00 degrees (cos 23169, sin -23169)"), std::string::npos)
        << lines[3];
    EXPECT_NE(lines[4].find("codes 2, 26, value 0"), std::string::npos) << lines[4];
    EXPECT_NE(lines[5].find("width 50, height 60"), std::string::npos) << lines[5];
    EXPECT_NE(lines[6].find("x -100, y 200"), std::string::npos) << lines[6];
    // The quote, the control byte and the byte above ASCII are escaped, while the count is of
    // stored bytes, without the closing 255.
    EXPECT_NE(lines[7].find(R"("S\x22\x01\xe9" (4 bytes))"), std::string::npos) << lines[7];
    EXPECT_NE(lines[8].find("left 100, right 150, top 200, bottom 180 (50 x 20)"),
              std::string::npos)
        << lines[8];
    // The first row is 255 + 45 = 300 pixels in two runs, because a run's length is a single byte.
    // The second row is one run of 200, so the rows differ and the wider one is reported.
    EXPECT_NE(lines[9].find("2 rows, 300 pixels wide, 3 runs, rows of unequal width"),
              std::string::npos)
        << lines[9];
}

TEST(DumpText, ListsUpToTheFault) {
    const std::vector<std::string> lines =
        Lines(Listing(SmallDrawing().substr(0, 796), {}, inspect::Fault::PolygonUnclosed));
    EXPECT_EQ(lines.size(), 4u);
}

// Parses each line on its own, so an object spread over two lines or broken by a bad escape throws
// and fails the test.
std::vector<json> JsonListing(const std::string& bytes, bool verbose = false) {
    DumpOptions o;
    o.json = true;
    o.verbose = verbose;
    std::vector<json> out;
    for (const std::string& line : Lines(Listing(bytes, o)))
        out.push_back(json::parse(line));
    return out;
}

TEST(DumpJson, OneObjectARecord) {
    const std::vector<json> records = JsonListing(SmallDrawing(), true);
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records[0]["name"], "colour table");
    EXPECT_EQ(records[0]["differing_count"], 0);
    EXPECT_EQ(records[1]["opcode"], 216);
    EXPECT_EQ(records[1]["line_end"], 0);
    EXPECT_EQ(records[3]["fill"], 40);
    EXPECT_EQ(records[4]["offset"], 780);
    EXPECT_EQ(records[4]["point_count"], 4);
    ASSERT_EQ(records[4]["points"].size(), 4u);
    // Compares the whole object, so a key added to the points would fail here too.
    EXPECT_EQ(records[4]["points"][2], (json{{"x", 3276}, {"y", 3276}, {"flag", 0}}));
    EXPECT_EQ(records[4]["points"][3]["flag"], 1);
    EXPECT_EQ(records[5]["name"], "end");
}

TEST(DumpJson, PointsOnlyWhenVerbose) {
    const std::vector<json> records = JsonListing(SmallDrawing());
    EXPECT_FALSE(records[4].contains("points"));
}

TEST(DumpJson, ColourTableDifferences) {
    const std::vector<json> records = JsonListing(ChangedTable() + Bytes({128, 0}));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["differing_count"], 2);
    EXPECT_EQ(records[0]["differing"][1]["index"], 254);
    EXPECT_EQ(records[0]["differing"][1]["rgb"], (json{0, 128, 255}));
    EXPECT_EQ(records[0]["differing"][1]["initial"], (json{0, 0, 0}));
}

TEST(DumpJson, TextBytesThatAreNoUtf8) {
    // Bytes that are not UTF-8 on their own, and a lone continuation byte.
    const std::vector<json> records =
        JsonListing(FileWithRecords(Bytes({234, 'a', 0xE9, 0x80, 0xC3, '"', 255})));
    ASSERT_EQ(records.size(), 5u);
    // The bytes field keeps the stored values exactly. The text field maps each byte to the code
    // point of the same number, 0xE9 to U+00E9, so the JSON stays valid UTF-8 whatever the string
    // holds.
    EXPECT_EQ(records[3]["bytes"], (json{97, 0xE9, 0x80, 0xC3, 34}));
    EXPECT_EQ(records[3]["text"], "a\u00e9\u0080\u00c3\"");
}

// A table of many changed colours wraps at 100 columns, each further line
// in the column where the fields begin.
TEST(DumpText, LongColourTableLinesWrap) {
    std::string table = InitialColourTableRecord();
    // XOR with a value other than zero changes each byte whatever it was, so exactly 40 entries
    // differ. Only the red plane is touched.
    for (int i = 0; i < 40; ++i)
        table[2 + i] = static_cast<char>(table[2 + i] ^ 0x5A);
    const std::vector<std::string> lines = Lines(Listing(table + Bytes({128, 0})));
    ASSERT_GT(lines.size(), 4u);
    EXPECT_EQ(lines[0].find("       0  248  colour table      40 entries differ from the "
                            "initial table: 0 #"),
              0u)
        << lines[0];
    std::string entries;
    // Leaves out the last line, which is the end record and not part of the table.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), 100u) << lines[i];
        // Each line that continues must end with a comma. The table's last line, where i + 2
        // equals the line count, is compared with itself and so may end in anything.
        EXPECT_EQ(lines[i].back(), i + 2 < lines.size() ? ',' : lines[i].back()) << lines[i];
        if (i > 0) {
            // The prefix of the first line is 33 columns wide: 8 for the offset, 3 for the opcode,
            // 18 for the name and two gaps of 2. A digit right after it shows that the break fell
            // between entries.
            EXPECT_EQ(lines[i].substr(0, 33), std::string(33, ' '));
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(lines[i][33]))) << lines[i];
        }
        entries += lines[i];
    }
    EXPECT_NE(entries.find(", 39 #"), std::string::npos);
    EXPECT_EQ(lines.back(), "     770  128  end");
}

// A listing that its output does not take stops at once.
TEST(DumpText, StopsWhenTheOutputFails) {
    std::ostringstream out;
    out.setstate(std::ios::badbit);
    // The trailing byte would give a TrailingBytes fault if the records were read to the end. A
    // result of None therefore shows that the listing stopped before it.
    const inspect::Problem p = inspect::DumpRecords(View(SmallDrawing() + "x"), {}, out);
    EXPECT_EQ(p.fault, inspect::Fault::None);
}

} // namespace
} // namespace scodl::test
