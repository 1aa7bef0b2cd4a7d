// The entry points as a host sees them: the information codes, the two
// questions of the initialisation, and who holds the descriptors after a
// conversion.
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/files.h"
#include "support/harness.h"
#include "support/metafiles.h"
#include "support/records.h"

namespace scodl::test {
namespace {

// Information writes into a buffer filled beforehand with 0xCC, and the whole buffer is returned
// with the result. One comparison then checks both the answer's bytes and that nothing behind them
// was written.
std::vector<uint8_t> Answer(Library& lib, uint16_t code, uint16_t* result) {
    // The fill is not zero, so a stored zero, such as a text's terminator or the upper bytes of a
    // number, still shows as a change.
    std::vector<uint8_t> buf(256, 0xCC);
    *result = lib.Information(code, buf.data());
    return buf;
}

// Size and fill must stay the same as in Answer, because comparing vectors compares their lengths
// too.
std::vector<uint8_t> Untouched() {
    return std::vector<uint8_t>(256, 0xCC);
}

// The answer's bytes followed by the untouched rest of the buffer.
std::vector<uint8_t> Stored(const std::string& bytes) {
    // The copy goes by the string's size, so zero bytes inside the answer are kept. The answer
    // must fit into the 256 bytes, as nothing here checks it.
    std::vector<uint8_t> buf = Untouched();
    std::memcpy(buf.data(), bytes.data(), bytes.size());
    return buf;
}

TEST(FilterInformation, StoresEachKnownAnswerAndNothingMore) {
    using namespace std::string_literals;
    // The s suffix makes each text a std::string that keeps its written \0, so the terminator is
    // part of the expected answer. For code 17 the bytes 10 0 0 0 must be followed by 252 bytes of
    // 0xCC. Code 4 has a test of its own below.
    const struct {
        uint16_t code;
        std::string bytes;
    } cases[] = {
        {0, "Tavix SCODL Export Filter\0"s}, {1, Bytes({0x02, 0x80})},
        {2, "Version 3.00 Rev B\0"s},        {3, Bytes({0x64, 0x00})},
        {5, "Tavix Corporation\0"s},         {17, Bytes({10, 0, 0, 0})},
        {18, Bytes({0, 0, 0, 0})},           {19, Bytes({0, 0, 0, 0})},
    };
    Library lib;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        uint16_t result = 0;
        EXPECT_EQ(Answer(lib, c.code, &result), Stored(c.bytes));
        EXPECT_EQ(result, 1);
    }
}

TEST(FilterInformation, TheCopyrightNoticeIsOneTerminatedLine) {
    Library lib;
    uint16_t result = 0;
    std::vector<uint8_t> buf = Answer(lib, 4, &result);
    EXPECT_EQ(result, 1);
    // The constructor stops at the first zero byte, so text.size() is also the index of the
    // terminator.
    const std::string text(reinterpret_cast<const char*>(buf.data()));
    EXPECT_GT(text.size(), 0u);
    // Fewer than 128 characters leaves room for the terminator in a host's buffer of 128 bytes.
    EXPECT_LT(text.size(), 128u);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    // The check starts one past the terminator; from there on the fill must be intact.
    for (size_t i = text.size() + 1; i < buf.size(); ++i)
        ASSERT_EQ(buf[i], 0xCC);
}

TEST(FilterInformation, UnknownCodesStoreNothing) {
    Library lib;
    std::vector<uint16_t> codes;
    // These codes fill the gap between the known answers 5 and 17.
    for (uint16_t code = 6; code <= 16; ++code)
        codes.push_back(code);
    // 20 is the first code after the last known one, 19. The large values catch a code cut to one
    // byte: 0x8000 would turn into 0, which has an answer.
    for (uint16_t code : {20, 21, 100, 255, 0x8000, 0xFFFF})
        codes.push_back(code);
    for (uint16_t code : codes) {
        SCOPED_TRACE(code);
        uint16_t result = 1;
        EXPECT_EQ(Answer(lib, code, &result), Untouched());
        EXPECT_EQ(result, 0);
    }
}

TEST(FilterInformation, ANullBufferGetsNoAnswer) {
    Library lib;
    // These are the codes that do have an answer, so the 0 can only come from the missing buffer.
    for (uint16_t code : {0, 1, 2, 3, 4, 5, 17, 18, 19}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(lib.Information(code, nullptr), 0);
    }
}

// Records each request with the value its data item held when it came.
struct QuestionHost {
    std::vector<uint16_t> requests;
    // Gets an entry only for the two asking requests, so it can be shorter than requests.
    std::vector<unsigned> data;
    uint16_t answer = 1;

    // The context is the pointer handed to Initialize beside this procedure, which is how a static
    // function reaches its own host object.
    static uint16_t Proc(void* ctx, uint16_t request, void* item) {
        auto* h = static_cast<QuestionHost*>(ctx);
        h->requests.push_back(request);
        // The request tells how wide the item is. It is read before the answer is returned, so
        // what is kept is the value the filter proposed.
        if (request == SCODL_REQUEST_ASK_BYTE) h->data.push_back(*static_cast<uint8_t*>(item));
        if (request == SCODL_REQUEST_ASK_WORD) h->data.push_back(*static_cast<uint16_t*>(item));
        return h->answer;
    }
};

TEST(FilterInitialize, AsksItsTwoQuestionsAndSucceedsWhateverTheAnswer) {
    for (uint16_t answer : {0, 1, 2}) {
        SCOPED_TRACE(answer);
        Library lib;
        QuestionHost host;
        host.answer = answer;
        EXPECT_EQ(lib.Initialize(&QuestionHost::Proc, &host), 1);
        // Order matters in both lists: request 3 comes with a 0 in its item, then request 16 with
        // a 1. The host's answer changes neither these nor the result.
        EXPECT_EQ(host.requests, (std::vector<uint16_t>{3, 16}));
        EXPECT_EQ(host.data, (std::vector<unsigned>{0, 1}));
    }
}

TEST(FilterInitialize, ANullCallbackIsStoredAsNone) {
    Library lib;
    EXPECT_EQ(lib.Initialize(static_cast<HostCallback>(nullptr)), 1);
    // The conversion then makes no reports, and calls no null procedure.
    int in = MemoryFile(kCentredBoxHeader + "@xF @xF");
    // A conversion that succeeds closes both descriptors itself; CloseIfOpen below only has work
    // to do when the expectation fails.
    int out = MemoryFile("");
    EXPECT_EQ(lib.Process(in, out), 1);
    CloseIfOpen(in);
    CloseIfOpen(out);
}

TEST(FilterProcess, WithoutACallbackConvertsToTheEndWithoutReports) {
    Library lib;
    RecordingSink sink;
    lib.SetMessageSink(&sink);
    int in = MemoryFile(kCentredBoxHeader + "@uF 0 255 255 0 @xF @uF 0 0 0 255");
    int out = MemoryFile("");
    // The duplicate outlives the closing of out by Process, and the result is read through it.
    int keep = dup(out);
    EXPECT_EQ(lib.Process(in, out), 1);
    EXPECT_FALSE(IsOpen(in));
    EXPECT_FALSE(IsOpen(out));
    const std::string output = ReadAll(keep);
    // The two @uF commands give 242 40 40 and 242 0 0, and the @xF between them adds no bytes. The
    // second record shows that the conversion ran on to the last command.
    EXPECT_EQ(output, FileWithRecords(Bytes({242, 40, 40, 242, 0, 0})));
    EXPECT_TRUE(sink.boxes.empty());
    close(keep);
}

TEST(FilterProcess, AnOutputWithoutAStreamLeavesTheInputUnread) {
    // One input serves every round of the loop, which works only because a refused output leaves
    // it open and at its start.
    const int in = MemoryFile(kCentredBoxHeader);
    int readOnly = open("/proc/self/exe", O_RDONLY);
    ASSERT_GE(readOnly, 0);
    // Appended writes would put the rewritten colour table at the end of
    // the file: no stream is made on such a descriptor.
    int appending = MemoryFile("");
    // The flag is set on a descriptor that is already open, so the file is otherwise like the
    // outputs that convert.
    ASSERT_EQ(fcntl(appending, F_SETFL, O_APPEND), 0);
    for (int out : {readOnly, -1, appending}) {
        SCOPED_TRACE(out);
        Library lib;
        RecordingSink sink;
        RecordingHost host;
        lib.SetMessageSink(&sink);
        EXPECT_EQ(lib.Initialize(&RecordingHost::Proc, &host), 1);
        EXPECT_EQ(lib.Process(in, out), 0);
        EXPECT_TRUE(IsOpen(in));
        // Seeking by 0 from the current position only asks where the descriptor stands; 0 means
        // that not one byte was read.
        EXPECT_EQ(lseek(in, 0, SEEK_CUR), 0);
        EXPECT_TRUE(host.progress.empty());
        EXPECT_TRUE(sink.boxes.empty());
        EXPECT_EQ(lib.LastOutcome(),
                  out == appending ? Outcome::OutputAppending : Outcome::OutputNotWritable);
    }
    EXPECT_TRUE(IsOpen(readOnly));
    EXPECT_EQ(ReadAll(appending), "");
    close(appending);
    close(readOnly);
    close(in);
}

TEST(FilterProcess, AnInputWithoutAStreamFailsWithBothDescriptorsOpen) {
    int writeOnly = open("/dev/null", O_WRONLY);
    ASSERT_GE(writeOnly, 0);
    for (int in : {writeOnly, -1}) {
        SCOPED_TRACE(in);
        Library lib;
        RecordingSink sink;
        lib.SetMessageSink(&sink);
        int out = MemoryFile("");
        EXPECT_EQ(lib.Process(in, out), 0);
        EXPECT_TRUE(IsOpen(out));
        // Not even the colour table, with which every converted file begins, may have been
        // written.
        EXPECT_EQ(ReadAll(out), "");
        EXPECT_TRUE(sink.boxes.empty());
        close(out);
    }
    EXPECT_TRUE(IsOpen(writeOnly));
    close(writeOnly);
}

TEST(FilterProcess, ReadsTheMetafileFromTheDescriptorsPosition) {
    // Read from the start, the "@m" would come before the header.
    const std::string skipped = "@m 1 1\n";
    int in = MemoryFile(skipped + kCentredBoxHeader + "@uF 0 255 255 0");
    // Skips the seven bytes of "@m 1 1" and its line end, so the header is the first thing read.
    lseek(in, static_cast<off_t>(skipped.size()), SEEK_SET);
    Library lib;
    int out = MemoryFile("");
    int keep = dup(out);
    EXPECT_EQ(lib.Process(in, out), 1);
    // A file with only a header has 779 bytes, and the one fill colour record adds three.
    EXPECT_EQ(ReadAll(keep).size(), 782u);
    CloseIfOpen(in);
    CloseIfOpen(out);
    close(keep);
}

TEST(FilterProcess, AFailedConversionLeavesTheLoadReadyForTheNext) {
    Library lib;
    // The fill colour comes before the 1-bit image that makes the conversion fail, so it has
    // already changed the state of the load.
    Conversion failed = Convert(lib, kCentredBoxHeader + "@uF 0 255 255 0 @b1 1 2 3 4 5 6 7");
    EXPECT_EQ(failed.result, 0);
    // After a failure the descriptors still belong to the caller, while the successful conversion
    // below closes its own.
    EXPECT_TRUE(failed.inputOpen);
    EXPECT_TRUE(failed.outputOpen);
    Conversion next = Convert(lib, kCentredBoxHeader);
    EXPECT_EQ(next.result, 1);
    // The fill colour index carries over from the failed conversion.
    EXPECT_EQ(next.output, InitialColourTableRecord() + Bytes({216, 0, 0, 0, 242, 40, 40, 128, 0}));
    EXPECT_FALSE(next.inputOpen);
    EXPECT_FALSE(next.outputOpen);
}

TEST(FilterShutdown, ReturnsOne) {
    // Neither Initialize nor Process has run on this load, and the answer is still 1.
    Library lib;
    EXPECT_EQ(lib.Shutdown(), 1);
}

} // namespace
} // namespace scodl::test
