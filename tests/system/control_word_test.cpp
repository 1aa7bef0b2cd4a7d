// The kept outputs come out byte for byte through the six C entry points
// whatever x87 precision control the host set before it called them, and
// so do the drawings on which a precision or a library once told.
#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "scodl/filter.h"
#include "support/files.h"
#include "support/generated_drawings.h"
#include "support/precision_control.h"

namespace scodl::test {
namespace {

uint16_t SCODL_CALLBACK GoOn(uint16_t, void*) {
    return 1;
}

// One conversion as a host runs it, with the control word it chose, in a
// process of its own: the entry points share one load, whose colour table
// would carry over from one drawing to the next.
std::string ConvertThroughTheEntryPoints(const std::string& metafile, uint16_t word) {
    const int in = MemoryFile(metafile);
    const int out = MemoryFile("");
    const pid_t child = fork();
    if (child == 0) {
        ControlWordScope scope(word);
        const bool ok = FILTERINITIALIZE(GoOn) == 1 && FILTERPROCESS(in, out) == 1;
        _exit(ok ? 0 : 1);
    }
    int status = -1;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    const std::string bytes = ReadAll(out);
    close(in);
    close(out);
    return bytes;
}

struct Kept {
    std::string name;
    std::string metafile;
    std::string scodl;
};

std::vector<Kept> KeptOutputs() {
    std::vector<Kept> kept;
    for (const char* name : {"triangle", "shapes"})
        kept.push_back({name, ReadFile(SCODL_SOURCE_DIR "/examples/" + std::string(name) + ".mf"),
                        ReadFile(SCODL_TEST_DATA "/" + std::string(name) + ".scodl")});
    for (const GeneratedDrawing& g : kGeneratedDrawings)
        kept.push_back({g.name, DrawingMaker(g.seed).Make(g.size, g.box),
                        ReadFile(SCODL_TEST_DATA "/" + std::string(g.name) + ".scodl")});
    return kept;
}

TEST(ControlWord, LeavesEveryKeptOutputAsItIs) {
    const std::vector<Kept> kept = KeptOutputs();
    for (const PrecisionControl& pc : PrecisionControls()) {
        SCOPED_TRACE(pc.name);
        for (const Kept& k : kept) {
            SCOPED_TRACE(k.name);
            ASSERT_FALSE(k.scodl.empty());
            EXPECT_EQ(ConvertThroughTheEntryPoints(k.metafile, pc.word), k.scodl);
        }
    }
}

// One-line drawings whose bytes a 53-bit precision, a binary128 long double
// or a library's sine once changed: the byte at `at` as the roundings give it.
TEST(ControlWord, GivesTheBytesThatTheRoundingsDecide) {
    const struct {
        const char* why;
        const char* metafile;
        size_t at;
        uint8_t byte;
    } cases[] = {
        {"a product that 53 bits round up", "@TavixMF 0 -137 137 137 -137 @m 137 137 @l 0 0 @p",
         780, 0xFC},
        {"the sine of the double pi/2", "@TavixMF 0 -137 137 137 -137 @tb 0 0 0 100 0 10 0 0 \"A\"",
         781, 0xFE},
        {"a factor rounded twice", "@TavixMF 0 -8191 8191 8191 -8191 @m 0 0 @l 8191 8191 @p", 784,
         0xFC},
        {"a product that 64 bits round up to an integer",
         "@TavixMF 0 -23128 23129 23129 -23128 @m 0 0 @l 15419 30838 @p", 784, 0x54},
    };
    for (const PrecisionControl& pc : PrecisionControls()) {
        SCOPED_TRACE(pc.name);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.why);
            const std::string out =
                ConvertThroughTheEntryPoints(std::string("{ ") + c.metafile + " }", pc.word);
            ASSERT_GT(out.size(), c.at);
            EXPECT_EQ(static_cast<uint8_t>(out[c.at]), c.byte);
        }
    }
}

} // namespace
} // namespace scodl::test
