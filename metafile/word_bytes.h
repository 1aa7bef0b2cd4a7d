// Bytes of the metafile tested for the lexer's character classes many at a
// time: eight in one 64-bit word, the first byte lowest, each test giving
// 0x80 in every byte of the class and 0 in every other byte; and sixteen
// as bit masks, with SSE2 where there is SSE2.
#pragma once

#include <cstdint>
#include <cstring>

#include "../platform/simd.h"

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

// A mask of the first n bytes, n from 0 to 8.
constexpr uint64_t LowBytes(int n) {
    return n >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * n)) - 1;
}

// The decimal value of the first k bytes, k from 1 to 5, which must be
// digits, without a branch: the digits moved to the top of the word, the
// bytes 0 shifted in below them counting as leading zeros; the last four
// joined by two multiplications (10 a + b, then 100 ab + cd), the fifth
// from the end added on.
constexpr uint32_t ShortDigitsValue(uint64_t x, int k) {
    const uint64_t top = x << (8 * (8 - k));
    uint32_t v = static_cast<uint32_t>(top >> 32) & 0x0F0F0F0Fu;
    v = ((v * 0x0A01u) >> 8) & 0x00FF00FFu;
    v = (v * 0x00640001u) >> 16;
    return v + 10000u * (static_cast<uint32_t>(top >> 24) & 0x0Fu);
}

// The decimal value of the first k bytes, k from 0 to 8, which must be digits.
constexpr uint64_t DigitsValue(uint64_t x, int k) {
    if (k <= 4) {
        // Most numbers of a drawing: two multiplications on the low four
        // bytes, each joining neighbours (10 a + b, then 100 ab + cd).
        uint32_t v = static_cast<uint32_t>(x << (8 * (4 - k))) & 0x0F0F0F0Fu;
        v = ((v * 0x0A01u) >> 8) & 0x00FF00FFu;
        return (v * 0x00640001u) >> 16;
    }
    // The digits move to the top; the bytes 0 shifted in below them count
    // as leading zeros.
    uint64_t v = (x << (8 * (8 - k))) & (kOnes * 0x0F);
    v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFu;
    v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFu;
    return (v * 10000 + (v >> 32)) & 0xFFFFFFFFu;
}

} // namespace scodl::words

namespace scodl::words {

// Sixteen bytes as bit masks of the lexer's classes, bit i standing for
// byte i: with SSE2 where there is SSE2, else (and for the tests) from two
// words of eight.

// Bit 8i + 7 of each flag word to bit i.
constexpr uint32_t Gather(uint64_t flags) {
    return static_cast<uint32_t>(((flags >> 7) * 0x0102040810204080u) >> 56);
}

// The digits, and the number text characters (digits and signs).
struct NumberMasks {
    uint32_t text;
    uint32_t digit;
};

inline uint32_t WhiteMaskPlain(const unsigned char* p) {
    return Gather(WhiteBytes(Load8(p))) | Gather(WhiteBytes(Load8(p + 8))) << 8;
}

inline NumberMasks NumberMasksPlain(const unsigned char* p) {
    const uint64_t a = Load8(p), b = Load8(p + 8);
    return NumberMasks{Gather(TextBytes(a)) | Gather(TextBytes(b)) << 8,
                       Gather(DigitBytes(a)) | Gather(DigitBytes(b)) << 8};
}

// The bytes up to 32 (space): every blank is one of them.
inline uint32_t LowMaskPlain(const unsigned char* p) {
    auto low = [](uint64_t x) {
        // 0x80 where the byte is below 33: 33 added to its low 7 bits stays
        // below 128, and its own high bit is clear.
        return ~(((x & ~kHighBits) + kOnes * (128 - 33)) | x) & kHighBits;
    };
    return Gather(low(Load8(p))) | Gather(low(Load8(p + 8))) << 8;
}

inline uint32_t LowMaskAt(const unsigned char* p) {
#if SCODL_HAVE_SSE2
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(32)), v)));
#else
    return LowMaskPlain(p);
#endif
}

// The bytes that stop a string's plain run: its closing quote and an escape.
inline uint32_t StringStopMaskPlain(const unsigned char* p) {
    auto stops = [](uint64_t x) { return BytesEqual(x, '"') | BytesEqual(x, '\\'); };
    return Gather(stops(Load8(p))) | Gather(stops(Load8(p + 8))) << 8;
}

inline uint32_t StringStopMaskAt(const unsigned char* p) {
#if SCODL_HAVE_SSE2
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i stops =
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\')));
    return static_cast<uint32_t>(_mm_movemask_epi8(stops));
#else
    return StringStopMaskPlain(p);
#endif
}

inline uint32_t WhiteMaskAt(const unsigned char* p) {
#if SCODL_HAVE_SSE2
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    auto eq = [v](char b) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(b)); };
    const __m128i white = _mm_or_si128(_mm_or_si128(_mm_or_si128(eq(' '), eq('\n')), eq('\r')),
                                       _mm_or_si128(eq('\t'), eq(0)));
    return static_cast<uint32_t>(_mm_movemask_epi8(white));
#else
    return WhiteMaskPlain(p);
#endif
}

#if SCODL_HAVE_SSE2
// All ones in each byte that is a digit: v - '0' is at most 9 as an
// unsigned byte.
inline __m128i DigitLanes(__m128i v) {
    const __m128i d0 = _mm_sub_epi8(v, _mm_set1_epi8('0'));
    return _mm_cmpeq_epi8(_mm_min_epu8(d0, _mm_set1_epi8(9)), d0);
}
#endif

inline NumberMasks NumberMasksAt(const unsigned char* p) {
#if SCODL_HAVE_SSE2
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i digit = DigitLanes(v);
    const __m128i sign =
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('+')), _mm_cmpeq_epi8(v, _mm_set1_epi8('-')));
    return NumberMasks{static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(digit, sign))),
                       static_cast<uint32_t>(_mm_movemask_epi8(digit))};
#else
    return NumberMasksPlain(p);
#endif
}

} // namespace scodl::words
