// Larger generated drawings, whose tokens of every kind meet the ends of the
// input buffer, convert to the SCODL files and the progress reports kept
// beside the tests; so they do when the input comes in chunks of any size.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/chunked_input.h"
#include "support/files.h"
#include "support/generated_drawings.h"
#include "support/harness.h"

namespace scodl::test {
namespace {

// Progress reports as lines "PERCENT COUNT", one for each run of equal ones.
std::string Runs(const std::vector<uint16_t>& reports) {
    std::ostringstream s;
    for (size_t i = 0; i < reports.size();) {
        size_t j = i;
        while (j < reports.size() && reports[j] == reports[i])
            ++j;
        s << reports[i] << ' ' << j - i << '\n';
        i = j;
    }
    return s.str();
}

class Generated : public ::testing::TestWithParam<GeneratedDrawing> {};

TEST_P(Generated, ConvertsToTheKeptFileAndReports) {
    const GeneratedDrawing& g = GetParam();
    const std::string metafile = DrawingMaker(g.seed).Make(g.size, g.box);
    const std::string kept = ReadFile(SCODL_TEST_DATA "/" + std::string(g.name) + ".scodl");
    const std::string reports = ReadFile(SCODL_TEST_DATA "/" + std::string(g.name) + ".progress");
    ASSERT_FALSE(kept.empty());
    ASSERT_GT(metafile.size(), 2 * InputStream::kBufferSize);
    const Conversion c = ConvertFresh(metafile);
    EXPECT_EQ(c.result, 1);
    EXPECT_TRUE(c.boxes.empty());
    EXPECT_EQ(c.output, kept);
    EXPECT_EQ(Runs(c.progress), reports);
}

TEST_P(Generated, ConvertsAlikeWhateverTheReadsHold) {
    const GeneratedDrawing& g = GetParam();
    const std::string metafile = DrawingMaker(g.seed).Make(g.size, g.box);
    const std::string kept = ReadFile(SCODL_TEST_DATA "/" + std::string(g.name) + ".scodl");
    for (size_t most : {size_t{1}, size_t{7}, size_t{100}, size_t{5000}}) {
        SCOPED_TRACE(most);
        std::vector<size_t> chunks;
        for (size_t at = 0, i = 0; at < metafile.size(); ++i) {
            chunks.push_back(1 + (i * 2654435761u) % most);
            at += chunks.back();
        }
        ChunkedInput input(metafile, chunks);
        Library lib;
        RecordingSink sink;
        lib.SetMessageSink(&sink);
        const int out = MemoryFile("");
        const int keep = dup(out);
        EXPECT_EQ(lib.Process(input.Take(), out), 1);
        EXPECT_EQ(ReadAll(keep), kept);
        EXPECT_TRUE(sink.boxes.empty());
        close(keep);
    }
}

INSTANTIATE_TEST_SUITE_P(Kept, Generated, ::testing::ValuesIn(kGeneratedDrawings),
                         [](const ::testing::TestParamInfo<GeneratedDrawing>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
} // namespace scodl::test
