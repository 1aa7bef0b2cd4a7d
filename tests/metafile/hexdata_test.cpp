// Hex data blocks: single hex bytes, plain and packed blocks, and image rows
// read one piece of a block at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "metafile/hexdata.h"
#include "support/chunked_input.h"
#include "support/oracle_scale.h"
#include "support/source.h"

namespace scodl::test {
namespace {

using namespace std::string_literals;
using ByteList = std::vector<uint8_t>;

constexpr uint8_t kGuard = 0xEE;

// A buffer of `bytes` bytes with guard bytes behind it, all preset.
struct Guarded {
    explicit Guarded(size_t bytes) : size(bytes), data(bytes + 4, kGuard) {}
    uint8_t* get() { return data.data(); }
    ByteList Stored() const { return ByteList(data.begin(), data.begin() + size); }
    bool GuardIntact() const {
        for (size_t i = size; i < data.size(); ++i)
            if (data[i] != kGuard) return false;
        return true;
    }
    size_t size;
    ByteList data;
};

ByteList Repeat(uint8_t v, size_t n) {
    return ByteList(n, v);
}

// n data bytes 0, 1, 2, ... as hex pairs.
std::string Counting(int n) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (int i = 0; i < n; ++i) {
        s.push_back(digits[(i >> 4) & 15]);
        s.push_back(digits[i & 15]);
        s.push_back(' ');
    }
    return s;
}

ByteList CountingBytes(int n) {
    ByteList b;
    for (int i = 0; i < n; ++i)
        b.push_back(static_cast<uint8_t>(i));
    return b;
}

TEST(ReadHexByte, TakesTwoDigitsAndIgnoresEverythingElse) {
    const struct {
        std::string text;
        uint8_t value;
        std::string rest;
    } cases[] = {
        {"4f", 79, ""},
        {"4F", 79, ""},
        {"4\nf", 79, ""},
        {"4 x-f!", 79, "!"},
        {"zz0a", 10, ""},
        {"ab", 171, ""},
        // The byte 0 counts as a hex digit of value 0.
        {"\0\0"s, 0, ""},
        {"4\0"s, 0x40, ""},
        {"\0F"s, 0x0F, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Source s(c.text);
        uint8_t v = 0xAA;
        EXPECT_EQ(ReadHexByte(s.in(), &v), 1);
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(s.Rest(), c.rest);
    }
}

TEST(ReadHexByte, StopsAtTheEndOfDataAndLeavesTheByteAlone) {
    const struct {
        std::string text;
        std::string rest;
    } cases[] = {
        {">", ">"}, {"  >0A", ">0A"}, {"4>", ">"}, {"4 >0", ">0"}, {"", ""}, {"4", ""}, {"g h", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Source s(c.text);
        uint8_t v = 0xAA;
        EXPECT_EQ(ReadHexByte(s.in(), &v), 0);
        EXPECT_EQ(v, 0xAA);
        EXPECT_EQ(s.Rest(), c.rest);
    }
}

struct BlockCase {
    const char* name;
    std::string text;
    uint16_t bytes;
    uint16_t mode;
    uint16_t packed;
    uint16_t result;
    ByteList stored; // the buffer afterwards; kGuard where nothing was stored
    std::string rest;
};

void CheckBlock(const BlockCase& c) {
    SCOPED_TRACE(c.name);
    Source s(c.text);
    Guarded buf(c.bytes);
    EXPECT_EQ(ReadHexBlock(s.in(), buf.get(), c.bytes, c.mode, c.packed), c.result);
    EXPECT_EQ(buf.Stored(), c.stored);
    EXPECT_TRUE(buf.GuardIntact());
    EXPECT_EQ(s.Rest(), c.rest);
}

TEST(ReadHexBlock, PlainBlocks) {
    const BlockCase cases[] = {
        {"whole block", "<0A 0B 0C>X", 3, 3, 0, 1, {10, 11, 12}, "X"},
        {"surplus goes with the >", "<0A 0B 0C>X", 2, 3, 0, 1, {10, 11}, "X"},
        {"short block leaves its >", "<0A 0B 0C>X", 4, 3, 0, 0, {10, 11, 12, kGuard}, ">X"},
        {"blanks before the <", " \r\n\t<0A0B>X", 2, 3, 0, 1, {10, 11}, "X"},
        {"start only keeps the >", "<0A0B>X", 2, 1, 0, 1, {10, 11}, ">X"},
        {"no < for a start", " @xO", 1, 1, 0, 0, {kGuard}, "@xO"},
        {"no < for a whole block", "@xO", 1, 3, 0, 0, {kGuard}, "@xO"},
        {"the end flag alone wants a < too", "0A>X", 1, 2, 0, 0, {kGuard}, "0A>X"},
        {"end of input before the <", "  \r\n", 1, 1, 0, 0, {kGuard}, ""},
        {"continuation needs no <", "0A0B>X", 2, 0, 0, 1, {10, 11}, ">X"},
        {"continuation passes over a <", "<0A0B>X", 2, 0, 0, 1, {10, 11}, ">X"},
        {"end of input inside the data", "<0A", 2, 3, 0, 0, {10, kGuard}, ""},
        {"the end flag at the end of input", "<0A", 1, 3, 0, 1, {10}, ""},
        {"byte 0 pairs", "<\0\0 41>"s, 2, 3, 0, 1, {0, 0x41}, ""},
        // No bytes asked for: the "<" is taken and the rest skipped through the ">".
        {"empty read of a block", "<00 11>X", 0, 3, 0, 1, {}, "X"},
        {"empty block", "<>@xO", 0, 3, 0, 1, {}, "@xO"},
    };
    for (const auto& c : cases)
        CheckBlock(c);
}

TEST(ReadHexBlock, PackedRuns) {
    ByteList literal129 = CountingBytes(129);
    ByteList literal130 = literal129;
    literal130.push_back(0x7B);
    const BlockCase cases[] = {
        {"count 00: one literal byte", "<00 7A>", 1, 3, 1, 1, {0x7A}, ""},
        {"two literal runs", "<00 7A 00 7B>", 2, 3, 1, 1, {0x7A, 0x7B}, ""},
        {"literal run of three", "<02 01 02 03>", 3, 3, 1, 1, {1, 2, 3}, ""},
        {"count 80: 129 literal bytes", "<80 " + Counting(129) + ">", 129, 3, 1, 1, literal129, ""},
        {"count 80 then a repeat", "<80 " + Counting(129) + "FF 7B>", 130, 3, 1, 1, literal130, ""},
        {"count FF: two repeats", "<FF 7A>", 2, 3, 1, 1, {0x7A, 0x7A}, ""},
        {"count 81: 128 repeats", "<81 7A>", 128, 3, 1, 1, Repeat(0x7A, 128), ""},
        {"repeat run cut to the room", "<81 7A>X", 5, 3, 1, 1, Repeat(0x7A, 5), "X"},
        {"literal run cut to the room",
         "<05 01 02 03 04 05 06>X",
         2,
         1,
         1,
         1,
         {1, 2},
         " 03 04 05 06>X"},
        {"block ends before a count", "<00 7A>", 2, 3, 1, 0, {0x7A, kGuard}, ">"},
        {"block ends inside a literal run",
         "<03 01 02>X",
         4,
         3,
         1,
         0,
         {1, 2, kGuard, kGuard},
         ">X"},
        {"block ends before the repeated byte", "<FF>X", 2, 3, 1, 0, {kGuard, kGuard}, ">X"},
    };
    for (const auto& c : cases)
        CheckBlock(c);
}

// An image is one block read a row at a time: the first row takes the "<",
// no row takes the ">".
TEST(ReadHexBlock, RowsOfOneBlock) {
    Source s("< 0A0B\r\n 0C\n0D\r\n>X");
    uint8_t row[2];
    ASSERT_EQ(ReadHexBlock(s.in(), row, 2, 1, 0), 1);
    EXPECT_EQ(ByteList(row, row + 2), (ByteList{10, 11}));
    ASSERT_EQ(ReadHexBlock(s.in(), row, 2, 0, 0), 1);
    EXPECT_EQ(ByteList(row, row + 2), (ByteList{12, 13}));
    EXPECT_EQ(s.Rest(), "\r\n>X");
}

TEST(ReadHexBlock, ACutLiteralRunGoesOnInTheNextRow) {
    // The third byte of the literal run is read as the next row's count:
    // 0C, a literal run of 13, of which the one byte 7E fits.
    Source s("<02 0A 0B 0C 7E>");
    uint8_t row[2];
    ASSERT_EQ(ReadHexBlock(s.in(), row, 2, 1, 1), 1);
    EXPECT_EQ(ByteList(row, row + 2), (ByteList{10, 11}));
    ASSERT_EQ(ReadHexBlock(s.in(), row, 1, 0, 1), 1);
    EXPECT_EQ(row[0], 0x7E);
    EXPECT_EQ(s.Rest(), ">");
}

TEST(ReadHexBlock, TheRestOfACutRepeatRunIsLost) {
    Source s("<FE 7A 00 7B>");
    uint8_t row[2];
    ASSERT_EQ(ReadHexBlock(s.in(), row, 2, 1, 1), 1);
    EXPECT_EQ(ByteList(row, row + 2), (ByteList{0x7A, 0x7A}));
    ASSERT_EQ(ReadHexBlock(s.in(), row, 1, 0, 1), 1);
    EXPECT_EQ(row[0], 0x7B);
    EXPECT_EQ(s.Rest(), ">");
}

// The block reader one byte at a time through ReadHexByte: the oracle of
// the reader that decodes pairs in place.
uint16_t PlainHexBlock(InputStream& in, uint8_t* buffer, uint16_t bytes, uint16_t mode,
                       uint16_t packed) {
    if (mode != 0) {
        int c;
        do {
            c = in.Get();
        } while (c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == 0);
        if (c == EndOfInput) return 0;
        if (c != '<') {
            in.Unget(c);
            return 0;
        }
    }
    for (uint32_t pos = 0; pos < bytes;) {
        uint8_t count = 0;
        if (packed != 0 && !ReadHexByte(in, &count)) return 0;
        const uint32_t room = bytes - pos;
        if (packed == 0 || count <= 128) {
            const uint32_t run = packed == 0 ? 1 : std::min(count + 1u, room);
            for (uint32_t i = 0; i < run; ++i, ++pos)
                if (!ReadHexByte(in, &buffer[pos])) return 0;
        } else {
            uint8_t v;
            if (!ReadHexByte(in, &v)) return 0;
            const uint32_t run = std::min(257u - count, room);
            std::memset(buffer + pos, v, run);
            pos += run;
        }
    }
    if (mode & HexBlockEnd) {
        int c;
        do {
            c = in.Get();
        } while (c != '>' && c != EndOfInput);
    }
    return 1;
}

// Hex text as it comes: long runs of pairs in either case, with line ends,
// blanks, a digit split from its pair, the byte 0, other bytes and the odd
// block end between them.
std::string HexText(std::mt19937& rng, size_t size) {
    static const char digits[] = "0123456789abcdefABCDEFgG";
    std::string s;
    while (s.size() < size) {
        const uint32_t what = rng() % 16;
        if (what < 10) {
            for (uint32_t n = rng() % 48; n-- > 0;)
                s.push_back(digits[rng() % 24]);
        } else if (what < 13) {
            s += " \r\n\t"[rng() % 4];
        } else if (what == 13) {
            s.push_back(static_cast<char>(rng() % 3 == 0 ? 0 : rng() % 256));
        } else if (what == 14) {
            s += "><";
        } else {
            s.push_back(digits[rng() % 24]);
            s.push_back('\n');
        }
    }
    return s;
}

// Both readers over the same bytes and the same reads, with reads that end
// anywhere: every call gives the same result, the same bytes and the same
// place in the stream.
void CompareBlocks(uint32_t seed, size_t size, size_t longestChunk) {
    std::mt19937 rng(seed);
    const std::string text = HexText(rng, size);
    std::vector<size_t> chunks;
    for (size_t at = 0; at < text.size(); at += chunks.back())
        chunks.push_back(1 + rng() % longestChunk);
    ChunkedSource fast(text, chunks), plain(text, chunks);
    for (int call = 0; fast.in().Tell() < static_cast<int64_t>(text.size()); ++call) {
        SCOPED_TRACE(::testing::Message()
                     << "seed " << seed << ", call " << call << ", at " << plain.in().Tell());
        const uint16_t bytes = static_cast<uint16_t>(rng() % 300);
        const uint16_t mode = static_cast<uint16_t>(rng() % 4), packed = rng() % 3 == 0;
        Guarded got(bytes), want(bytes);
        const int64_t before = fast.in().Tell();
        ASSERT_EQ(ReadHexBlock(fast.in(), got.get(), bytes, mode, packed),
                  PlainHexBlock(plain.in(), want.get(), bytes, mode, packed));
        ASSERT_EQ(got.Stored(), want.Stored());
        ASSERT_TRUE(got.GuardIntact());
        ASSERT_EQ(fast.in().Tell(), plain.in().Tell());
        // A call that consumed nothing: step over the byte that stopped it.
        if (fast.in().Tell() == before) {
            fast.in().Get();
            plain.in().Get();
        }
    }
}

TEST(ReadHexBlockOracle, AgreesWithReadHexByteWhereverAReadEnds) {
    for (uint32_t seed = 0; seed < static_cast<uint32_t>(Scaled(40)); ++seed) {
        CompareBlocks(seed, 20000, 1 + seed % 40);
        if (HasFatalFailure()) return;
    }
}

TEST(ReadHexBlockOracle, AgreesAcrossWholeBuffers) {
    for (uint32_t seed = 1000; seed < 1000 + static_cast<uint32_t>(Scaled(3)); ++seed) {
        CompareBlocks(seed, 3 * InputStream::kBufferSize, InputStream::kBufferSize);
        if (HasFatalFailure()) return;
    }
}

} // namespace
} // namespace scodl::test
