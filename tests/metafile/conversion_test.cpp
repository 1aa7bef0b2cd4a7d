// The conversion loop: the header, the arguments each command reads, and
// a tour of the format from a file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "metafile/conversion.h"
#include "support/files.h"
#include "support/harness.h"
#include "support/metafiles.h"
#include "support/records.h"

namespace scodl::test {
namespace {

// ReadInt stops after ten characters and leaves the rest, while the lexer's
// skip of a number runs on and swallows the "@" behind it. So the "@xO" here
// is seen as a command only when a command reads the number as its argument.
const std::string kProbe = "12345678901@xO ";

TEST(ReadHeader, FindsTheHeaderBehindBracesAndSkippedText) {
    const struct {
        const char* name;
        std::string metafile;
    } cases[] = {
        {"two braces", "{ {\n@TavixMF 0 0 0 10 10 } }"},
        {"no brace", "@TavixMF 0 0 0 10 10"},
        {"a hex block before a brace", "<@xO> { @TavixMF 0 0 0 10 10"},
        {"comments, numbers, strings, blocks and words",
         "% c\n 12 \"s @xF\" <@xF> word @TavixMF 0 0 0 10 10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Conversion r = ConvertFresh(c.metafile);
        EXPECT_EQ(r.result, 1);
        EXPECT_EQ(r.output.size(), 779u);
    }
}

TEST(ReadHeader, AnythingElseFirstFailsWithoutOutputOrMessage) {
    const struct {
        const char* name;
        std::string metafile;
    } cases[] = {
        {"another command first", "{ @m 0 0 @TavixMF 0 0 0 10 10"},
        {"four integers", "@TavixMF 0 0 0 10 @xO"},
        {"four integers at the end", "@TavixMF 0 0 0 10"},
        {"close brace first", "} @TavixMF 0 0 0 10 10"},
        {"unknown word first", "@TavixMF1 0 0 0 10 10"},
        {"unknown word before the header", "@zz @TavixMF 0 0 0 10 10"},
        {"empty input", ""},
        {"braces only", "{ {"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Conversion r = ConvertFresh(c.metafile);
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(r.output, "");
        EXPECT_TRUE(r.boxes.empty());
        EXPECT_TRUE(r.progress.empty());
        EXPECT_TRUE(r.inputOpen);
        EXPECT_TRUE(r.outputOpen);
    }
}

// Whether the probe's number was read as the command's last argument (two
// reports: the command, then "@xO") or skipped by the lexer (one report).
TEST(RunConversion, EachCommandReadsItsArgumentsAndNoMore) {
    const struct {
        std::string body;
        size_t reports;
    } cases[] = {
        {"@FO ", 2},
        {"@FO 1 ", 1},
        {"@mp ", 2},
        {"@mp 1 ", 1},
        {"@lj ", 2},
        {"@lj 1 ", 1},
        {"@lc ", 2},
        {"@lc 1 ", 1},
        {"@wd ", 2},
        {"@wd 1 ", 1},
        {"@clp 1 2 3 ", 2},
        {"@clp 1 2 3 4 ", 1},
        {"@r 1 2 3 4 5 ", 2},
        {"@r 1 2 3 4 5 6 ", 1},
        {"@e 1 2 3 4 5 6 7 ", 2},
        {"@e 1 2 3 4 5 6 7 8 ", 1},
        {"@c 1 2 3 4 5 ", 2},
        {"@c 1 2 3 4 5 6 ", 1},
        {"@C 1 2 3 4 5 ", 2},
        {"@C 1 2 3 4 5 6 ", 1},
        {"@l 1 ", 2},
        {"@l 1 2 ", 1},
        {"@L 1 ", 2},
        {"@L 1 2 ", 1},
        {"@m 1 ", 2},
        {"@m 1 2 ", 1},
        {"@ch 1 2 3 4 ", 2},
        {"@ch 1 2 3 4 65 ", 1},
        {"@uF 0 0 0 ", 2},
        {"@uF 0 0 0 0 ", 1}, // no tint without a name
        {"@uF 0 0 0 0 \"Black\" ", 2},
        {"@uF 0 0 0 0 \"Black\" 50 ", 1},
        {"@uO 0 0 0 ", 2},
        {"@uO 0 0 0 0 ", 1},
        {"@uO 0 0 0 0 \"Black\" ", 2},
        {"@uO 0 0 0 0 \"Black\" 50 ", 1},
        {"@mbF 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 ", 2},
        {"@mbF 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 ", 1},
        {"@f \"Helvetica\" 1 2 ", 2},
        {"@f \"Helvetica\" 1 2 3 ", 1},
        {"@t 1 2 3 4 5 6 7 ", 2},
        {"@t 1 2 3 4 5 6 7 8 ", 1},
        {"@tb 1 2 3 4 5 6 7 ", 2},
        {"@tb 1 2 3 4 5 6 7 8 ", 1},
        {"@dt 1 ", 2},
        {"@dt 3 1 2 ", 2},
        {"@dt 10 1 2 3 4 5 6 7 8 9 ", 2},
        {"@dt 10 1 2 3 4 5 6 7 8 9 10 ", 1},
        {"@dt 12 1 2 3 4 5 6 7 8 9 10 ", 1}, // at most ten values
        {"@dt 0 ", 1},
        {"@dt -1 ", 1}, // a negative count reads no values
        {"@dt -32768 ", 1},
        {"@ml ", 1},
        {"@u ", 1},
        {"@U ", 1},
        {"@xF ", 1},
        {"@xO ", 1},
        {"@cl ", 1},
        {"@p ", 1},
        {"@zz ", 1},
        {"@TavixMF ", 1}, // a later header reads nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        Conversion r = ConvertFresh(kCentredBoxHeader + c.body + kProbe);
        EXPECT_EQ(r.result, 1);
        EXPECT_EQ(r.progress.size(), c.reports);
    }
}

TEST(RunConversion, AMissingArgumentLeavesTheNextCommandToBeSeen) {
    EXPECT_EQ(ConvertFresh(kCentredBoxHeader + "@m 5 @l 5 5").progress.size(), 2u);
    // Without the blank the "@" goes with the number, and "@l" is lost too.
    EXPECT_EQ(ConvertFresh(kCentredBoxHeader + "@m 5@l 5 5").progress.size(), 1u);
    // A dropped command writes nothing; the next one is carried out.
    Conversion c = ConvertFresh(kCentredBoxHeader + "@uF 0 255 255\n@uF 0 255 255 0");
    EXPECT_EQ(c.progress.size(), 2u);
    EXPECT_EQ(DrawnRecords(c), kRedFillPair);
}

TEST(RunConversion, TwinCommandWordsGiveTheSameOutput) {
    const struct {
        std::string a, b;
    } cases[] = {
        {"@m 0 0 @l 100 0 @l 100 100 @cl @p", "@m 0 0 @L 100 0 @L 100 100 @cl @p"},
        {"@m 0 0 @c 10 10 20 20 30 0 @p", "@m 0 0 @C 10 10 20 20 30 0 @p"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a);
        Conversion a = ConvertFresh(kCentredBoxHeader + c.a);
        Conversion b = ConvertFresh(kCentredBoxHeader + c.b);
        EXPECT_EQ(a.result, 1);
        EXPECT_NE(DrawnRecords(a), "");
        EXPECT_EQ(a.output, b.output);
    }
}

TEST(RunConversion, AColourNameAndTintPlayNoPart) {
    const char* const tails[] = {"", " \"Red\"", " \"Red\" 50", "\n\"Red\"\n50"};
    for (const char* tail : tails) {
        SCOPED_TRACE(tail);
        EXPECT_EQ(DrawnRecords(ConvertFresh(kCentredBoxHeader + "@uF 0 255 255 0" + tail)),
                  kRedFillPair);
        EXPECT_EQ(DrawnRecords(ConvertFresh(kCentredBoxHeader + "@uO 0 255 255 0" + tail)),
                  Bytes({216, 0, 0, 32, 242, 40, 0}));
    }
}

TEST(RunConversion, UnsupportedBitmapDepthsEndTheConversionWithoutAMessage) {
    for (const char* word : {"@b1", "@b24"}) {
        SCOPED_TRACE(word);
        Conversion c = ConvertFresh(kCentredBoxHeader + "@xF " + word + " 1 2 3 4 5 6 7 @xF");
        EXPECT_EQ(c.result, 0);
        EXPECT_TRUE(c.boxes.empty());
        EXPECT_EQ(c.progress.size(), 1u); // none for the failed command
        EXPECT_TRUE(c.inputOpen);
        EXPECT_TRUE(c.outputOpen);
        // What was put before the failure reached the file.
        EXPECT_EQ(c.output, FileStart());
        // With an integer missing the command is only dropped.
        EXPECT_EQ(ConvertFresh(kCentredBoxHeader + word + " 1 2 3 4 5 6 @xF").result, 1);
    }
}

// A metafile with the corners of the format in it, read from a real file:
// mixed line ends, tabs and bytes 0, commands hidden in a comment, a hex
// block, a string and behind a number, words that delimiters and a form
// feed don't end.
TEST(RunConversion, ATourOfTheFormatFromAFile) {
    int in = open(SCODL_TEST_DATA "/core-tour.mf", O_RDONLY);
    ASSERT_GE(in, 0);
    Library lib;
    RecordingHost host;
    EXPECT_EQ(lib.Initialize(&RecordingHost::Proc, &host), 1);
    int out = MemoryFile("");
    int keep = dup(out);
    EXPECT_EQ(lib.Process(in, out), 1);
    Conversion c;
    c.output = ReadAll(keep);
    EXPECT_EQ(DrawnRecords(c), kRedFillPair + Bytes({216, 0, 0, 32, 242, 0, 40, 216, 3, 0, 32, 216,
                                                     3, 0, 0, 242, 40, 40}));
    // "@uF", "@uF{", "@uO", "@xO" with its form feed, "@lc", "@xO" and two "}".
    EXPECT_EQ(host.progress.size(), 8u);
    EXPECT_FALSE(IsOpen(in));
    CloseIfOpen(in);
    CloseIfOpen(out);
    close(keep);
}

} // namespace
} // namespace scodl::test
