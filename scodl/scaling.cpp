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
// The span shifted so that its quotient by any side keeps more than 66
// bits: enough for both roundings, the remainder telling the rest.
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

// Two products in double precision truncated, which they do as the
// extended ones do wherever they lie farther than 2^-20 from an integer (a
// double product of less than 2^31 is within 2^-23 of the exact one, in
// any rounding mode); `close` gets a bit for each that lies closer. One of
// magnitude below 1 - 2^-20, 0 among them, truncates to 0 either way.
inline __m128i Truncated(__m128d p, int& close) {
    const __m128i n = _mm_cvttpd_epi32(p);
    const __m128d abs = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    const __m128d fraction = _mm_and_pd(_mm_sub_pd(p, _mm_cvtepi32_pd(n)), abs);
    const __m128d above1 = _mm_cmpge_pd(_mm_and_pd(p, abs), _mm_set1_pd(1.0));
    close |=
        _mm_movemask_pd(_mm_or_pd(_mm_and_pd(above1, _mm_cmplt_pd(fraction, _mm_set1_pd(0x1p-20))),
                                  _mm_cmpgt_pd(fraction, _mm_set1_pd(1.0 - 0x1p-20))));
    return n;
}

// Four points at a time, their lowest bits clear (the caller flags the
// record's last). Returns false, having written nothing, when a product
// lies close to an integer.
inline bool FourPoints(__m128d factor, const PathPoint* points, uint8_t* out, uint64_t& clamped) {
    const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(points));
    const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(raw, raw), 16);
    const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(raw, raw), 16);
    const __m128d p[4] = {_mm_mul_pd(_mm_cvtepi32_pd(lo), factor),
                          _mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(lo, 8)), factor),
                          _mm_mul_pd(_mm_cvtepi32_pd(hi), factor),
                          _mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(hi, 8)), factor)};
    __m128i n[4];
    int close = 0;
    for (int i = 0; i < 4; ++i)
        n[i] = Truncated(p[i], close);
    if (close != 0) return false;
    const __m128i limit = _mm_set1_epi32(kCoordLimit);
    const __m128i least = _mm_set1_epi32(-kCoordLimit);
    __m128i half[2];
    for (int i = 0; i < 2; ++i) {
        __m128i v = _mm_unpacklo_epi64(n[2 * i], n[2 * i + 1]);
        const __m128i above = _mm_cmpgt_epi32(v, limit);
        const __m128i below = _mm_cmplt_epi32(v, least);
        constexpr uint8_t kLanesSet[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
        clamped += kLanesSet[_mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(above, below)))];
        v = _mm_or_si128(_mm_andnot_si128(_mm_or_si128(above, below), v),
                         _mm_or_si128(_mm_and_si128(above, limit), _mm_and_si128(below, least)));
        half[i] = v;
    }
    // Lowest bits cleared, then each coordinate high byte first.
    __m128i bits = _mm_and_si128(_mm_packs_epi32(half[0], half[1]), _mm_set1_epi16(-2));
    bits = _mm_or_si128(_mm_slli_epi16(bits, 8), _mm_srli_epi16(bits, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bits);
    return true;
}

// One point the same way, for the points that make no group of four.
inline bool OnePoint(__m128d factor, PathPoint point, bool last, uint8_t* out, uint64_t& clamped) {
    int close = 0;
    const __m128i n = Truncated(
        _mm_mul_pd(_mm_cvtepi32_pd(_mm_setr_epi32(point.x, point.y, 0, 0)), factor), close);
    if (close != 0) return false;
    StoreBigEndian(out, CoordBits(_mm_cvtsi128_si32(n), false, clamped));
    StoreBigEndian(out + 2, CoordBits(_mm_cvtsi128_si32(_mm_srli_si128(n, 4)), last, clamped));
    return true;
}

// One value the same way: the widths and places of texts and lines.
inline bool OneValue(double factor, int16_t v, int32_t* n) {
    const __m128d p = _mm_mul_sd(_mm_cvtsi32_sd(_mm_setzero_pd(), v), _mm_set_sd(factor));
    const int32_t t = _mm_cvttsd_si32(p);
    const double product = _mm_cvtsd_f64(p);
    const double fraction = product >= t ? product - t : t - product;
    // Close above a whole number other than 0 or close below the next one.
    if ((fraction < 0x1p-20 && t != 0) || fraction > 1.0 - 0x1p-20) return false;
    *n = t;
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
    // roundings, the second without knowledge of the first.
    uint32_t rest = 0;
    Wide q = DivSmall(Wide{kScodlSpan} << kQuotientBits, static_cast<uint32_t>(m), rest);
    q = RoundToBits(RoundToBits(q, 64, rest != 0), 53);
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
