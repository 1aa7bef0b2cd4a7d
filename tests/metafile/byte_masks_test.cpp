// The masks of sixteen bytes that the lexer reads numbers, words and
// strings with, and those of a path command's arguments, are the same from
// SSE2 and from words of eight bytes, and hold exactly the lexer's
// classes, for every byte in every place.
#include <gtest/gtest.h>

#include <random>

#include "metafile/lexer.h"
#include "metafile/lexer_inline.h"
#include "metafile/word_bytes.h"

namespace scodl::test {
namespace {

TEST(ByteMasks, HoldTheLexerClassesEitherWay) {
    std::mt19937 rng(11);
    unsigned char bytes[16];
    for (int round = 0; round < 20000; ++round) {
        // Every byte value comes in every place; the rest at random, often
        // from the bytes that matter.
        for (int i = 0; i < 16; ++i) {
            static const unsigned char kNear[] = {0,   9,   10,  13,  32,  '+', '-',
                                                  '0', '9', '/', ':', '@', '"', '\\'};
            bytes[i] = rng() % 2 ? kNear[rng() % sizeof kNear] : static_cast<unsigned char>(rng());
        }
        bytes[round % 16] = static_cast<unsigned char>(round / 16 % 256);
        uint32_t white = 0, text = 0, digit = 0;
        for (int i = 0; i < 16; ++i) {
            const int c = bytes[i];
            if (IsWhitespace(c)) white |= 1u << i;
            if (IsNumberChar(c) && !IsWhitespace(c)) text |= 1u << i;
            if (c >= '0' && c <= '9') digit |= 1u << i;
        }
        uint32_t low = 0, stop = 0;
        for (int i = 0; i < 16; ++i) {
            if (bytes[i] <= 32) low |= 1u << i;
            if (bytes[i] == '"' || bytes[i] == '\\') stop |= 1u << i;
        }
        ASSERT_EQ(words::StringStopMaskAt(bytes), stop) << round;
        ASSERT_EQ(words::StringStopMaskPlain(bytes), stop) << round;
        ASSERT_EQ(words::LowMaskAt(bytes), low) << round;
        ASSERT_EQ(words::LowMaskPlain(bytes), low) << round;
        ASSERT_EQ(words::WhiteMaskAt(bytes), white) << round;
        ASSERT_EQ(words::WhiteMaskPlain(bytes), white) << round;
        const words::NumberMasks fast = words::NumberMasksAt(bytes);
        const words::NumberMasks plain = words::NumberMasksPlain(bytes);
        ASSERT_EQ(fast.text, text) << round;
        ASSERT_EQ(fast.digit, digit) << round;
        ASSERT_EQ(plain.text, text) << round;
        ASSERT_EQ(plain.digit, digit) << round;
    }
}

// The masks of a path command's arguments, 16 and 64 bytes, either way.
template <int Bytes> void ExpectArgumentMasks(const unsigned char* bytes, int round) {
    const uint64_t above = Bytes == 64 ? 0 : ~uint64_t{0} << Bytes;
    uint64_t other = above, minus = 0;
    for (int i = 0; i < Bytes; ++i) {
        const int c = bytes[i];
        if (c < '0' || c > '9') other |= uint64_t{1} << i;
        if (c == '-') minus |= uint64_t{1} << i;
    }
    for (const detail::ArgumentMasks m :
         {detail::ArgumentMasksAt<Bytes>(bytes), detail::ArgumentMasksPlain<Bytes>(bytes)}) {
        ASSERT_EQ(m.other, other) << round;
        ASSERT_EQ(m.minus, minus) << round;
    }
}

TEST(ByteMasks, HoldAPathCommandsArgumentsEitherWay) {
    std::mt19937 rng(13);
    unsigned char bytes[64];
    for (int round = 0; round < 20000; ++round) {
        for (unsigned char& b : bytes) {
            static const unsigned char kNear[] = {0, ' ', '\n', '+', '-', '0', '9', '/', ':'};
            b = rng() % 2 ? kNear[rng() % sizeof kNear] : static_cast<unsigned char>(rng());
        }
        bytes[round % 64] = static_cast<unsigned char>(round / 64 % 256);
        ExpectArgumentMasks<16>(bytes, round);
        ExpectArgumentMasks<32>(bytes, round);
        ExpectArgumentMasks<64>(bytes, round);
    }
}

TEST(ByteMasks, DigitsValueReadsUpToEightDigitsAndTheShortFormFive) {
    const unsigned char text[] = "9876543210";
    const uint64_t word = words::Load8(text);
    const uint64_t expected[] = {0, 9, 98, 987, 9876, 98765, 987654, 9876543, 98765432};
    for (int k = 0; k <= 8; ++k) {
        EXPECT_EQ(words::DigitsValue(word, k), expected[k]) << k;
        if (k > 0 && k <= 5) {
            EXPECT_EQ(words::ShortDigitsValue(word, k), expected[k]) << k;
        }
    }
    // Every number of one to five digits, leading zeros included, whatever
    // bytes stand behind it.
    for (int k = 1, limit = 10; k <= 5; ++k, limit *= 10) {
        for (int v = 0; v < limit; ++v) {
            unsigned char digits[8] = {'x', 0xff, '9', '0', ' ', 0, '-', '@'};
            for (int i = k - 1, rest = v; i >= 0; --i, rest /= 10)
                digits[i] = static_cast<unsigned char>('0' + rest % 10);
            ASSERT_EQ(words::ShortDigitsValue(words::Load8(digits), k), static_cast<uint32_t>(v))
                << k;
        }
    }
}

} // namespace
} // namespace scodl::test
