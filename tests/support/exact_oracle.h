// The scaling computed with exact rationals, as the oracle of the filter's
// integer products: naturals of up to 256 bits in 32-bit limbs, written
// plainly and apart from the filter's own 128-bit words, and the doubles
// taken apart with frexp and made with ldexp, which round nothing.
#pragma once

#include <cmath>
#include <cstdint>

namespace scodl::test {

struct Natural {
    static constexpr int kLimbs = 8;
    uint32_t limb[kLimbs] = {}; // lowest first

    static Natural Of(uint64_t v) {
        Natural n;
        n.limb[0] = static_cast<uint32_t>(v);
        n.limb[1] = static_cast<uint32_t>(v >> 32);
        return n;
    }
    uint64_t Low64() const { return uint64_t{limb[1]} << 32 | limb[0]; }
    bool Bit(int i) const { return ((limb[i / 32] >> (i % 32)) & 1u) != 0; }
    int Bits() const {
        for (int i = kLimbs - 1; i >= 0; --i)
            for (int b = 31; b >= 0; --b)
                if (((limb[i] >> b) & 1u) != 0) return 32 * i + b + 1;
        return 0;
    }
    // The bits below `n` are all zero.
    bool ZeroBelow(int n) const {
        for (int i = 0; i < n / 32; ++i)
            if (limb[i] != 0) return false;
        return n % 32 == 0 || (limb[n / 32] & ((1u << (n % 32)) - 1)) == 0;
    }
    Natural Times(uint32_t m) const {
        Natural r;
        uint64_t carry = 0;
        for (int i = 0; i < kLimbs; ++i) {
            const uint64_t t = uint64_t{limb[i]} * m + carry;
            r.limb[i] = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
        return r;
    }
    Natural Shifted(int n) const { // n > 0: left, n < 0: right
        Natural r;
        const int words = (n < 0 ? -n : n) / 32, bits = (n < 0 ? -n : n) % 32;
        for (int i = 0; i < kLimbs; ++i) {
            uint64_t v = 0;
            if (n >= 0) {
                const int from = i - words;
                if (from >= 0) v = uint64_t{limb[from]} << bits;
                if (from - 1 >= 0 && bits != 0) v |= uint64_t{limb[from - 1]} >> (32 - bits);
            } else {
                const int from = i + words;
                if (from < kLimbs) v = limb[from] >> bits;
                if (from + 1 < kLimbs && bits != 0) v |= uint64_t{limb[from + 1]} << (32 - bits);
            }
            r.limb[i] = static_cast<uint32_t>(v);
        }
        return r;
    }
    Natural Plus(const Natural& o) const {
        Natural r;
        uint64_t carry = 0;
        for (int i = 0; i < kLimbs; ++i) {
            const uint64_t t = uint64_t{limb[i]} + o.limb[i] + carry;
            r.limb[i] = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
        return r;
    }
    Natural DividedBy(uint32_t d, uint32_t& rest) const {
        Natural q;
        uint64_t r = 0;
        for (int i = kLimbs - 1; i >= 0; --i) {
            const uint64_t t = r << 32 | limb[i];
            q.limb[i] = static_cast<uint32_t>(t / d);
            r = t % d;
        }
        rest = static_cast<uint32_t>(r);
        return q;
    }
};

// n rounded to `bits` significant bits, to nearest with ties to even;
// `sticky`: n stands for a value a little above it.
inline Natural RoundedTo(const Natural& n, int bits, bool sticky = false) {
    const int drop = n.Bits() - bits;
    if (drop <= 0) return n;
    const Natural kept = n.Shifted(-drop).Shifted(drop);
    const bool halfBit = n.Bit(drop - 1);
    const bool restZero = n.ZeroBelow(drop - 1) && !sticky;
    const bool odd = n.Bit(drop);
    if (halfBit && (!restZero || odd)) return kept.Plus(Natural::Of(1).Shifted(drop));
    return kept;
}

// n * 2^exponent as a double; n has at most 53 bits.
inline double AsDouble(const Natural& n, int exponent) {
    return std::ldexp(static_cast<double>(n.Low64()), exponent);
}

// 65532 / side to 64 significant bits, then to the 53 of a double.
inline double ExactScaleFactor(uint32_t side) {
    const int wide = 200;
    uint32_t rest = 0;
    const Natural q = Natural::Of(65532).Shifted(wide).DividedBy(side, rest);
    Natural r = RoundedTo(RoundedTo(q, 64, rest != 0), 53);
    const int low = r.Bits() - 53;
    return AsDouble(r.Shifted(-low), low - wide);
}

// v * factor, exact, rounded to 64 significant bits, truncated toward zero.
inline int64_t ExactProduct(double factor, int16_t v) {
    if (factor == 0.0 || v == 0) return 0;
    int e = 0;
    const double fraction = std::frexp(std::fabs(factor), &e); // [0.5, 1)
    const uint64_t mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53));
    const int shift = 53 - e; // |factor| = mantissa / 2^shift
    const uint32_t magnitude = static_cast<uint32_t>(v < 0 ? -int32_t{v} : int32_t{v});
    const Natural p = RoundedTo(Natural::Of(mantissa).Times(magnitude), 64);
    const int64_t n = static_cast<int64_t>(p.Shifted(-shift).Low64());
    return (v < 0) != (factor < 0) ? -n : n;
}

} // namespace scodl::test
