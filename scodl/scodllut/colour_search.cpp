// The exact and the nearest search over the colour table's entries 0 to 254,
// plain, with SSE2 (on x86, and in WebAssembly through emscripten's SSE2
// headers) and, chosen at run time on x86-64, with AVX2 or AVX-512BW.
#include "colour_search.h"

#include "../../platform/simd.h"

#if SCODL_HAVE_X86_64_KERNELS
#include <immintrin.h>
#endif

namespace scodl {

namespace {

constexpr int AbsDiff(int a, int b) {
    return a > b ? a - b : b - a;
}

int ExactPlain(const ColourTable& t, uint8_t r, uint8_t g, uint8_t b) {
    for (int i = 0; i < SearchableEntries; ++i)
        if (t.Red(i) == r && t.Green(i) == g && t.Blue(i) == b) return i;
    return -1;
}

int NearestPlain(const ColourTable& t, uint8_t r, uint8_t g, uint8_t b) {
    // Only a strictly smaller distance replaces the best: the lowest index
    // wins among equals.
    int best = 0;
    int bestDistance = 768;
    for (int i = 0; i < SearchableEntries; ++i) {
        const int d = AbsDiff(r, t.Red(i)) + AbsDiff(g, t.Green(i)) + AbsDiff(b, t.Blue(i));
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

#if SCODL_HAVE_SSE2

constexpr int kLanes = 16;
// The last block of sixteen holds entry 255, which takes no part.
constexpr int kLastBlock = ColourEntries - kLanes;

inline __m128i Plane(const ColourTable& t, int plane, int i) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.planes + plane * ColourEntries + i));
}

inline __m128i AbsDiff8(__m128i a, __m128i b) {
    return _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a));
}

inline int LowestBit(unsigned m) {
    return __builtin_ctz(m);
}

int ExactSse2(const ColourTable& t, uint8_t r, uint8_t g, uint8_t b) {
    const __m128i vr = _mm_set1_epi8(static_cast<char>(r));
    const __m128i vg = _mm_set1_epi8(static_cast<char>(g));
    const __m128i vb = _mm_set1_epi8(static_cast<char>(b));
    for (int i = 0; i < ColourEntries; i += kLanes) {
        const __m128i eq = _mm_and_si128(
            _mm_and_si128(_mm_cmpeq_epi8(Plane(t, 0, i), vr), _mm_cmpeq_epi8(Plane(t, 1, i), vg)),
            _mm_cmpeq_epi8(Plane(t, 2, i), vb));
        unsigned m = static_cast<unsigned>(_mm_movemask_epi8(eq));
        if (i == kLastBlock) m &= 0x7FFFu;
        if (m != 0) return i + LowestBit(m);
    }
    return -1;
}

int NearestSse2Words(const ColourTable& t, uint8_t r, uint8_t g, uint8_t b) {
    const __m128i vr = _mm_set1_epi8(static_cast<char>(r));
    const __m128i vg = _mm_set1_epi8(static_cast<char>(g));
    const __m128i vb = _mm_set1_epi8(static_cast<char>(b));
    const __m128i zero = _mm_setzero_si128();
    // Distances are at most 765, so signed 16-bit lanes hold them; entry
    // 255 gets one larger than any.
    alignas(16) int16_t distance[ColourEntries];
    __m128i least = _mm_set1_epi16(0x7FFF);
    for (int i = 0; i < ColourEntries; i += kLanes) {
        const __m128i dr = AbsDiff8(Plane(t, 0, i), vr);
        const __m128i dg = AbsDiff8(Plane(t, 1, i), vg);
        const __m128i db = AbsDiff8(Plane(t, 2, i), vb);
        const __m128i lo =
            _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(dr, zero), _mm_unpacklo_epi8(dg, zero)),
                          _mm_unpacklo_epi8(db, zero));
        __m128i hi =
            _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(dr, zero), _mm_unpackhi_epi8(dg, zero)),
                          _mm_unpackhi_epi8(db, zero));
        if (i == kLastBlock) hi = _mm_insert_epi16(hi, 0x7FFF, 7);
        _mm_store_si128(reinterpret_cast<__m128i*>(distance + i), lo);
        _mm_store_si128(reinterpret_cast<__m128i*>(distance + i + 8), hi);
        least = _mm_min_epi16(least, _mm_min_epi16(lo, hi));
    }
    least = _mm_min_epi16(least, _mm_shuffle_epi32(least, _MM_SHUFFLE(1, 0, 3, 2)));
    least = _mm_min_epi16(least, _mm_shuffle_epi32(least, _MM_SHUFFLE(2, 3, 0, 1)));
    least = _mm_min_epi16(least, _mm_shufflelo_epi16(least, _MM_SHUFFLE(2, 3, 0, 1)));
    // Lane 0 holds the least; it goes to every lane.
    least = _mm_shuffle_epi32(_mm_shufflelo_epi16(least, 0), 0);
    for (int i = 0; i < ColourEntries; i += 8) {
        const __m128i d = _mm_load_si128(reinterpret_cast<const __m128i*>(distance + i));
        const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(d, least)));
        if (m != 0) return i + LowestBit(m) / 2;
    }
    return 0; // not reached: the least distance is some entry's
}

// The least of sixteen bytes.
inline int LeastByte(__m128i m) {
    m = _mm_min_epu8(m, _mm_srli_si128(m, 8));
    m = _mm_min_epu8(m, _mm_srli_si128(m, 4));
    m = _mm_min_epu8(m, _mm_srli_si128(m, 2));
    m = _mm_min_epu8(m, _mm_srli_si128(m, 1));
    return _mm_cvtsi128_si32(m) & 0xFF;
}

// The distances first as byte lanes, each held at 255: where the least is
// below 255, the first entry at the least is the one the exact distances
// give, since every distance above it stays above it; a least of 255
// takes the 16-bit lanes.
int NearestSse2(const ColourTable& t, uint8_t r, uint8_t g, uint8_t b) {
    constexpr int kBlocks = ColourEntries / kLanes;
    const __m128i vr = _mm_set1_epi8(static_cast<char>(r));
    const __m128i vg = _mm_set1_epi8(static_cast<char>(g));
    const __m128i vb = _mm_set1_epi8(static_cast<char>(b));
    alignas(16) uint8_t distance[ColourEntries];
    __m128i least = _mm_set1_epi8(-1);
    for (int i = 0; i < ColourEntries; i += kLanes) {
        __m128i d =
            _mm_adds_epu8(_mm_adds_epu8(AbsDiff8(Plane(t, 0, i), vr), AbsDiff8(Plane(t, 1, i), vg)),
                          AbsDiff8(Plane(t, 2, i), vb));
        // Entry 255 takes no part: its lane becomes the largest.
        if (i == kLastBlock) d = _mm_or_si128(d, _mm_slli_si128(_mm_set1_epi8(-1), 15));
        _mm_store_si128(reinterpret_cast<__m128i*>(distance + i), d);
        least = _mm_min_epu8(least, d);
    }
    const int best = LeastByte(least);
    if (best == 255) return NearestSse2Words(t, r, g, b);
    const __m128i wanted = _mm_set1_epi8(static_cast<char>(best));
    for (int v = 0; v < kBlocks; ++v) {
        const __m128i d = _mm_load_si128(reinterpret_cast<const __m128i*>(distance + v * kLanes));
        const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(d, wanted)));
        if (m != 0) return v * kLanes + LowestBit(m);
    }
    return 0; // not reached: the least distance is some entry's
}

#endif

#if SCODL_HAVE_X86_64_KERNELS

__attribute__((target("avx2"))) inline __m256i PlaneBytes(const ColourTable& t, int plane, int i) {
    return _mm256_loadu_si256(
        reinterpret_cast<const __m256i*>(t.planes + plane * ColourEntries + i));
}

__attribute__((target("avx2"))) inline __m256i BytesApart(__m256i x, __m256i y) {
    return _mm256_or_si256(_mm256_subs_epu8(x, y), _mm256_subs_epu8(y, x));
}

// The distances first as byte lanes, each held at 255, thirty-two entries a
// vector: where the least is below 255, the first entry at the least is the
// one the exact distances give, since every distance above it stays above
// it; a least of 255, which a full table hardly meets, takes the SSE2
// kernel's 16-bit lanes.
__attribute__((target("avx2"))) int NearestAvx2(const ColourTable& t, uint8_t r, uint8_t g,
                                                uint8_t b) {
    constexpr int kWide = 32;
    constexpr int kBlocks = ColourEntries / kWide;
    const __m256i vr = _mm256_set1_epi8(static_cast<char>(r));
    const __m256i vg = _mm256_set1_epi8(static_cast<char>(g));
    const __m256i vb = _mm256_set1_epi8(static_cast<char>(b));
    // Entry 255 takes no part: its lane becomes the largest.
    const __m256i last = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1);
    __m256i d[kBlocks];
    __m256i least = _mm256_set1_epi8(-1);
    for (int v = 0; v < kBlocks; ++v) {
        const int i = v * kWide;
        d[v] = _mm256_adds_epu8(_mm256_adds_epu8(BytesApart(PlaneBytes(t, 0, i), vr),
                                                 BytesApart(PlaneBytes(t, 1, i), vg)),
                                BytesApart(PlaneBytes(t, 2, i), vb));
        if (v == kBlocks - 1) d[v] = _mm256_or_si256(d[v], last);
        least = _mm256_min_epu8(least, d[v]);
    }
    const int best =
        LeastByte(_mm_min_epu8(_mm256_castsi256_si128(least), _mm256_extracti128_si256(least, 1)));
    if (best == 255) return NearestSse2Words(t, r, g, b);
    const __m256i wanted = _mm256_set1_epi8(static_cast<char>(best));
    for (int v = 0; v < kBlocks; ++v) {
        const unsigned mask =
            static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(d[v], wanted)));
        if (mask != 0) return v * kWide + LowestBit(mask);
    }
    return 0; // not reached: the least distance is some entry's
}

#if SCODL_HAVE_AVX512

// GCC 12's AVX-512 intrinsics pass an undefined vector as the unused
// merge operand of their masked forms, and warn about it where they are
// inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

__attribute__((target("avx512bw"))) inline __m512i PlaneLanes512(const ColourTable& t, int plane,
                                                                 int i) {
    return _mm512_cvtepu8_epi16(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t.planes + plane * ColourEntries + i)));
}

// Thirty-two distances at a time with AVX-512BW, the eight vectors kept in
// registers, the first equal to the least found by a mask.
__attribute__((target("avx512bw"))) int NearestAvx512(const ColourTable& t, uint8_t r, uint8_t g,
                                                      uint8_t b) {
    constexpr int kWide = 32;
    const __m512i vr = _mm512_set1_epi16(r);
    const __m512i vg = _mm512_set1_epi16(g);
    const __m512i vb = _mm512_set1_epi16(b);
    __m512i d[ColourEntries / kWide];
    __m512i least = _mm512_set1_epi16(0x7FFF);
    for (int v = 0; v < ColourEntries / kWide; ++v) {
        const int i = v * kWide;
        d[v] = _mm512_add_epi16(
            _mm512_add_epi16(_mm512_abs_epi16(_mm512_sub_epi16(PlaneLanes512(t, 0, i), vr)),
                             _mm512_abs_epi16(_mm512_sub_epi16(PlaneLanes512(t, 1, i), vg))),
            _mm512_abs_epi16(_mm512_sub_epi16(PlaneLanes512(t, 2, i), vb)));
        // Entry 255 takes no part: its lane becomes larger than any distance.
        if (v == ColourEntries / kWide - 1)
            d[v] = _mm512_mask_mov_epi16(d[v], __mmask32{1u} << 31, _mm512_set1_epi16(0x7FFF));
        least = _mm512_min_epi16(least, d[v]);
    }
    const __m256i quarter =
        _mm256_min_epi16(_mm512_castsi512_si256(least), _mm512_extracti64x4_epi64(least, 1));
    const __m128i halves =
        _mm_min_epi16(_mm256_castsi256_si128(quarter), _mm256_extracti128_si256(quarter, 1));
    const int best = _mm_cvtsi128_si32(_mm_minpos_epu16(halves)) & 0xFFFF;
    const __m512i wanted = _mm512_set1_epi16(static_cast<int16_t>(best));
    for (int v = 0; v < ColourEntries / kWide; ++v) {
        const __mmask32 m = _mm512_cmpeq_epi16_mask(d[v], wanted);
        if (m != 0) return v * kWide + LowestBit(m);
    }
    return 0; // not reached: the least distance is some entry's
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Only on processors that also have VBMI2, which came with the cores that
// no longer slow their clock for 512-bit integer work.
bool HasAvx512() {
    return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi2");
}

#else

bool HasAvx512() {
    return false;
}

#endif

bool HasAvx2() {
    return __builtin_cpu_supports("avx2");
}

#endif

} // namespace

bool SearchKernelAvailable(SearchKernel k) {
#if SCODL_HAVE_X86_64_KERNELS
    if (k == SearchKernel::Avx512) return HasAvx512();
    return k != SearchKernel::Avx2 || HasAvx2();
#elif SCODL_HAVE_SSE2
    return k == SearchKernel::Plain || k == SearchKernel::Sse2;
#else
    return k == SearchKernel::Plain;
#endif
}

SearchKernel BestSearchKernel() {
#if SCODL_HAVE_X86_64_KERNELS
    if (HasAvx512()) return SearchKernel::Avx512;
    return HasAvx2() ? SearchKernel::Avx2 : SearchKernel::Sse2;
#elif SCODL_HAVE_SSE2
    return SearchKernel::Sse2;
#else
    return SearchKernel::Plain;
#endif
}

int ExactEntry(SearchKernel k, const ColourTable& t, uint8_t r, uint8_t g, uint8_t b) {
#if SCODL_HAVE_SSE2
    if (k != SearchKernel::Plain) return ExactSse2(t, r, g, b);
#endif
    (void)k;
    return ExactPlain(t, r, g, b);
}

int NearestEntry(SearchKernel k, const ColourTable& t, uint8_t r, uint8_t g, uint8_t b) {
#if SCODL_HAVE_X86_64_KERNELS
#if SCODL_HAVE_AVX512
    if (k == SearchKernel::Avx512) return NearestAvx512(t, r, g, b);
#endif
    if (k == SearchKernel::Avx2) return NearestAvx2(t, r, g, b);
#endif
#if SCODL_HAVE_SSE2
    if (k == SearchKernel::Sse2) return NearestSse2(t, r, g, b);
#endif
    (void)k;
    return NearestPlain(t, r, g, b);
}

} // namespace scodl
