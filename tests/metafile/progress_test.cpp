// Progress reports after every item, and the host's stop.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

#include "metafile/conversion.h"
#include "scodl/filter.h"
#include "support/files.h"
#include "support/harness.h"
#include "support/metafiles.h"
#include "support/records.h"

namespace scodl::test {
namespace {

TEST(Progress, EveryItemButTheEndOfInputIsReported) {
    Conversion c = ConvertFresh("{ " + kCentredBoxHeader + "@zz 1 2 { } @TavixMF @xF }\n");
    EXPECT_EQ(c.result, 1);
    EXPECT_EQ(c.progress.size(), 6u);
}

TEST(Progress, ReportsTheShareOfTheFileRead) {
    const std::string mf = kCentredBoxHeader + "@xF @xF\n  % a comment at the end\n   ";
    const size_t first = mf.find("@xF") + 4; // the blank behind a word goes with it
    const size_t second = mf.find("@xF", first) + 4;
    Conversion c = ConvertFresh(mf);
    EXPECT_EQ(c.progress, (std::vector<uint16_t>{static_cast<uint16_t>(first * 100 / mf.size()),
                                                 static_cast<uint16_t>(second * 100 / mf.size())}));
    EXPECT_LT(c.progress.back(), 100);
}

TEST(Progress, ALargeFileIsReportedIn64BitArithmetic) {
    // Past 21,474,836 bytes the product position x 100 leaves 32 bits. The
    // bytes 0 in between are blanks.
    std::string mf = kCentredBoxHeader + "@xF ";
    mf.resize(22'000'000, '\0');
    mf += "@xF ";
    mf.resize(mf.size() + 1000, '\0');
    Conversion c = ConvertFresh(mf);
    EXPECT_EQ(c.result, 1);
    EXPECT_EQ(c.progress, (std::vector<uint16_t>{0, 99}));
}

TEST(Progress, AnInputWithoutALengthReportsZero) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string mf = kCentredBoxHeader + "@xF @xF @uF 0 255 255 0";
    ASSERT_EQ(write(fds[1], mf.data(), mf.size()), static_cast<ssize_t>(mf.size()));
    close(fds[1]);
    Library lib;
    RecordingHost host;
    EXPECT_EQ(lib.Initialize(&RecordingHost::Proc, &host), 1);
    int out = MemoryFile("");
    int keep = dup(out);
    EXPECT_EQ(lib.Process(fds[0], out), 1);
    EXPECT_EQ(host.progress, (std::vector<uint16_t>{0, 0, 0}));
    EXPECT_FALSE(IsOpen(fds[0]));
    Conversion c;
    c.output = ReadAll(keep);
    EXPECT_EQ(DrawnRecords(c), kRedFillPair);
    CloseIfOpen(fds[0]);
    CloseIfOpen(out);
    close(keep);
}

// The reports of a host that stored the plain C callback.
std::vector<uint16_t> gReports;
uint16_t SCODL_CALLBACK RecordReport(uint16_t request, void* data) {
    if (request == SCODL_REQUEST_PROGRESS) gReports.push_back(*static_cast<uint16_t*>(data));
    return 1;
}

// Metafiles of 100 bytes, so that each report is the position of the stream
// after its item: a brace consumes nothing after it, a word the one blank
// that ends it, a command with no numbers (or a count of none) nothing more,
// whatever blanks and number characters follow. Each snippet stands right
// after the header, then at the end of the file, where the buffer holds too
// little for the readers in place.
TEST(Progress, EachItemIsReportedAtTheByteThatEndsIt) {
    const std::string header = "@TavixMF 0 0 0 100 100\r"; // 23 bytes, its CR read with the 100
    const struct {
        std::string snippet;
        std::vector<int> ends; // where in the snippet each item ends
    } cases[] = {
        {"}\t7", {1}},        {"} -7", {1}},      {"{ 7", {1}},          {"@zz  7", {4}},
        {"}\r7", {1}},        {"}\n7", {1}},      {"}\r\n7", {1}},       {"}   7", {1}},
        {"} +7", {1}},        {"}7", {1}},        {"} @xF ", {1, 6}},    {"{ @xF 7", {1, 6}},
        {"@zz 7", {4}},       {"@zz\t\t-7", {4}}, {"@zz \r\n7", {4}},    {"@zz  @xF ", {4, 9}},
        {"@xF  7", {4}},      {"@cl \t-7", {4}},  {"@p\n\n+7", {3}},     {"@dt 0  7", {6}},
        {"@dt 1  7 ", {9}},   {"@l 1 2  7", {7}}, {"@m 1 2\t\t-7", {7}}, {"}}  7", {1, 2}},
        {"@TavixMF  7", {9}}, {"@xF\r\r7", {4}},
    };
    for (const auto& c : cases) {
        for (const bool atEnd : {false, true}) {
            SCOPED_TRACE(testing::PrintToString(c.snippet) + (atEnd ? " at the end" : ""));
            const std::string padding(100 - header.size() - c.snippet.size(), ' ');
            const std::string mf =
                atEnd ? header + padding + c.snippet : header + c.snippet + padding;
            ASSERT_EQ(mf.size(), 100u);
            const int start =
                static_cast<int>(atEnd ? header.size() + padding.size() : header.size());
            std::vector<uint16_t> want;
            for (const int end : c.ends)
                want.push_back(static_cast<uint16_t>(start + end));
            gReports.clear();
            ASSERT_EQ(FILTERINITIALIZE(RecordReport), 1);
            const int in = MemoryFile(mf);
            const int out = MemoryFile("");
            EXPECT_EQ(FILTERPROCESS(in, out), 1);
            EXPECT_EQ(gReports, want);
            CloseIfOpen(in);
            CloseIfOpen(out);
        }
    }
}

TEST(PercentRead, IsTheTruncatedShareAndZeroWithoutALength) {
    const struct {
        int64_t position, length;
        uint16_t percent;
    } cases[] = {
        {0, 100, 0},
        {50, 100, 50},
        {100, 100, 100},
        {1, 3, 33},
        {2, 3, 66},
        {5, 0, 0},
        {5, -1, 0},
        {25'000'000, 50'000'000, 50},
        {3'000'000'000, 4'000'000'000, 75},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(PercentRead(c.position, c.length), c.percent);
    }
}

TEST(HostStop, EndsTheConversionAsAtTheEndOfInput) {
    const std::string mf = kCentredBoxHeader + "@uF 0 255 255 0 @uF 0 0 0 255 @xO";
    const struct {
        std::vector<uint16_t> answers;
        std::string drawn;
    } cases[] = {
        {{0}, kRedFillPair},
        {{1, 0}, kRedFillPair + Bytes({242, 0, 0})},
    };
    for (const auto& c : cases) {
        Library lib;
        RecordingHost host;
        host.answers = c.answers;
        int in = MemoryFile(mf);
        int out = MemoryFile("");
        int keep = dup(out);
        EXPECT_EQ(lib.Initialize(&RecordingHost::Proc, &host), 1);
        EXPECT_EQ(lib.Process(in, out), 1);
        EXPECT_EQ(host.progress.size(), c.answers.size());
        EXPECT_FALSE(IsOpen(in));
        EXPECT_FALSE(IsOpen(out));
        Conversion r;
        r.output = ReadAll(keep);
        EXPECT_EQ(DrawnRecords(r), c.drawn);
        CloseIfOpen(in);
        CloseIfOpen(out);
        close(keep);
    }
}

} // namespace
} // namespace scodl::test
