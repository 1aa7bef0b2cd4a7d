// What a conversion passes over or repairs is counted by kind and kept
// where it was met, and changes neither the result nor the bytes written
// for the rest of the drawing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/harness.h"
#include "support/metafiles.h"

namespace scodl::test {
namespace {

// Each drawing loses one kind; it has no braces but where it shows a brace's loss.
struct LossCase {
    const char* name;
    std::string metafile; // after the header
    LossKind kind;
    uint64_t count;
    const char* command; // the command word of the first loss, or "" for none
};

Losses LossesOf(const std::string& metafile, uint16_t* result = nullptr) {
    Library lib;
    const Conversion c = Convert(lib, metafile);
    if (result != nullptr) *result = c.result;
    return lib.LastLosses();
}

class DamagedMetafile : public ::testing::TestWithParam<LossCase> {};

// Blanks after a drawing, enough for the readers in place (which need some
// seventy bytes before the buffer's end) to take its last commands, which
// the readers of every text take at the input's end.
const std::string kRoomToReadInPlace(80, ' ');

TEST_P(DamagedMetafile, CountsItsLossAndConvertsTheRest) {
    const LossCase& c = GetParam();
    for (const std::string& after : {std::string(), kRoomToReadInPlace}) {
        SCOPED_TRACE(after.size());
        uint16_t result = 0;
        const Losses lost = LossesOf(kCentredBoxHeader + c.metafile + after, &result);
        EXPECT_EQ(result, 1);
        for (int k = 0; k < kLossKinds; ++k) {
            const auto kind = static_cast<LossKind>(k);
            EXPECT_EQ(lost.Count(kind), kind == c.kind ? c.count : 0) << LossKindName(kind);
        }
        ASSERT_GE(lost.eventsKept, 1u);
        EXPECT_EQ(lost.events[0].kind, c.kind);
        const char* word = CommandWord(lost.events[0].command);
        EXPECT_STREQ(word != nullptr ? word : "", c.command);
        EXPECT_GT(lost.events[0].offset, 0);
    }
}

const std::string kLong(450, 'a');

INSTANTIATE_TEST_SUITE_P(
    Kinds, DamagedMetafile,
    ::testing::Values(
        LossCase{"UnknownWord", "@m 0 0 @lx 5 5 @l 1 1 @p\n", LossKind::UnknownWord, 1, ""},
        LossCase{"LetterInANumber", "@m 0 0 @l x420 299 @l 1 1 @p\n", LossKind::MissingArgument, 1,
                 "@l"},
        LossCase{"SignInside", "@m 0 0 @l 12-5 7 @p\n", LossKind::MalformedNumber, 1, "@l"},
        LossCase{"NoDigits", "@m 0 0 @l - 7 @p\n", LossKind::MalformedNumber, 1, "@l"},
        LossCase{"RunIntoAQuote", "@m 0 0 @l 1 7\" @p\n", LossKind::MalformedNumber, 1, "@l"},
        LossCase{"ElevenDigits", "@m 0 0 @l 12345678901 7 @p\n", LossKind::MalformedNumber, 1,
                 "@l"},
        LossCase{"Past16Bits", "@dt 3 70000 -32769 -32768\n", LossKind::NumberPast16Bits, 2, "@dt"},
        LossCase{"AWidthPast16Bits", "@wd 40000\n", LossKind::NumberPast16Bits, 1, "@wd"},
        LossCase{"ColourLevelsPast16Bits", "@uF 40000 -32769 -32768 32767 \"x\"\n",
                 LossKind::NumberPast16Bits, 2, "@uF"},
        LossCase{"MissingNumber", "@m 0 0 @l 5 @l 1 1 @p\n", LossKind::MissingArgument, 1, "@l"},
        LossCase{"MissingText", "@t 0 0 10 0 0 0 0 0 @p\n", LossKind::MissingArgument, 1, "@t"},
        LossCase{"CutInAPath", "@m 0 0 @l 10 10 @l 20 20", LossKind::UnfinishedPath, 1, ""},
        LossCase{"StringToTheEnd", "@t 0 0 10 0 0 0 0 0 \"abc", LossKind::StringCutShort, 1, "@t"},
        LossCase{"LongText", "@t 0 0 10 0 0 0 0 0 \"" + kLong + "\"\n", LossKind::TextCut, 1, "@t"},
        LossCase{"ShortPattern", "@mbF 0 0 0 0 0 0 0 0 0 0 0 0 0 0 8 2 <00 00>\n",
                 LossKind::HexBlockShort, 1, "@mbF"},
        LossCase{"RunOverARow",
                 "@b8 0 0 0 0 2 2 1 <" + std::string(768 * 2, '0') + "> <FB07 FD07>\n",
                 LossKind::ImageRunCut, 1, "@b8"},
        LossCase{"HugePattern", "@mbF 0 0 0 0 0 0 0 0 0 0 0 0 0 0 2048 256 <00>\n",
                 LossKind::PatternTooLarge, 1, "@mbF"},
        LossCase{"OutsideTheBox", "@m 0 0 @l 2000 0 @p\n", LossKind::ClampedCoordinate, 1, "@l"}),
    [](const auto& info) { return std::string(info.param.name); });

// Five digits past 16 bits where a path's coordinates are read in place
// and at the input's end: each told where the readers of every text tell
// it, just after its blank.
TEST(Losses, FiveDigitsPast16BitsInAPath) {
    const std::string header = "@TavixMF 0 -30000 30000 30000 -30000\n";
    const std::string path = "@m 0 0 @l 40000 -40000 @l -3000 3000 @p\n";
    for (const std::string& after : {std::string(), kRoomToReadInPlace}) {
        SCOPED_TRACE(after.size());
        const Losses lost = LossesOf(header + path + after);
        EXPECT_EQ(lost.Count(LossKind::NumberPast16Bits), 2u);
        ASSERT_EQ(lost.eventsKept, 2u);
        for (uint32_t i = 0; i < 2; ++i) {
            EXPECT_EQ(lost.events[i].kind, LossKind::NumberPast16Bits);
            EXPECT_STREQ(CommandWord(lost.events[i].command), "@l");
        }
        EXPECT_EQ(lost.events[0].offset, static_cast<int64_t>(header.size() + 16));
        EXPECT_EQ(lost.events[1].offset, static_cast<int64_t>(header.size() + 23));
    }
}

// A loss met many times at once is one event that holds its count, and
// counts as many: braces before the header that none closes, coordinates
// of one polygon clamped.
TEST(Losses, ManyAtOnceAreOneEventWithTheirCount) {
    const Losses lost =
        LossesOf("{ { {\n" + kCentredBoxHeader + "@m 2000 0 @l 2000 -2000 @p\n@l 0 0\n");
    EXPECT_EQ(lost.Count(LossKind::MissingBrace), 3u);
    EXPECT_EQ(lost.Count(LossKind::ClampedCoordinate), 3u);
    // The clamps at the commands that brought their points: one of the
    // move's, both of the line's.
    ASSERT_EQ(lost.eventsKept, 4u);
    EXPECT_EQ(lost.eventsMet, 4u);
    EXPECT_EQ(lost.events[0].kind, LossKind::ClampedCoordinate);
    EXPECT_EQ(lost.events[0].command, Number(Token::CmdMove));
    EXPECT_EQ(lost.events[0].count, 1u);
    EXPECT_EQ(lost.events[1].kind, LossKind::ClampedCoordinate);
    EXPECT_EQ(lost.events[1].command, Number(Token::CmdLine));
    EXPECT_EQ(lost.events[1].count, 2u);
    EXPECT_EQ(lost.events[2].kind, LossKind::UnfinishedPath);
    EXPECT_EQ(lost.events[2].count, 1u);
    EXPECT_EQ(lost.events[3].kind, LossKind::MissingBrace);
    EXPECT_EQ(lost.events[3].count, 3u);
    EXPECT_EQ(DescribeLoss(lost.events[1]),
              "byte " + std::to_string(lost.events[1].offset) +
                  ", @l: 2 coordinates clamped to the edge of the SCODL frame");
    EXPECT_EQ(DescribeLoss(lost.events[3]),
              "byte " + std::to_string(lost.events[3].offset) + ": 3 closing braces missing");
}

TEST(Losses, ABraceThatIsNotClosedIsMissing) {
    const Losses lost = LossesOf("{ {\n" + kCentredBoxHeader + "@m 0 0 @l 1 1 @p }\n");
    EXPECT_EQ(lost.Count(LossKind::MissingBrace), 1u);
    EXPECT_EQ(lost.eventsKept, 1u);
    EXPECT_FALSE(LossesOf("{ {" + kCentredBoxHeader + "} }").Any());
}

TEST(Losses, APlainDrawingLosesNothing) {
    const Losses lost = LossesOf("{ " + kCentredBoxHeader +
                                 "@uF 0 255 255 0 \"Red\" 50 @m 0 0 @l 100 0\n@c 1 2 3 4 5 6\t"
                                 "@cl @p @t 1 -2 +3 450 0 0 0 0 \"hi\" @wd 32767 @m -1000 0 "
                                 "@l 0 0 @p }");
    EXPECT_FALSE(lost.Any());
    EXPECT_EQ(lost.eventsKept, 0u);
}

// The numbers the short way takes (up to 4 digits, ended by a blank) and
// those it leaves to the readers of every text give the same bytes and
// count alike, wherever they stand.
TEST(Losses, TheShortWayAndTheLongWayCountAlike) {
    const std::string same =
        kCentredBoxHeader + "@m 0 0 @l 999 1 @l 1000 1 @dt 1 70000 " + "@l 12@p @l 5 5} @p";
    const Losses lost = LossesOf(same);
    EXPECT_EQ(lost.Count(LossKind::NumberPast16Bits), 1u);
    EXPECT_EQ(lost.Count(LossKind::MalformedNumber), 2u);
    EXPECT_EQ(lost.Count(LossKind::MissingArgument), 1u); // the "@l 12" that ate the "@"
}

TEST(Losses, KeepTheFirstInOrderAndCountTheRest) {
    std::string metafile = "{ " + kCentredBoxHeader;
    for (int i = 0; i < 100; ++i)
        metafile += "@zz" + std::to_string(i) + "\n";
    metafile += "}";
    const Losses lost = LossesOf(metafile);
    EXPECT_EQ(lost.Count(LossKind::UnknownWord), 100u);
    EXPECT_EQ(lost.eventsMet, 100u);
    EXPECT_EQ(lost.eventsKept, static_cast<uint32_t>(Losses::kKeptEvents));
    for (uint32_t i = 1; i < lost.eventsKept; ++i)
        EXPECT_LT(lost.events[i - 1].offset, lost.events[i].offset);
}

// A clamp is a loss of the command that brought its point, noted when its
// polygon is written, in the order of the input.
TEST(Losses, AClampIsPlacedAtTheCommandThatBroughtThePoint) {
    struct Placed {
        LossKind kind;
        const char* command; // "" for none
        const char* before;  // the text that follows the loss in the input
        uint64_t count;
    };
    const struct {
        const char* name;
        std::string metafile;
        std::vector<Placed> events;
    } cases[] = {
        {"a line, before a later loss",
         "@m 0 0 @l 2000 0 @zz @p\n",
         {{LossKind::ClampedCoordinate, "@l", "@zz", 1}, {LossKind::UnknownWord, "", "@p", 1}}},
        {"both coordinates of one point",
         "@m 0 0 @l 2000 2000 @l 0 9 @p\n",
         {{LossKind::ClampedCoordinate, "@l", "@l 0 9", 2}}},
        // The move set the current point that the first line stores; the
        // closing line stores it again.
        {"a move and the close",
         "@m 2000 0 @l 0 0 @l 0 10 @cl @p\n",
         {{LossKind::ClampedCoordinate, "@m", "@l 0 0", 1},
          {LossKind::ClampedCoordinate, "@cl", "@p", 1}}},
        // Its last point, on the box's edge, is marked one unit out.
        {"a curve to the box's edge",
         "@m 0 0 @c 500 0 1000 0 1000 0 @p\n",
         {{LossKind::ClampedCoordinate, "@c", "@p", 1}}},
        {"a rectangle's own points",
         "@r 0 0 4000 10 0 0 @p\n",
         {{LossKind::ClampedCoordinate, "@r", "@p", 5}}},
        // The path the second move abandons is never written.
        {"an abandoned path", "@m 0 0 @l 2000 0 @m 0 0 @l 9 9 @p\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string metafile = kCentredBoxHeader + c.metafile;
        const Losses lost = LossesOf(metafile);
        ASSERT_EQ(lost.eventsKept, c.events.size());
        for (size_t i = 0; i < c.events.size(); ++i) {
            const LossEvent& e = lost.events[i];
            EXPECT_EQ(e.kind, c.events[i].kind) << i;
            const char* word = CommandWord(e.command);
            EXPECT_STREQ(word != nullptr ? word : "", c.events[i].command) << i;
            EXPECT_EQ(e.offset, static_cast<int64_t>(metafile.find(c.events[i].before))) << i;
            EXPECT_EQ(e.count, c.events[i].count) << i;
        }
    }
}

TEST(Losses, AreToldInWordsWithTheirCounts) {
    Losses lost;
    lost.Note(LossKind::UnknownWord, -1, 10);
    lost.Note(LossKind::UnknownWord, -1, 20);
    lost.Note(LossKind::MissingArgument, Number(Token::CmdLine), 1234);
    lost.clampedCoordinates = 1;
    EXPECT_EQ(DescribeLosses(lost),
              "2 unknown command words, 1 command dropped for a missing argument, 1 coordinate "
              "clamped to the edge of the SCODL frame (outside the header's box, or one unit past "
              "its edge on a curve)");
    EXPECT_EQ(DescribeLoss(lost.events[2]),
              "byte 1,234, @l: command dropped for a missing argument");
    lost.clampedCoordinates = 3;
    lost.boxCentred = false;
    EXPECT_EQ(DescribeLosses(lost).substr(DescribeLosses(lost).find("3 ")),
              "3 coordinates clamped to the edge of the SCODL frame (the header's box is not "
              "centred on the origin)");
}

// The lines the tool and the web page print: a warning, with -v the first
// losses and a count of the rest; after a failure nothing but with -v.
TEST(Losses, AreToldInTheToolsLines) {
    Losses lost;
    EXPECT_EQ(LossLines("a.mf", lost, true), std::vector<std::string>{});
    for (int i = 0; i < kLossesListed + 2; ++i)
        lost.Note(LossKind::UnknownWord, -1, 10 * i);
    const std::string counts = "22 unknown command words";
    EXPECT_EQ(LossLines("a.mf", lost, false), std::vector<std::string>{"a.mf: warning: " + counts});
    const std::vector<std::string> verbose = LossLines("a.mf", lost, true);
    ASSERT_EQ(verbose.size(), static_cast<size_t>(kLossesListed) + 2);
    EXPECT_EQ(verbose[1], "a.mf: byte 0: unknown command word");
    EXPECT_EQ(verbose.back(), "a.mf: ... and 2 more losses");
    EXPECT_EQ(LossLines("a.mf", lost, false, true), std::vector<std::string>{});
    const std::vector<std::string> partial = LossLines("a.mf", lost, true, true);
    ASSERT_EQ(partial.size(), verbose.size());
    EXPECT_EQ(partial[0], "a.mf: before the failure: " + counts);
}

} // namespace
} // namespace scodl::test
