// Faults at every point of a conversion: a descriptor that takes only so many
// bytes, and memory that runs out at the n-th request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/files.h"
#include "support/harness.h"
#include "support/metafiles.h"
#include "support/records.h"

namespace scodl::test {
namespace {

std::string Example() {
    return ReadFile(SCODL_SOURCE_DIR "/examples/shapes.mf");
}

// Lines and curves enough for several write-outs of the output buffer.
std::string LargeDrawing() {
    std::string mf = kCentredBoxHeader + "@uF 10 20 30 40\n";
    for (int shape = 0; shape < 60; ++shape) {
        mf += "@m 0 0\n";
        for (int i = 0; i < 300; ++i)
            mf += (i % 3 ? "@l " : "@c 5 5 7 7 ") + std::to_string(i) + " " + std::to_string(-i) +
                  "\n";
        mf += "@cl @p\n";
    }
    return mf;
}

// For every budget: the file holds exactly the bytes put before the failure,
// one box says so, the result is 0 and both descriptors stay open; with
// enough budget the file is the whole one.
void CheckWriteBudgets(const std::string& metafile, const std::vector<int64_t>& budgets) {
    const Conversion whole = ConvertFresh(metafile);
    ASSERT_EQ(whole.result, 1);
    const int64_t size = static_cast<int64_t>(whole.output.size());
    // What is put on the stream before the colour table is rewritten.
    const std::string before = InitialColourTableRecord() + whole.output.substr(770);
    for (int64_t budget : budgets) {
        Library lib;
        LoadOf(lib).platform.faults.writeBudget = budget;
        const Conversion c = Convert(lib, metafile);
        if (budget >= size + 770) {
            EXPECT_EQ(c.result, 1) << budget;
            EXPECT_EQ(c.output, whole.output) << budget;
            EXPECT_TRUE(c.boxes.empty()) << budget;
            continue;
        }
        EXPECT_EQ(c.result, 0) << budget;
        ASSERT_EQ(c.boxes.size(), 1u) << budget;
        EXPECT_EQ(c.boxes[0].text, "Error writing SCODL file.") << budget;
        // A failure that comes to light in the conversion leaves both
        // descriptors with the host; one in the finishing writes closes both.
        EXPECT_EQ(c.inputOpen, c.outputOpen) << budget;
        if (budget < static_cast<int64_t>(OutputStream::kBufferSize) && size > 2 * budget + 70000) {
            EXPECT_TRUE(c.outputOpen) << budget;
        }
        if (size < static_cast<int64_t>(OutputStream::kBufferSize)) {
            EXPECT_FALSE(c.outputOpen) << budget;
        }
        if (budget < size) {
            EXPECT_EQ(c.output, before.substr(0, static_cast<size_t>(budget))) << budget;
        } else {
            // The rewrite of the colour table failed part way; the filter had
            // finished the conversion and closed both descriptors.
            const size_t rewritten = static_cast<size_t>(budget - size);
            EXPECT_EQ(c.output, whole.output.substr(0, rewritten) + before.substr(rewritten))
                << budget;
            EXPECT_FALSE(c.inputOpen || c.outputOpen) << budget;
        }
        EXPECT_EQ(LoadOf(lib).platform.memory.LiveBlocks(), 0u) << budget;
    }
}

TEST(FaultMatrix, EveryBudgetOfASmallDrawing) {
    const std::string mf = Example();
    const int64_t size = static_cast<int64_t>(ConvertFresh(mf).output.size());
    std::vector<int64_t> budgets;
    for (int64_t b = 0; b <= size + 800; ++b)
        budgets.push_back(b);
    CheckWriteBudgets(mf, budgets);
}

TEST(FaultMatrix, BudgetsAcrossTheWriteOutsOfALargeDrawing) {
    const std::string mf = LargeDrawing();
    const int64_t size = static_cast<int64_t>(ConvertFresh(mf).output.size());
    ASSERT_GT(size, 3 * 65536);
    std::vector<int64_t> budgets;
    for (int64_t b = 0; b < size + 800; b += 4999)
        budgets.push_back(b);
    for (int64_t edge : {65535, 65536, 65537, 131072})
        budgets.push_back(edge);
    budgets.push_back(size - 1);
    budgets.push_back(size + 769);
    budgets.push_back(size + 770);
    CheckWriteBudgets(mf, budgets);
}

// Every memory request of a conversion refused in turn: the conversion ends
// cleanly, with the box of its place where memory was needed to go on.
TEST(MemoryFaults, EveryRequestRefusedInTurn) {
    const std::string mf = Example() + LargeDrawing().substr(40) +
                           "@mbF 1 2 3 4 5 6 7 8 9 10 11 12 13 14 32 2 <0102030405060708>\n";
    for (bool lock : {false, true}) {
        for (uint32_t n = 1; n <= 80; ++n) {
            Library lib;
            MemoryBlocks& m = LoadOf(lib).platform.memory;
            if (lock)
                m.FailLock(n);
            else
                m.FailAllocation(n);
            const Conversion c = Convert(lib, mf);
            EXPECT_EQ(m.LiveBlocks(), 0u) << n;
            if (c.result == 0) {
                ASSERT_FALSE(c.boxes.empty()) << n;
                EXPECT_EQ(c.boxes.back().caption.rfind("Condition #100", 0), 0u) << n;
                EXPECT_TRUE(c.inputOpen && c.outputOpen) << n;
            }
            for (const Box& b : c.boxes)
                EXPECT_EQ(b.text, "Out of memory.  Please close other applications.") << n;
        }
    }
}

} // namespace
} // namespace scodl::test
