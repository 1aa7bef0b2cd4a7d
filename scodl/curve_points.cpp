// The points of a cubic segment: the weights on a scale of 32, one
// coordinate at a time, and eight inner points at once with SSE2.
#include "curve_points.h"

#include <array>

#include "../platform/simd.h"

namespace scodl {

namespace {

constexpr int kWeights = 33;

constexpr uint16_t Cube(int k) {
    return static_cast<uint16_t>(k * k * k);
}
constexpr uint16_t Mix(int k) {
    return static_cast<uint16_t>(3 * k * k * (32 - k));
}

template <uint16_t (*Weight)(int)> constexpr std::array<uint16_t, kWeights> Weights() {
    std::array<uint16_t, kWeights> w{};
    for (int k = 0; k < kWeights; ++k)
        w[k] = Weight(k);
    return w;
}

// Bernstein weights of a cubic on a scale of 32 (they add up to 32,768):
// CubeWeights[k] = k^3, MixWeights[k] = 3k^2(32 - k).
constexpr auto CubeWeights = Weights<Cube>();
constexpr auto MixWeights = Weights<Mix>();
static_assert(CubeWeights[32] == 32768 && MixWeights[21] == 14553);

constexpr int Parameter(int i) {
    return 32 * i / (kCurvePoints - 1);
}

// One coordinate of the curve at parameter k / 32.
int16_t CurveAt(int k, int16_t c0, int16_t c1, int16_t c2, int16_t c3) {
    const int32_t sum = int32_t{c0} * CubeWeights[32 - k] + int32_t{c1} * MixWeights[32 - k] +
                        int32_t{c2} * MixWeights[k] + int32_t{c3} * CubeWeights[k];
    return static_cast<int16_t>(sum / 32768); // always fits: the weights add up to 32,768
}

int16_t WithLowBit(int16_t v, bool set) {
    const uint16_t bits = static_cast<uint16_t>(v);
    return static_cast<int16_t>(set ? bits | 1u : bits & ~1u);
}

#if SCODL_HAVE_SSE2
// The weights of the inner points 1 to 8 in pairs for a multiply-add: the
// first two controls' weights, then the last two's. None of them reaches
// 32,768 (only the end points have that weight), so each fits a signed
// 16-bit lane.
constexpr int kInner = 8;
struct InnerWeights {
    alignas(16) int16_t first[2 * kInner];
    alignas(16) int16_t last[2 * kInner];
};
constexpr InnerWeights kInnerWeights = [] {
    InnerWeights w{};
    for (int i = 0; i < kInner; ++i) {
        const int k = Parameter(i + 1);
        w.first[2 * i] = static_cast<int16_t>(CubeWeights[32 - k]);
        w.first[2 * i + 1] = static_cast<int16_t>(MixWeights[32 - k]);
        w.last[2 * i] = static_cast<int16_t>(MixWeights[k]);
        w.last[2 * i + 1] = static_cast<int16_t>(CubeWeights[k]);
    }
    return w;
}();

// A pair of controls in every 32-bit lane, the first in the low half.
__m128i Pair(int16_t a, int16_t b) {
    return _mm_set1_epi32(static_cast<int32_t>(
        static_cast<uint32_t>(static_cast<uint16_t>(b)) << 16 | static_cast<uint16_t>(a)));
}

// Four weighted sums divided by 32,768, truncated toward zero: a negative
// sum gets 32,767 added before the arithmetic shift.
__m128i Quarter(__m128i first, __m128i last, int half) {
    const auto* w = &kInnerWeights;
    const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(w->first + 8 * half));
    const __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(w->last + 8 * half));
    const __m128i sum = _mm_add_epi32(_mm_madd_epi16(first, a), _mm_madd_epi16(last, b));
    const __m128i bias = _mm_and_si128(_mm_srai_epi32(sum, 31), _mm_set1_epi32(32767));
    return _mm_srai_epi32(_mm_add_epi32(sum, bias), 15);
}

// Eight values of one coordinate, points 1 to 8.
__m128i InnerCoordinates(int16_t c0, int16_t c1, int16_t c2, int16_t c3) {
    const __m128i first = Pair(c0, c1);
    const __m128i last = Pair(c2, c3);
    return _mm_packs_epi32(Quarter(first, last, 0), Quarter(first, last, 1));
}
#endif

} // namespace

void CurvePointsPlain(PathPoint start, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3,
                      int16_t y3, PathPoint out[kCurvePoints]) {
    for (int i = 0; i < kCurvePoints; ++i) {
        const int k = Parameter(i);
        out[i] = PathPoint{WithLowBit(CurveAt(k, start.x, x1, x2, x3), true),
                           WithLowBit(CurveAt(k, start.y, y1, y2, y3), false)};
    }
    out[kCurvePoints - 1].y = WithLowBit(out[kCurvePoints - 1].y, true);
}

void CurvePoints(PathPoint start, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3,
                 int16_t y3, PathPoint out[kCurvePoints]) {
#if SCODL_HAVE_SSE2
    // The end points are the end controls themselves: their one weight is
    // the whole scale.
    out[0] = PathPoint{WithLowBit(start.x, true), WithLowBit(start.y, false)};
    out[kCurvePoints - 1] = PathPoint{WithLowBit(x3, true), WithLowBit(y3, true)};
    const __m128i x = _mm_or_si128(InnerCoordinates(start.x, x1, x2, x3), _mm_set1_epi16(1));
    const __m128i y = _mm_andnot_si128(_mm_set1_epi16(1), InnerCoordinates(start.y, y1, y2, y3));
    static_assert(sizeof(PathPoint) == 4);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 1), _mm_unpacklo_epi16(x, y));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 5), _mm_unpackhi_epi16(x, y));
#else
    CurvePointsPlain(start, x1, y1, x2, y2, x3, y3, out);
#endif
}

} // namespace scodl
