// Fill and outline attributes: the line attributes and colour pair records
// that the fill and outline commands write, and DrawState after a failure.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

#include "filter/string_table.h"
#include "support/files.h"
#include "support/harness.h"
#include "support/metafiles.h"
#include "support/records.h"
#include "support/writer_test.h"

namespace scodl::test {
namespace {

// Boxes of 2,000 (kCentredBoxHeader), 10,000 and 1,000 units: one host unit
// of line width is 32, 6 and 65 SCODL units.
const std::string kBox10000 = "@TavixMF 0 0 0 10000 0\n";
const std::string kBox1000 = "@TavixMF 0 0 0 1000 0\n";

// Line records read 216, end code, width high byte first; colour records read 242, outline index,
// fill index. The end code is 0 until an @lc. In the 10,000 box one unit is 6 and @wd 5 is 5 x
// 6.5532 = 32.77, cut to 32. After the header the outline is off, so @lc and @wd write nothing
// until an @uO.
TEST(Attributes, CommandsWriteTheirRecords) {
    const struct {
        const char* name;
        std::string metafile;
        std::string drawn;
    } cases[] = {
        {"an outline colour writes the width", kBox10000 + "@uO 0 0 0 255",
         Bytes({216, 0, 0, 6, 242, 0, 0})},
        {"line end and width with the outline on", kBox10000 + "@uO 0 0 0 255 @lc 0 @wd 5",
         Bytes({216, 0, 0, 6, 242, 0, 0, 216, 1, 0, 6, 216, 1, 0, 32})},
        {"line end and width with the outline off wait for the outline",
         kBox10000 + "@lc 1 @wd 5 @uO 0 0 0 255", Bytes({216, 3, 0, 32, 242, 0, 0})},
        {"the outline follows the fill while it is off", kCentredBoxHeader + "@uF 0 255 255 0",
         Bytes({242, 40, 40})},
        {"a fill with the outline on", kBox10000 + "@uO 0 0 0 255 @uF 0 255 255 0",
         Bytes({216, 0, 0, 6, 242, 0, 0, 242, 0, 40})},
        {"no outline writes width 0, and the width comes back",
         kBox10000 + "@wd 5 @uO 0 0 0 255 @xO @uO 0 0 0 255",
         Bytes({216, 0, 0, 32, 242, 0, 0, 216, 0, 0, 0, 242, 0, 0, 216, 0, 0, 32, 242, 0, 0})},
        {"after no outline the outline follows the fill again",
         kBox10000 + "@uO 0 0 0 255 @uF 0 255 255 0 @xO @uF 255 255 0 0",
         Bytes({216, 0, 0, 6, 242, 0, 0, 242, 0, 40, 216, 0, 0, 0, 242, 40, 40, 242, 32, 32})},
        {"no fill writes nothing", kCentredBoxHeader + "@xF", ""},
        {"no fill, then a fill", kCentredBoxHeader + "@xF @uF 0 255 255 0", Bytes({242, 40, 40})},
        {"commands without output",
         kCentredBoxHeader + "@ml @FO 1 @mp 2 @lj 3 @clp 1 2 3 4 @dt 2 5 5 @u @U", ""},
        // The width keeps its low 16 bits: no clamping. The factor lies just
        // below 65.532, so 1,000 units give 65,531.
        {"widths", kBox1000 + "@uO 0 0 0 255 @wd 1000 @wd 600 @wd -1 @wd 0",
         Bytes({216, 0, 0, 65, 242, 0, 0}) + Bytes({216, 0, 0xFF, 0xFB}) +
             Bytes({216, 0, 0x99, 0x97}) + Bytes({216, 0, 0xFF, 0xBF}) + Bytes({216, 0, 0, 0})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Conversion r = ConvertFresh(c.metafile);
        EXPECT_EQ(r.result, 1);
        EXPECT_EQ(DrawnRecords(r), c.drawn);
    }
}

// The widths remembered for a factor are the products of that factor:
// widths that share a slot, negative ones, the extremes, and factors that
// change, come back and are no number.
TEST(Attributes, RememberedWidthsAreThoseOfTheirFactor) {
    Platform platform;
    ScodlWriter w(platform);
    // With the outline off SetLineWidth only stores the width, so this writer needs no opened
    // output.
    w.draw.OutlineOff = 1; // nothing is written
    // The first factor returns as the third, after another has been in use. NaN equals nothing,
    // itself included, so comparing factors can never find it again.
    const double factors[] = {ComputeScaleFactor(-1000, 1000, 1000, -1000),
                              6.5532,
                              ComputeScaleFactor(-1000, 1000, 1000, -1000),
                              0.0,
                              40.0,
                              std::numeric_limits<double>::quiet_NaN(),
                              65532.0};
    // Modulo 64, the values 0, 64, -64 and -32768 are alike, as are 1 and 65, and 63, 127, -1 and
    // 32767. Some return after an alike one has come between.
    const int16_t widths[] = {0, 1, 64, -64, 65, 1, 32767, -32768, -1, 63, 127, 5, 64, 0};
    for (const double f : factors) {
        SCOPED_TRACE(f);
        w.ScaleFactor = f;
        // The first round follows a change of factor, where a width left from the old one would
        // show; the second asks again under the same factor.
        for (int round = 0; round < 2; ++round) {
            for (const int16_t width : widths) {
                ASSERT_EQ(SetLineWidth(w, width), 1);
                // The cast keeps the low 16 bits: at factor 40 the width -1 gives -40, stored as
                // 65496.
                EXPECT_EQ(w.draw.LineWidth, static_cast<uint16_t>(ScaleValue(f, width))) << width;
            }
        }
    }
}

TEST(Attributes, OnlyCapOneGivesLineEndThree) {
    for (int16_t cap : {1, 0, 2, 3, -1, 32767, -32768}) {
        SCOPED_TRACE(cap);
        // The second record repeats the width 6, because a line end is written together with the
        // current width.
        const uint8_t code = cap == 1 ? 3 : 1;
        Conversion r = ConvertFresh(kBox10000 + "@uO 0 0 0 255 @lc " + std::to_string(cap));
        EXPECT_EQ(DrawnRecords(r), Bytes({216, 0, 0, 6, 242, 0, 0, 216, code, 0, 6}));
    }
}

TEST(Attributes, ABitmapFillTakesItsColourFromValuesSevenToTen) {
    // Each value equals its place in the list, so the colour shows which places were read. Red is
    // 255 - (7 + 10) = 238.
    Conversion r = ConvertFresh(kCentredBoxHeader + "@mbF 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16");
    // Cyan 7, magenta 8, yellow 9, black 10: (238, 237, 236), a new colour.
    EXPECT_EQ(DrawnRecords(r), Bytes({242, 254, 254}));
    // The table starts at byte 2 as 256 reds, then 256 greens, then 256 blues; these are the three
    // bytes of entry 254.
    EXPECT_EQ(static_cast<uint8_t>(r.output[2 + 254]), 238);
    EXPECT_EQ(static_cast<uint8_t>(r.output[2 + 256 + 254]), 237);
    EXPECT_EQ(static_cast<uint8_t>(r.output[2 + 512 + 254]), 236);
}

TEST(DrawState, FollowsTheFillAndOutlineOperations) {
    Platform platform;
    platform.strings = FilterStrings();
    ScodlWriter w(platform);
    const int fd = MemoryFile("");
    ASSERT_EQ(OpenOutput(w, fd), 1);
    const DrawState& d = w.draw;
    EXPECT_EQ(d.FillOff, 1);
    // A writer opened directly has its outline on, whereas a conversion has it off once the header
    // is read.
    EXPECT_EQ(d.OutlineOff, 0);
    ASSERT_EQ(SetOutline(w, 0, 0, 0, 255), 1);
    EXPECT_EQ(d.OutlineIndex, 0);
    ASSERT_EQ(SetFillColour(w, 0, 255, 255, 0), 1);
    EXPECT_EQ(d.FillIndex, 40);
    EXPECT_EQ(d.OutlineIndex, 0); // the outline is on: it keeps its colour
    EXPECT_EQ(d.FillOff, 0);
    ASSERT_EQ(NoOutline(w), 1);
    EXPECT_EQ(d.OutlineOff, 1);
    // Switching the outline off gives it the index of the fill, 40 here, in place of its own 0.
    EXPECT_EQ(d.OutlineIndex, 40);
    ASSERT_EQ(NoFill(w), 1);
    EXPECT_EQ(d.FillOff, 1);
    // NoFill raises only the flag; the index of the last fill stays.
    EXPECT_EQ(d.FillIndex, 40);
    w.out.stream.Release();
    close(fd);
}

// Each test makes one call whose record cannot be written, then checks which fields changed before
// the failure. Indices, width and line end are stored ahead of the record, the on and off flags
// only after it succeeds. A test must cause exactly one failure, since TearDown expects one
// message box.
class DrawStateOnFailure : public WriterTest {
  protected:
    void SetUp() override {
        WriterTest::SetUp();
        writer.ScaleFactor = 6.5532;
        // A path under construction, which a failure drops.
        ASSERT_EQ(LineTo(writer, 1, 1), 1);
        // The one live block belongs to the path; without it the count of 0 in TearDown would
        // prove nothing.
        ASSERT_EQ(platform.memory.LiveBlocks(), 1u);
        // A full buffer and a disk that takes nothing more: the next record fails.
        FillBufferThenLimit(OutputStream::kBufferSize, 0);
    }
    void TearDown() override {
        // Both checks run ahead of the base class's TearDown, so they see the state that the
        // failure left.
        EXPECT_EQ(sink.boxes.size(), 1u);
        EXPECT_EQ(platform.memory.LiveBlocks(), 0u);
        WriterTest::TearDown();
    }
};

TEST_F(DrawStateOnFailure, AFillColourLeavesTheFillOff) {
    EXPECT_EQ(SetFillColour(writer, 0, 255, 255, 0), 0);
    EXPECT_EQ(writer.draw.FillIndex, 40);
    EXPECT_EQ(writer.draw.FillOff, 1);
}

TEST_F(DrawStateOnFailure, NoOutlineLeavesTheOutlineOn) {
    // Set directly, as SetFillColour would already fail here. With 40 against the outline's 0, a
    // copied index would show.
    writer.draw.FillIndex = 40;
    EXPECT_EQ(NoOutline(writer), 0);
    EXPECT_EQ(writer.draw.OutlineOff, 0);
    EXPECT_EQ(writer.draw.OutlineIndex, 0);
}

TEST_F(DrawStateOnFailure, AnOutlineColourLeavesTheOutlineOff) {
    // The writer starts with its outline on, so the flag must be raised first to show that the
    // failed call does not clear it.
    writer.draw.OutlineOff = 1;
    EXPECT_EQ(SetOutline(writer, 0, 255, 255, 0), 0);
    EXPECT_EQ(writer.draw.OutlineIndex, 40);
    EXPECT_EQ(writer.draw.OutlineOff, 1);
}

TEST_F(DrawStateOnFailure, ALineWidthIsKept) {
    EXPECT_EQ(SetLineWidth(writer, 5), 0);
    // The new width, 5 x 6.5532 cut to 32, stays although its record failed. The outline must be
    // on, or no record would be tried and the call would succeed.
    EXPECT_EQ(writer.draw.LineWidth, 32);
}

TEST_F(DrawStateOnFailure, ALineEndIsKept) {
    EXPECT_EQ(SetLineEnd(writer, 1), 0);
    // Cap 1 has already become code 3 when the record fails, and it is not put back.
    EXPECT_EQ(writer.draw.LineEnd, 3);
}

} // namespace
} // namespace scodl::test
