// The message boxes: their texts, captions, style, owner and beep.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filter/messages.h"
#include "filter/string_table.h"
#include "support/harness.h"

namespace scodl::test {
namespace {

// Every call of the sink, in order.
class EventSink : public MessageSink {
  public:
    // The calls go into one list by name, so a test can check their order across the different
    // functions; the contents of a box are kept apart in boxes.
    void MessageBeep(uint16_t type) override { events.push_back("beep " + std::to_string(type)); }
    WindowHandle GetActiveWindow() override {
        events.push_back("owner");
        return activeWindow;
    }
    void MessageBox(WindowHandle owner, const char* text, const char* caption,
                    uint16_t style) override {
        events.push_back("box");
        // Box takes the caption before the text, the reverse of this function's parameters. Both
        // are strings, so a swap would compile.
        boxes.push_back(Box{caption, text, style, owner});
    }
    // Handed out as the owner of the next box. A test may change it between calls to see that it
    // is asked for anew.
    WindowHandle activeWindow = 0x2222;
    std::vector<std::string> events;
    std::vector<Box> boxes;
};

// Calls the message functions directly, without a conversion, on a platform that has the filter's
// real strings and a recording sink.
class Messages : public ::testing::Test {
  protected:
    void SetUp() override {
        platform.strings = FilterStrings();
        platform.sink = &sink;
    }
    // The expectation does not end the test, so an empty list still needs something to return: a
    // static empty Box. Otherwise the reference points into sink.boxes and holds only until that
    // list is cleared or grows.
    const Box& OnlyBox() {
        EXPECT_EQ(sink.boxes.size(), 1u);
        static const Box none;
        return sink.boxes.empty() ? none : sink.boxes.front();
    }
    Platform platform;
    EventSink sink;
};

TEST_F(Messages, AFileErrorNamesWhatWasBeingWritten) {
    for (const char* name : {"SCODL", "scodllut"}) {
        SCOPED_TRACE(name);
        // OnlyBox expects a single box, so the one from the round before has to go first.
        sink.boxes.clear();
        ShowFileError(platform, FileErrorWriting, name);
        const Box& b = OnlyBox();
        EXPECT_EQ(b.text, std::string("Error writing ") + name + " file.");
        EXPECT_EQ(b.caption, "SCODL Export Filter Error");
    }
}

TEST_F(Messages, ARecordTooLargeHasItsOwnText) {
    ShowFilterError(platform, IDS_RECORD_TOO_LARGE);
    EXPECT_EQ(OnlyBox().text, "Record is larger than SCODL maximum record size.");
    EXPECT_EQ(OnlyBox().caption, "SCODL Export Filter Error");
}

TEST_F(Messages, AMissingTextGivesAnEmptyBox) {
    // The table has no text for 999. The box is shown all the same, with its usual caption.
    ShowFilterError(platform, 999);
    EXPECT_EQ(OnlyBox().text, "");
    EXPECT_EQ(OnlyBox().caption, "SCODL Export Filter Error");
}

TEST_F(Messages, OutOfMemoryPutsTheConditionInTheCaption) {
    // The caption joins the condition's number, the name up to its first dot and the place padded
    // to four digits. So "a.b.c" with place 7 ends in "a-0007", and ".ext" leaves nothing between
    // the two dashes.
    const struct {
        uint16_t condition;
        const char* name;
        uint16_t place;
        const char* caption;
    } cases[] = {
        {ConditionAlloc, "SCODL", 852, "Condition #1000-SCODL-0852"},
        {ConditionAlloc, "SCODL", 771, "Condition #1000-SCODL-0771"},
        {ConditionLock, "SCODL", 1045, "Condition #1001-SCODL-1045"},
        {ConditionAlloc, "SCODL", 1038, "Condition #1000-SCODL-1038"},
        {ConditionAlloc, "SCODL.DLL", 771, "Condition #1000-SCODL-0771"},
        {ConditionAlloc, "a.b.c", 7, "Condition #1000-a-0007"},
        {ConditionAlloc, ".ext", 7, "Condition #1000--0007"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        sink.boxes.clear();
        ShowOutOfMemory(platform, c.condition, c.name, c.place);
        EXPECT_EQ(OnlyBox().caption, c.caption);
        EXPECT_EQ(OnlyBox().text, "Out of memory.  Please close other applications.");
    }
}

TEST_F(Messages, EveryBoxComesAfterABeepAndBelongsToTheActiveWindow) {
    ShowFilterError(platform, IDS_RECORD_TOO_LARGE);
    ShowFileError(platform, FileErrorWriting, "SCODL");
    // Changed between two boxes: the earlier ones keep 0x2222 and the last must have 0, so no
    // owner is remembered from call to call.
    sink.activeWindow = 0;
    ShowOutOfMemory(platform, ConditionAlloc, "SCODL", 852);
    EXPECT_EQ(sink.events, (std::vector<std::string>{"beep 0", "owner", "box", "beep 0", "owner",
                                                     "box", "beep 0", "owner", "box"}));
    // Must end the test on failure, because the boxes are read by index below.
    ASSERT_EQ(sink.boxes.size(), 3u);
    for (const Box& b : sink.boxes)
        EXPECT_EQ(b.style, 0x1030);
    EXPECT_EQ(sink.boxes[0].owner, 0x2222);
    EXPECT_EQ(sink.boxes[1].owner, 0x2222);
    EXPECT_EQ(sink.boxes[2].owner, 0);
}

TEST_F(Messages, AFailedWriteReachesTheUserAsAFileError) {
    // Through a whole conversion: a disk that takes nothing.
    Library lib;
    // Has to be set before the conversion starts. A metafile with only a header is enough, since
    // it too produces output to write.
    LoadOf(lib).platform.faults.writeBudget = 0;
    Conversion c = Convert(lib, "@TavixMF 0 0 0 10 10");
    EXPECT_EQ(c.result, 0);
    ASSERT_EQ(c.boxes.size(), 1u);
    EXPECT_EQ(c.boxes[0].text, "Error writing SCODL file.");
    EXPECT_EQ(c.boxes[0].caption, "SCODL Export Filter Error");
    EXPECT_EQ(c.boxes[0].style, 0x1030);
    // This box went through the sink of Convert, not the fixture's, hence another owner than
    // 0x2222.
    EXPECT_EQ(c.boxes[0].owner, 0x1234);
}

} // namespace
} // namespace scodl::test
