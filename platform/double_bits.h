// IEEE doubles taken apart into their significand and power of two, and
// made from them, by their bits: no floating-point operation, so neither
// the precision control nor the rounding mode of the host plays a part.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>

namespace scodl {

static_assert(std::numeric_limits<double>::is_iec559, "doubles are IEEE binary64");

// The bits of one type as another; older standard libraries (the
// WebAssembly toolchain's) lack std::bit_cast but have the builtin.
template <typename To, typename From> constexpr To BitCast(const From& from) {
#if defined(__cpp_lib_bit_cast)
    return std::bit_cast<To>(from);
#else
    return __builtin_bit_cast(To, from);
#endif
}

// d = (negative ? -1 : 1) * significand * 2^exponent, the significand of
// 53 bits with its top one set; zero, subnormals, infinities and NaNs give
// a significand of 0.
struct DoubleParts {
    bool negative = false;
    uint64_t significand = 0;
    int exponent = 0;
};

constexpr DoubleParts PartsOf(double d) {
    const uint64_t bits = BitCast<uint64_t>(d);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    DoubleParts p;
    if (biased == 0 || biased == 0x7FF) return p;
    p.negative = (bits >> 63) != 0;
    p.significand = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    p.exponent = biased - 1075;
    return p;
}

// The double of a 53-bit significand (top bit set) times 2^exponent, for
// the normal range; a significand of 0 gives 0.
constexpr double DoubleOf(bool negative, uint64_t significand, int exponent) {
    if (significand == 0) return negative ? -0.0 : 0.0;
    const uint64_t bits = (negative ? uint64_t{1} << 63 : 0) |
                          (static_cast<uint64_t>(exponent + 1075) << 52) |
                          (significand & ((uint64_t{1} << 52) - 1));
    return BitCast<double>(bits);
}

} // namespace scodl
