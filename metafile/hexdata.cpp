// Hex data blocks, plain or packed, decoded into the caller's buffer.
#include "hexdata.h"

#include <cstring>

#include "../platform/simd.h"
#include "char_classes.h"

namespace scodl {

namespace {

// The next hex digit's value, or -1 at a ">" (pushed back) or the end.
inline int NextDigit(InputStream& in) {
    for (;;) {
        int c = in.Get();
        if (c == EndOfInput) return -1;
        if (c == '>') {
            in.Unget(c);
            return -1;
        }
        if (detail::Hex(c)) return detail::kClasses.hexValue[c];
    }
}

// Sixteen bytes that are all hex digits, decoded into eight; false, and
// nothing stored, when any of them is not a digit.
#if SCODL_HAVE_SSE2
inline bool SixteenDigits(const unsigned char* p, uint8_t* out) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Letters in either case, as lower case; the byte 0 counts as the digit 0.
    const __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
    const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)),
                                        _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)));
    const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)),
                                         _mm_cmplt_epi8(lower, _mm_set1_epi8('f' + 1)));
    const __m128i zero = _mm_cmpeq_epi8(v, _mm_setzero_si128());
    const __m128i valid = _mm_or_si128(_mm_or_si128(digit, letter), zero);
    if (_mm_movemask_epi8(valid) != 0xFFFF) return false;
    const __m128i value =
        _mm_or_si128(_mm_and_si128(digit, _mm_sub_epi8(v, _mm_set1_epi8('0'))),
                     _mm_and_si128(letter, _mm_sub_epi8(lower, _mm_set1_epi8('a' - 10))));
    // Each pair is a 16-bit lane, the high digit in its low byte.
    const __m128i high = _mm_slli_epi16(_mm_and_si128(value, _mm_set1_epi16(0x00FF)), 4);
    const __m128i bytes = _mm_or_si128(high, _mm_srli_epi16(value, 8));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(bytes, bytes));
    return true;
}
#endif

// Decodes up to n bytes from pairs of digits that stand together in the
// input's buffer, and consumes them; stops before anything else: a space, a
// line end, a ">", a lone digit, the end of the buffer. The bytes are the
// ones ReadHexByte would give; the caller reads the rest through it.
uint32_t ReadPairsInPlace(InputStream& in, uint8_t* out, uint32_t n) {
    const unsigned char* p = in.Next();
    const unsigned char* const end = in.End();
    uint32_t done = 0;
#if SCODL_HAVE_SSE2
    while (n - done >= 8 && end - p >= 16 && SixteenDigits(p, out + done)) {
        p += 16;
        done += 8;
    }
#endif
    const int8_t* digit = detail::kClasses.hexDigit;
    while (done < n && end - p >= 2) {
        const int high = digit[p[0]], low = digit[p[1]];
        if ((high | low) < 0) break;
        out[done++] = static_cast<uint8_t>(high << 4 | low);
        p += 2;
    }
    in.MoveTo(p);
    return done;
}

// Reads exactly n bytes: in place while pairs stand together, else one at a
// time through ReadHexByte; 0 when the data ends first.
Status ReadBytes(InputStream& in, uint8_t* out, uint32_t n) {
    uint32_t pos = 0;
    while (pos < n) {
        pos += ReadPairsInPlace(in, out + pos, n - pos);
        if (pos == n) break;
        if (!ReadHexByte(in, &out[pos])) return 0;
        ++pos;
    }
    return 1;
}

// Consumes through the closing ">" when the mode asks for it.
Status FinishBlock(InputStream& in, uint16_t mode) {
    if (mode & HexBlockEnd) {
        int c;
        do {
            c = in.Get();
        } while (c != '>' && c != EndOfInput);
    }
    return 1;
}

} // namespace

Status ReadHexByte(InputStream& in, uint8_t* value) {
    int high = NextDigit(in);
    if (high < 0) return 0;
    int low = NextDigit(in);
    if (low < 0) return 0;
    *value = static_cast<uint8_t>((high << 4) | low);
    return 1;
}

Status ReadHexBlock(InputStream& in, uint8_t* buffer, uint16_t bytes, uint16_t mode,
                    uint16_t packed, const LossLog& log) {
    if (mode != 0) {
        int c;
        do {
            c = in.Get();
        } while (detail::White(c));
        if (c == EndOfInput) return 0;
        if (c != '<') {
            in.Unget(c);
            return 0;
        }
    }
    if (packed == 0) {
        if (!ReadBytes(in, buffer, bytes)) return 0;
        return FinishBlock(in, mode);
    }
    uint32_t pos = 0;
    while (pos < bytes) {
        uint8_t count;
        if (!ReadHexByte(in, &count)) return 0;
        uint32_t room = bytes - pos;
        if (count <= 128) {
            // A literal run of count + 1 bytes; what doesn't fit stays in the input.
            uint32_t run = count + 1u;
            if (run > room) {
                run = room;
                log.Note(LossKind::ImageRunCut, in);
            }
            if (!ReadBytes(in, buffer + pos, run)) return 0;
            pos += run;
        } else {
            // A repeat run of 257 - count bytes; what doesn't fit is lost.
            uint32_t run = 257u - count;
            if (run > room) {
                run = room;
                log.Note(LossKind::ImageRunCut, in);
            }
            uint8_t v;
            if (!ReadHexByte(in, &v)) return 0;
            std::memset(buffer + pos, v, run);
            pos += run;
        }
    }
    return FinishBlock(in, mode);
}

} // namespace scodl
