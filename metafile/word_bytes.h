// Eight bytes of the metafile in one 64-bit word, the first byte lowest, and
// the character classes of the lexer tested on all eight at once: each
// test gives 0x80 in every byte of the class and 0 in every other byte.
#pragma once

#include <cstdint>
#include <cstring>

namespace scodl::words {

constexpr uint64_t kOnes = 0x0101010101010101u;
constexpr uint64_t kHighBits = 0x8080808080808080u;

inline uint64_t Load8(const unsigned char* p) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
#else
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
#endif
}

// 0x80 in each byte that is 0.
constexpr uint64_t ZeroBytes(uint64_t x) {
    return ~(((x & ~kHighBits) + ~kHighBits) | x) & kHighBits;
}
// 0x80 in each byte equal to b.
constexpr uint64_t BytesEqual(uint64_t x, uint8_t b) {
    return ZeroBytes(x ^ (kOnes * b));
}

// The whitespace set: space, CR, LF, TAB and the byte 0.
constexpr uint64_t WhiteBytes(uint64_t x) {
    return ZeroBytes(x) | BytesEqual(x, ' ') | BytesEqual(x, '\r') | BytesEqual(x, '\n') |
           BytesEqual(x, '\t');
}

// The digits 0 to 9.
constexpr uint64_t DigitBytes(uint64_t x) {
    // The high half must be 3 and the low half must not carry when 6 is
    // added to it.
    const uint64_t high = ZeroBytes((x & (kOnes * 0xF0)) ^ (kOnes * 0x30));
    const uint64_t carry = ((x & (kOnes * 0x0F)) + kOnes * 6) << 3;
    return high & ~carry & kHighBits;
}

// The characters of a number text: digits and signs (the number
// characters less the byte 0, which is whitespace).
constexpr uint64_t TextBytes(uint64_t x) {
    return DigitBytes(x) | BytesEqual(x, '+') | BytesEqual(x, '-');
}

// The index of the first flagged byte; the word must not be 0.
inline int FirstByte(uint64_t flags) {
    return __builtin_ctzll(flags) / 8;
}

// A mask of the first n bytes, n from 0 to 8.
constexpr uint64_t LowBytes(int n) {
    return n >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * n)) - 1;
}

// The decimal value of the first k bytes, k from 0 to 8, which must be digits.
constexpr uint64_t DigitsValue(uint64_t x, int k) {
    if (k == 0) return 0;
    // The digits move to the top; the bytes 0 shifted in below them count
    // as leading zeros.
    uint64_t v = (x << (8 * (8 - k))) & (kOnes * 0x0F);
    v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFu;
    v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFu;
    return (v * 10000 + (v >> 32)) & 0xFFFFFFFFu;
}

} // namespace scodl::words
