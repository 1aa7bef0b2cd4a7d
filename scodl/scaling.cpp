// ScaleFactor and the scaled, clamped and flagged coordinates of polygon records.
#include "scaling.h"

#include <climits>

#include "../platform/double_bits.h"
#include "../platform/simd.h"
#include "../platform/wide_int.h"
#include "writer.h"

namespace scodl {

namespace {

constexpr int32_t kCoordLimit = 32766;
constexpr uint32_t kScodlSpan = 65532;
// The span shifted so that its quotient by any side keeps more than 110
// bits: the rounding to 64 drops more than 46 of them, which the
// remainder never decides (below).
constexpr int kQuotientBits = 111;

// The 16 bits of a coordinate as written: clamped, lowest bit flagged.
inline uint16_t CoordBits(int32_t n, bool flag, uint64_t& clamped) {
    if (n < -kCoordLimit || n > kCoordLimit) {
        n = n < 0 ? -kCoordLimit : kCoordLimit;
        ++clamped;
    }
    const uint16_t bits = static_cast<uint16_t>(n);
    return flag ? static_cast<uint16_t>(bits | 1u) : static_cast<uint16_t>(bits & ~1u);
}

inline void StoreBigEndian(uint8_t* p, uint16_t bits) {
    p[0] = High8(bits);
    p[1] = Low8(bits);
}

// One point scaled with the integer products.
inline void ExactPoint(const CoordScale& scale, PathPoint point, bool last, uint8_t* out,
                       uint64_t& clamped) {
    StoreBigEndian(out, CoordBits(ScaledCoord(scale, point.x), false, clamped));
    StoreBigEndian(out + 2, CoordBits(ScaledCoord(scale, point.y), last, clamped));
}

// The double products below serve a factor that is a normal number below
// 2^16: every factor a header gives. Any other goes the exact way.
[[maybe_unused]] constexpr bool DoubleProductsServe(const CoordScale& s) {
    return s.mantissa != 0 && EveryProductFits32(s);
}

#if SCODL_HAVE_PLAIN_DOUBLE_PRODUCTS

// One product in plain double arithmetic, truncated, as the SSE2 kernels
// below take theirs: it truncates as the extended one does wherever it lies
// farther than 2^-20 from an integer (a double product of less than 2^31 is
// within 2^-23 of the exact one, in any rounding mode). False for one that
// lies closer. The product is a statement of its own, so that no compiler
// fuses it with the subtraction.
inline bool PlainValue(double factor, int16_t v, int32_t* n) {
    const double product = static_cast<double>(v) * factor;
    const int32_t t = static_cast<int32_t>(product);
    const double fraction = product >= t ? product - t : t - product;
    // Close above a whole number other than 0 or close below the next one.
    if ((fraction < 0x1p-20 && t != 0) || fraction > 1.0 - 0x1p-20) return false;
    *n = t;
    return true;
}

inline void PlainPoint(const CoordScale& scale, PathPoint point, bool last, uint8_t* out,
                       uint64_t& clamped) {
    int32_t x = 0;
    int32_t y = 0;
    if (!PlainValue(scale.factor, point.x, &x) || !PlainValue(scale.factor, point.y, &y)) {
        ExactPoint(scale, point, last, out, clamped);
        return;
    }
    StoreBigEndian(out, CoordBits(x, false, clamped));
    StoreBigEndian(out + 2, CoordBits(y, last, clamped));
}

#endif

#if SCODL_HAVE_WASM_KERNELS && SCODL_HAVE_PLAIN_DOUBLE_PRODUCTS

static_assert(sizeof(PathPoint) == 4, "points are read four at a time as 16-bit pairs");

// Two products truncated as PlainValue truncates one, in the two low lanes
// of the result; `close` gets a lane set for each that lies within 2^-20
// of an integer (above a whole number other than 0, or below the next).
// The whole parts are taken as doubles and converted once they are known to
// be sound, so that the compiler keeps the conversion in one vector
// instruction.
inline v128_t WasmTruncated(v128_t p, v128_t& close) {
    const v128_t whole = wasm_f64x2_trunc(p);
    const v128_t fraction = wasm_f64x2_abs(wasm_f64x2_sub(p, whole));
    const v128_t above1 = wasm_f64x2_ge(wasm_f64x2_abs(p), wasm_f64x2_splat(1.0));
    close = wasm_v128_or(
        close,
        wasm_v128_or(wasm_v128_and(above1, wasm_f64x2_lt(fraction, wasm_f64x2_splat(0x1p-20))),
                     wasm_f64x2_gt(fraction, wasm_f64x2_splat(1.0 - 0x1p-20))));
    return whole;
}

// Four points at a time, their lowest bits clear (the caller flags the
// record's last): the bytes PlainPoint gives each. Returns false, having
// written nothing, when a product lies close to an integer.
inline bool WasmFourPoints(v128_t factor, const PathPoint* points, uint8_t* out,
                           uint64_t& clamped) {
    const v128_t raw = wasm_v128_load(points);
    const v128_t lo = wasm_i32x4_extend_low_i16x8(raw);  // x0 y0 x1 y1
    const v128_t hi = wasm_i32x4_extend_high_i16x8(raw); // x2 y2 x3 y3
    v128_t close = wasm_i64x2_splat(0);
    const v128_t whole[4] = {
        WasmTruncated(wasm_f64x2_mul(wasm_f64x2_convert_low_i32x4(lo), factor), close),
        WasmTruncated(
            wasm_f64x2_mul(wasm_f64x2_convert_low_i32x4(wasm_i32x4_shuffle(lo, lo, 2, 3, 0, 1)),
                           factor),
            close),
        WasmTruncated(wasm_f64x2_mul(wasm_f64x2_convert_low_i32x4(hi), factor), close),
        WasmTruncated(
            wasm_f64x2_mul(wasm_f64x2_convert_low_i32x4(wasm_i32x4_shuffle(hi, hi, 2, 3, 0, 1)),
                           factor),
            close)};
    if (wasm_v128_any_true(close)) return false;
    const v128_t limit = wasm_i32x4_splat(kCoordLimit);
    const v128_t least = wasm_i32x4_splat(-kCoordLimit);
    v128_t half[2];
    for (int i = 0; i < 2; ++i)
        half[i] = wasm_i32x4_shuffle(wasm_i32x4_trunc_sat_f64x2_zero(whole[2 * i]),
                                     wasm_i32x4_trunc_sat_f64x2_zero(whole[2 * i + 1]), 0, 1, 4, 5);
    v128_t held[2];
    for (int i = 0; i < 2; ++i) {
        const v128_t outside =
            wasm_v128_or(wasm_i32x4_gt(half[i], limit), wasm_i32x4_lt(half[i], least));
        clamped += static_cast<uint64_t>(__builtin_popcount(wasm_i32x4_bitmask(outside)));
        held[i] = wasm_i32x4_min(wasm_i32x4_max(half[i], least), limit);
    }
    // Lowest bits cleared, then each coordinate high byte first.
    const v128_t bits =
        wasm_v128_and(wasm_i16x8_narrow_i32x4(held[0], held[1]), wasm_i16x8_splat(-2));
    wasm_v128_store(
        out, wasm_i8x16_shuffle(bits, bits, 1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14));
    return true;
}

#endif

#if SCODL_HAVE_X86_64_KERNELS

static_assert(sizeof(PathPoint) == 4, "points are read four at a time as 16-bit pairs");

// Products in double precision truncated, as the extended ones truncate
// wherever no whole number other than 0 lies within 2^-20 of them (a
// double product of less than 2^31 is within 2^-22 of the exact one, in
// any rounding mode, and so are the product's sums with 2^-20 of it): the
// truncations of p - 2^-20 and p + 2^-20 are then equal, and they are the
// truncation of p, which no whole number other than 0 can change. Where
// they differ, the product goes the exact way. Two products a vector.
struct Truncations {
    __m128i below; // of p - 2^-20, as 32-bit lanes in the low half
    __m128i above; // of p + 2^-20: the product's, where the two are equal
};
inline Truncations Truncate(__m128d p) {
    const __m128d margin = _mm_set1_pd(0x1p-20);
    return Truncations{_mm_cvttpd_epi32(_mm_sub_pd(p, margin)),
                       _mm_cvttpd_epi32(_mm_add_pd(p, margin))};
}

// The coordinates of 16-bit lanes clamped to the frame: eight lanes, those
// that the clamp changed counted.
inline __m128i ClampedLanes(__m128i n, uint64_t& clamped) {
    const __m128i v =
        _mm_max_epi16(_mm_min_epi16(n, _mm_set1_epi16(kCoordLimit)), _mm_set1_epi16(-kCoordLimit));
    const int kept = _mm_movemask_epi8(_mm_cmpeq_epi16(v, n));
    if (kept != 0xFFFF) {
        // A bit for each lane changed, added up in pairs, fours, eights.
        uint32_t m = ~static_cast<uint32_t>(kept) & 0x5555u;
        m = (m & 0x3333u) + ((m >> 2) & 0x3333u);
        m = (m & 0x0F0Fu) + ((m >> 4) & 0x0F0Fu);
        clamped += (m & 0xFFu) + (m >> 8);
    }
    return v;
}

// Lowest bits cleared, then each coordinate high byte first.
inline void StoreCoords(__m128i v, uint8_t* out) {
    const __m128i bits = _mm_and_si128(v, _mm_set1_epi16(-2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_or_si128(_mm_slli_epi16(bits, 8), _mm_srli_epi16(bits, 8)));
}

// Four points at a time, their lowest bits clear (the caller flags the
// record's last). Returns false, having written nothing, when a product
// lies close to a whole number. The products past the 16-bit range
// saturate as they are packed, and clamp as the ones within it.
inline bool FourPoints(__m128d factor, const PathPoint* points, uint8_t* out, uint64_t& clamped) {
    const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(points));
    const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(raw, raw), 16);
    const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(raw, raw), 16);
    const Truncations t[4] = {Truncate(_mm_mul_pd(_mm_cvtepi32_pd(lo), factor)),
                              Truncate(_mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(lo, 8)), factor)),
                              Truncate(_mm_mul_pd(_mm_cvtepi32_pd(hi), factor)),
                              Truncate(_mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(hi, 8)), factor))};
    const __m128i above01 = _mm_unpacklo_epi64(t[0].above, t[1].above);
    const __m128i above23 = _mm_unpacklo_epi64(t[2].above, t[3].above);
    const __m128i same =
        _mm_and_si128(_mm_cmpeq_epi32(above01, _mm_unpacklo_epi64(t[0].below, t[1].below)),
                      _mm_cmpeq_epi32(above23, _mm_unpacklo_epi64(t[2].below, t[3].below)));
    if (_mm_movemask_epi8(same) != 0xFFFF) return false;
    StoreCoords(ClampedLanes(_mm_packs_epi32(above01, above23), clamped), out);
    return true;
}

// A rectangle's corners from its two opposite ones, a and b: the four
// values scaled once, each product as its points' own, the corners a,
// (a.x, b.y), b, (b.x, a.y) put together from them. Returns false, having
// written nothing, when a product lies close to a whole number.
inline bool RectangleCorners(__m128d factor, PathPoint a, PathPoint b, uint8_t* out,
                             uint64_t& clamped, __m128i& values) {
    const Truncations ta =
        Truncate(_mm_mul_pd(_mm_cvtepi32_pd(_mm_setr_epi32(a.x, a.y, 0, 0)), factor));
    const Truncations tb =
        Truncate(_mm_mul_pd(_mm_cvtepi32_pd(_mm_setr_epi32(b.x, b.y, 0, 0)), factor));
    const __m128i above = _mm_unpacklo_epi64(ta.above, tb.above); // a.x a.y b.x b.y
    const __m128i below = _mm_unpacklo_epi64(ta.below, tb.below);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(above, below)) != 0xFFFF) return false;
    const __m128i first = _mm_shuffle_epi32(above, _MM_SHUFFLE(3, 0, 1, 0));  // a, (a.x, b.y)
    const __m128i second = _mm_shuffle_epi32(above, _MM_SHUFFLE(1, 2, 3, 2)); // b, (b.x, a.y)
    StoreCoords(ClampedLanes(_mm_packs_epi32(first, second), clamped), out);
    values = above;
    return true;
}

// One point the same way, for the points that make no group of four.
inline bool OnePoint(__m128d factor, PathPoint point, bool last, uint8_t* out, uint64_t& clamped) {
    const Truncations t =
        Truncate(_mm_mul_pd(_mm_cvtepi32_pd(_mm_setr_epi32(point.x, point.y, 0, 0)), factor));
    if ((_mm_movemask_epi8(_mm_cmpeq_epi32(t.above, t.below)) & 0xFF) != 0xFF) return false;
    StoreBigEndian(out, CoordBits(_mm_cvtsi128_si32(t.above), false, clamped));
    StoreBigEndian(out + 2,
                   CoordBits(_mm_cvtsi128_si32(_mm_srli_si128(t.above, 4)), last, clamped));
    return true;
}

// One value the same way: the widths and places of texts and lines.
inline bool OneValue(double factor, int16_t v, int32_t* n) {
    const __m128d p = _mm_mul_sd(_mm_cvtsi32_sd(_mm_setzero_pd(), v), _mm_set_sd(factor));
    const __m128d margin = _mm_set_sd(0x1p-20);
    const int32_t below = _mm_cvttsd_si32(_mm_sub_sd(p, margin));
    const int32_t above = _mm_cvttsd_si32(_mm_add_sd(p, margin));
    if (below != above) return false;
    *n = above;
    return true;
}

#endif

} // namespace

double ComputeScaleFactor(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    // The sides are taken in 32 bits, so a side of 32,768 or more is not
    // wrapped into a negative one; a box of no size at all counts as 1 unit.
    int32_t width = int32_t{x2} - int32_t{x1};
    int32_t height = int32_t{y1} - int32_t{y2};
    if (width < 0) width = -width;
    if (height < 0) height = -height;
    int32_t m = height >= width ? height : width;
    if (m == 0) m = 1;
    // The quotient to 64 significant bits, as the extended-precision
    // division gives it, then to the 53 of the double that keeps it: two
    // roundings, the second without knowledge of the first. The remainder
    // never decides the first: the bits it drops would be a tie only as a
    // one and 46 zeros or more with something after them, and the binary
    // fraction of 65532 over a side's odd part (below 2^16) has no run of
    // more than 16 zeros before it ends; a side that is a power of two
    // divides exactly. (Every side is checked against the exact quotient.)
    uint32_t rest = 0;
    Wide q = DivSmall(Wide{kScodlSpan} << kQuotientBits, static_cast<uint32_t>(m), rest);
    q = RoundToBits(RoundToBits(q, 64), 53);
    const int low = BitLength(q) - 53;
    return DoubleOf(false, (q >> low).lo, low - kQuotientBits);
}

CoordScale PrepareScale(double scale) {
    // Zero, the subnormals and what is not a number scale every value to 0.
    const DoubleParts parts = PartsOf(scale);
    CoordScale s;
    s.factor = scale;
    s.negative = parts.negative;
    s.mantissa = parts.significand;
    s.shift = -parts.exponent;
    return s;
}

int32_t ScaledCoord(const CoordScale& s, int16_t v) {
    const uint64_t magnitude = v < 0 ? uint64_t(-int32_t{v}) : uint64_t(v);
    // The exact product has at most 69 bits; the extended one keeps 64.
    const Wide p = RoundToBits(MulWide(magnitude, s.mantissa), 64);
    int32_t n = 0;
    if (s.shift < 0) {
        n = p.IsZero() ? 0 : INT32_MAX;
    } else {
        const Wide whole = p >> s.shift;
        n = whole.hi != 0 || whole.lo > uint64_t{INT32_MAX} ? INT32_MAX
                                                            : static_cast<int32_t>(whole.lo);
    }
    return (v < 0) != s.negative ? -n : n;
}

int32_t ScaleValue(double scale, int16_t v) {
    return ScaledCoord(PrepareScale(scale), v);
}

const CoordScale& CurrentScale(ScodlWriter& w) {
    // A factor is taken apart again only when the writer was given another.
    if (!(w.scale.factor == w.ScaleFactor)) w.scale = PrepareScale(w.ScaleFactor);
    return w.scale;
}

int32_t Scaled(ScodlWriter& w, int16_t v) {
    const CoordScale& s = CurrentScale(w);
#if SCODL_HAVE_X86_64_KERNELS
    int32_t n;
    if (DoubleProductsServe(s) && OneValue(s.factor, v, &n)) return n;
#elif SCODL_HAVE_PLAIN_DOUBLE_PRODUCTS
    int32_t n;
    if (DoubleProductsServe(s) && PlainValue(s.factor, v, &n)) return n;
#endif
    return ScaledCoord(s, v);
}

void ScaledFour(ScodlWriter& w, const int16_t v[4], int32_t out[4]) {
    const CoordScale& s = CurrentScale(w);
#if SCODL_HAVE_X86_64_KERNELS
    if (DoubleProductsServe(s)) {
        // The four products at once, each truncated as OneValue truncates it.
        const __m128d factor = _mm_set1_pd(s.factor);
        const Truncations lo =
            Truncate(_mm_mul_pd(_mm_cvtepi32_pd(_mm_setr_epi32(v[0], v[1], 0, 0)), factor));
        const Truncations hi =
            Truncate(_mm_mul_pd(_mm_cvtepi32_pd(_mm_setr_epi32(v[2], v[3], 0, 0)), factor));
        const __m128i above = _mm_unpacklo_epi64(lo.above, hi.above);
        const int same = _mm_movemask_ps(
            _mm_castsi128_ps(_mm_cmpeq_epi32(above, _mm_unpacklo_epi64(lo.below, hi.below))));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), above);
        for (int i = 0; i < 4; ++i)
            if ((same >> i & 1) == 0) out[i] = ScaledCoord(s, v[i]);
        return;
    }
#endif
    for (int i = 0; i < 4; ++i)
        out[i] = Scaled(w, v[i]);
}

int32_t UnclampedReach(ScodlWriter& w) {
    const CoordScale& s = CurrentScale(w);
    // The products grow with the value's magnitude, and a negative value's
    // is the negation of its magnitude's.
    const auto fits = [&](int32_t v) {
        const int32_t n = ScaledCoord(s, static_cast<int16_t>(-v));
        return n >= -kCoordLimit && n <= kCoordLimit;
    };
    if (fits(32768)) return 32768;
    int32_t lo = 0;     // fits
    int32_t hi = 32768; // does not
    while (hi - lo > 1) {
        const int32_t mid = (lo + hi) / 2;
        (fits(mid) ? lo : hi) = mid;
    }
    return lo;
}

Status PutCoord(ScodlWriter& w, int16_t c, uint16_t flag) {
    const uint16_t bits =
        CoordBits(ScaledCoord(CurrentScale(w), c), flag != 0, w.report.losses.clampedCoordinates);
    if (!PutByte(w, High8(bits))) return 0;
    if (!PutByte(w, Low8(bits))) return 0;
    return 1;
}

Status PutPoint(ScodlWriter& w, PathPoint point, uint16_t last) {
    if (!PutCoord(w, point.x, 0)) return 0;
    return PutCoord(w, point.y, last);
}

Status PutRectangle(ScodlWriter& w, PathPoint a, PathPoint b) {
    const int16_t count = b.x != a.x ? 5 : 4;
    const PathPoint points[5] = {a, {a.x, b.y}, b, {b.x, a.y}, a};
#if SCODL_HAVE_X86_64_KERNELS
    // Four points and the fifth, without the loop of a record's points.
    OutputStream& s = w.out.stream;
    const CoordScale& scale = CurrentScale(w);
    if (DoubleProductsServe(scale) && s.Room() >= 20) {
        const __m128d factor = _mm_set1_pd(scale.factor);
        uint64_t& clamped = w.report.losses.clampedCoordinates;
        uint8_t* out = s.Tail();
        __m128i values;
        if (RectangleCorners(factor, a, b, out, clamped, values)) {
            if (count == 4) {
                out[15] |= 1u;
            } else {
                // The fifth point is the first again, clamped and counted again.
                StoreBigEndian(out + 16, CoordBits(_mm_cvtsi128_si32(values), false, clamped));
                StoreBigEndian(out + 18, CoordBits(_mm_cvtsi128_si32(_mm_srli_si128(values, 4)),
                                                   true, clamped));
            }
            s.Commit(4u * static_cast<unsigned>(count));
            return 1;
        }
    }
#endif
    return PutPoints(w, points, count);
}

Status PutPoints(ScodlWriter& w, const PathPoint* points, int16_t count) {
    const CoordScale scale = CurrentScale(w);
    OutputStream& s = w.out.stream;
    uint64_t& clamped = w.report.losses.clampedCoordinates;
    int i = 0;
    while (i < count) {
        const int fit = static_cast<int>(s.Room() / 4);
        if (fit == 0) {
            // A point that meets the end of the buffer goes byte by byte, so
            // that a write-out that fails does so at the same coordinate.
            if (!PutPoint(w, points[i], i == count - 1 ? 1 : 0)) return 0;
            ++i;
            continue;
        }
        const int n = fit < count - i ? fit : count - i;
        uint8_t* out = s.Tail();
        int j = i;
#if SCODL_HAVE_X86_64_KERNELS
        if (DoubleProductsServe(scale)) {
            const __m128d factor = _mm_set1_pd(scale.factor);
            while (j < i + n) {
                if (j + 4 <= i + n && FourPoints(factor, points + j, out, clamped)) {
                    j += 4;
                    out += 16;
                    continue;
                }
                // A group with a product close to an integer goes a point
                // at a time, and only such a point the exact way.
                const bool last = j == count - 1;
                if (!OnePoint(factor, points[j], last, out, clamped))
                    ExactPoint(scale, points[j], last, out, clamped);
                ++j;
                out += 4;
            }
            // The last point of the record takes the flag in its y.
            if (j == count) out[-1] |= 1u;
        }
#elif SCODL_HAVE_WASM_KERNELS && SCODL_HAVE_PLAIN_DOUBLE_PRODUCTS
        if (DoubleProductsServe(scale)) {
            const v128_t factor = wasm_f64x2_splat(scale.factor);
            while (j < i + n) {
                if (j + 4 <= i + n && WasmFourPoints(factor, points + j, out, clamped)) {
                    j += 4;
                    out += 16;
                    continue;
                }
                // A group with a product close to an integer, and the
                // points that make no group, go a point at a time.
                PlainPoint(scale, points[j], j == count - 1, out, clamped);
                ++j;
                out += 4;
            }
            // The last point of the record takes the flag in its y.
            if (j == count) out[-1] |= 1u;
        }
#elif SCODL_HAVE_PLAIN_DOUBLE_PRODUCTS
        if (DoubleProductsServe(scale))
            for (; j < i + n; ++j, out += 4)
                PlainPoint(scale, points[j], j == count - 1, out, clamped);
#endif
        for (; j < i + n; ++j, out += 4)
            ExactPoint(scale, points[j], j == count - 1, out, clamped);
        s.Commit(static_cast<size_t>(n) * 4);
        i += n;
    }
    return 1;
}

} // namespace scodl
