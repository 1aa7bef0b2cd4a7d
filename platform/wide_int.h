// Unsigned 128-bit words for the exact products, quotients and roundings
// of the scaling and the text orientation: unsigned __int128 where the
// compiler has it, two 64-bit words where it does not; no floating point.
#pragma once

#include <bit>
#include <cstdint>

namespace scodl {

struct Wide {
    uint64_t hi = 0;
    uint64_t lo = 0;

    constexpr Wide() = default;
    constexpr Wide(uint64_t low) : lo(low) {} // NOLINT: widening is what a Wide is for
    constexpr Wide(uint64_t high, uint64_t low) : hi(high), lo(low) {}

    constexpr bool IsZero() const { return (hi | lo) == 0; }
    constexpr bool Bit(int i) const {
        return i >= 64 ? ((hi >> (i - 64)) & 1) != 0 : ((lo >> i) & 1) != 0;
    }
};

constexpr bool operator==(Wide a, Wide b) {
    return a.hi == b.hi && a.lo == b.lo;
}
constexpr bool operator<(Wide a, Wide b) {
    return a.hi != b.hi ? a.hi < b.hi : a.lo < b.lo;
}
constexpr bool operator<=(Wide a, Wide b) {
    return !(b < a);
}

constexpr Wide operator&(Wide a, Wide b) {
    return Wide{a.hi & b.hi, a.lo & b.lo};
}
constexpr Wide operator|(Wide a, Wide b) {
    return Wide{a.hi | b.hi, a.lo | b.lo};
}

// Sums and differences wrap modulo 2^128.
constexpr Wide operator+(Wide a, Wide b) {
    const uint64_t lo = a.lo + b.lo;
    return Wide{a.hi + b.hi + (lo < a.lo ? 1u : 0u), lo};
}
constexpr Wide operator-(Wide a, Wide b) {
    return Wide{a.hi - b.hi - (a.lo < b.lo ? 1u : 0u), a.lo - b.lo};
}

// Shifts by 0 to 127 bits; 128 or more gives 0.
constexpr Wide operator<<(Wide a, int n) {
    if (n <= 0) return a;
    if (n >= 128) return Wide{};
    if (n >= 64) return Wide{a.lo << (n - 64), 0};
    return Wide{(a.hi << n) | (a.lo >> (64 - n)), a.lo << n};
}
constexpr Wide operator>>(Wide a, int n) {
    if (n <= 0) return a;
    if (n >= 128) return Wide{};
    if (n >= 64) return Wide{0, a.hi >> (n - 64)};
    return Wide{a.hi >> n, (a.lo >> n) | (a.hi << (64 - n))};
}

// The number of significant bits: 0 for 0, 128 for the top bit set.
constexpr int BitLength(Wide a) {
    return a.hi != 0 ? 64 + static_cast<int>(std::bit_width(a.hi))
                     : static_cast<int>(std::bit_width(a.lo));
}

// The whole product of two 64-bit words.
constexpr Wide MulWide(uint64_t a, uint64_t b) {
#if defined(__SIZEOF_INT128__)
    const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
    return Wide{static_cast<uint64_t>(p >> 64), static_cast<uint64_t>(p)};
#else
    const uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32;
    const uint64_t b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
    const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
    return Wide{p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32),
                (middle << 32) | (p00 & 0xFFFFFFFFu)};
#endif
}

// a divided by a divisor of at most 32 bits, the remainder in `rest`.
constexpr Wide DivSmall(Wide a, uint32_t d, uint32_t& rest) {
    const uint32_t words[4] = {static_cast<uint32_t>(a.hi >> 32), static_cast<uint32_t>(a.hi),
                               static_cast<uint32_t>(a.lo >> 32), static_cast<uint32_t>(a.lo)};
    uint64_t q[4] = {};
    uint64_t r = 0;
    for (int i = 0; i < 4; ++i) {
        const uint64_t n = (r << 32) | words[i];
        q[i] = n / d;
        r = n % d;
    }
    rest = static_cast<uint32_t>(r);
    return Wide{(q[0] << 32) | q[1], (q[2] << 32) | q[3]};
}

// a rounded to `bits` significant bits, to nearest with ties to even, as
// an integer (the dropped bits zero). A carry past the top moves the value
// up one bit.
constexpr Wide RoundToBits(Wide a, int bits) {
    const int drop = BitLength(a) - bits;
    if (drop <= 0) return a;
    const Wide one{1};
    const Wide below = a & ((one << drop) - one);
    const Wide half = one << (drop - 1);
    Wide kept = a - below;
    const bool up = half < below || (below == half && kept.Bit(drop));
    if (up) kept = kept + (one << drop);
    return kept;
}

} // namespace scodl
