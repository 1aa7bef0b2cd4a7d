// The lexer's short ways, inline for the conversion loop: a command read
// whole with its leading numbers, and a command word and numbers that start
// right at the stream's place, in the buffer's middle, read from the masks
// of their bytes; the command words as packed integers in a table of
// slots. NextCommand and ReadInts take over wherever a short way stops.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "../platform/arith.h"
#include "char_classes.h"
#include "lexer.h"
#include "word_bytes.h"

namespace scodl {

namespace detail {

inline constexpr std::string_view kCommandWords[] = {
#define SCODL_WORD(word, token, leading, run) word,
    SCODL_COMMAND_WORDS(SCODL_WORD)
#undef SCODL_WORD
};

constexpr int kLongestWord = 8;

// Up to 8 bytes of a word in one integer, the first byte lowest; words never
// hold a byte 0, so words of different lengths never pack alike.
constexpr uint64_t Pack(std::string_view w) {
    uint64_t v = 0;
    for (size_t i = w.size(); i-- > 0;)
        v = (v << 8) | static_cast<uint8_t>(w[i]);
    return v;
}

inline constexpr auto kPackedWords = [] {
    std::array<uint64_t, CommandCount> packed{};
    for (int i = 0; i < CommandCount; ++i)
        packed[i] = Pack(kCommandWords[i]);
    return packed;
}();

static_assert(
    [] {
        for (const std::string_view w : kCommandWords)
            if (w.size() > kLongestWord) return false;
        return true;
    }(),
    "the look-up takes a word in one 64-bit integer");

static_assert(sizeof(kCommandWords) / sizeof(kCommandWords[0]) == CommandCount,
              "a word for every command of Token, in its order");
static_assert(
    [] {
        for (const std::string_view w : kCommandWords) {
            if (w.size() < 2 || w[0] != '@' || w.size() > MaxCommandWord) return false;
            for (const char c : w)
                if (kClasses.white[static_cast<unsigned char>(c)]) return false;
        }
        return true;
    }(),
    "a command word is a \"@\" and up to 19 more bytes, none of them a blank");

// A packed word's slot in a table of 64: the top 6 bits of the word times a
// multiplier under which no two command words share one, so one comparison
// tells whether a word is in the table. The multiplier is searched for here,
// when the table is compiled: a new command word needs nothing else.
constexpr int kSlots = 64;
constexpr int SlotUnder(uint64_t factor, uint64_t packed) {
    return static_cast<int>((packed * factor) >> 58);
}
constexpr bool SlotsApart(uint64_t factor) {
    bool taken[kSlots] = {};
    for (const std::string_view w : kCommandWords) {
        const int slot = SlotUnder(factor, Pack(w));
        if (taken[slot]) return false;
        taken[slot] = true;
    }
    return true;
}
constexpr uint64_t FindSlotFactor() {
    // Odd multipliers from a fixed sequence, the first that keeps the
    // words apart; 32 words in 64 slots take a few hundred tries at most.
    uint64_t factor = 0xc0d26b026de8c6d3u;
    for (int tries = 0; tries < 100000; ++tries) {
        if (SlotsApart(factor)) return factor;
        factor = factor * 6364136223846793005u + 1442695040888963407u;
        factor |= 1;
    }
    return 0;
}
constexpr uint64_t kSlotFactor = FindSlotFactor();
static_assert(kSlotFactor != 0, "no multiplier keeps the command words in slots of their own");
constexpr int Slot(uint64_t packed) {
    return SlotUnder(kSlotFactor, packed);
}
inline constexpr auto kSlotWords = [] {
    std::array<int8_t, kSlots> slots{};
    for (int8_t& s : slots)
        s = -1;
    for (int i = 0; i < CommandCount; ++i)
        slots[Slot(kPackedWords[i])] = static_cast<int8_t>(i);
    return slots;
}();
static_assert([] {
    int filled = 0;
    for (int8_t s : kSlotWords)
        filled += s >= 0;
    return filled == CommandCount;
}());

inline Token LookUpPacked(uint64_t packed) {
    const int i = kSlotWords[Slot(packed)];
    return i >= 0 && kPackedWords[i] == packed ? CommandNumbered(i) : Token::UnknownCommand;
}

// The command word that starts with the "@" at p: returns its code and the
// place after it, or false when the buffer may end inside it.
inline bool WordAt(const unsigned char*& p, const unsigned char* end, Token* code) {
    // The first byte up to 32 is most often the blank that ends the word.
    const uint32_t low = words::LowMaskAt(p) & ~1u;
    const bool first = low != 0 && detail::kClasses.white[p[__builtin_ctz(low)]];
    const uint32_t blanks = first ? low : words::WhiteMaskAt(p) & ~1u;
    if (blanks != 0) {
        const int length = __builtin_ctz(blanks);
        if (length >= end - p) return false;
        *code = length <= kLongestWord ? LookUpPacked(words::Load8(p) & words::LowBytes(length))
                                       : Token::UnknownCommand;
        p += length + 1;
        return true;
    }
    // Longer words are unknown; a blank within 20 bytes ends one, else the
    // 21st byte goes with it.
    if (end - p < MaxCommandWord + 1) return false;
    const uint32_t more = words::WhiteMaskAt(p + 16) & 0xFu;
    *code = Token::UnknownCommand;
    p += more != 0 ? 16 + __builtin_ctz(more) + 1 : MaxCommandWord + 1;
    return true;
}

// A number text is at most 10 bytes and the byte that ends it is consumed.
constexpr int kNumberSpan = MaxNumberText + 1;

// How a number text stood: plain (an optional sign, digits to its end, a
// blank after it, a value of 16 bits), or lost in part.
enum class NumberForm : uint8_t { Plain, Malformed, Past16Bits };

inline NumberForm FormOf(bool digitsFillText, bool endsOnBlank, uint64_t magnitude, bool negative) {
    if (!digitsFillText || !endsOnBlank) return NumberForm::Malformed;
    return magnitude > 32767u + (negative ? 1u : 0u) ? NumberForm::Past16Bits : NumberForm::Plain;
}

inline void NoteForm(NumberForm f, const LossLog& log, const InputStream& in) {
    if (f == NumberForm::Malformed) log.Note(LossKind::MalformedNumber, in);
    if (f == NumberForm::Past16Bits) log.Note(LossKind::NumberPast16Bits, in);
}

// Reads the number whose text starts at p; the buffer must hold the text
// and the byte after it. Returns the place after that byte.
inline const unsigned char* NumberAt(const unsigned char* p, int16_t* value, NumberForm* form) {
    const words::NumberMasks m = words::NumberMasksAt(p);
    // The text: the first byte (a number character, not a blank) and each
    // following digit or sign, at most 10 in all.
    const int n = __builtin_ctz((~m.text & ~1u) | 1u << MaxNumberText);
    // The digits: from after the sign up to the first byte that is not one.
    const int sign = static_cast<int>(~m.digit & 1u);
    const int k = __builtin_ctz(~(m.digit >> sign) | 1u << (n - sign));
    const unsigned char* d = p + sign;
    uint64_t v = words::DigitsValue(words::Load8(d), k < 8 ? k : 8);
    for (int i = 8; i < k; ++i)
        v = v * 10 + static_cast<uint64_t>(d[i] - '0');
    const uint32_t low = static_cast<uint32_t>(v); // the value modulo 2^32
    *value = Wrap16(p[0] == '-' ? 0u - low : low);
    *form = FormOf(k > 0 && sign + k == n, kClasses.white[p[n]], v, p[0] == '-');
    return p + n + 1;
}

// Where the numbers of a command lie: bit i stands for byte i of the
// arguments, 16 bytes for up to two numbers, 32 for four and 64 for eight.
struct ArgumentMasks {
    uint64_t other; // no digit; every bit above the bytes looked at too
    uint64_t minus; // "-"
};

template <int Bytes> inline ArgumentMasks ArgumentMasksPlain(const unsigned char* q) {
    static_assert(Bytes == 16 || Bytes == 32 || Bytes == 64);
    uint64_t digits = 0, minus = 0;
    for (int i = 0; i < Bytes / 8; ++i) {
        const uint64_t x = words::Load8(q + 8 * i);
        digits |= uint64_t{words::Gather(words::DigitBytes(x))} << (8 * i);
        minus |= uint64_t{words::Gather(words::BytesEqual(x, '-'))} << (8 * i);
    }
    return ArgumentMasks{~digits, minus};
}

template <int Bytes> inline ArgumentMasks ArgumentMasksAt(const unsigned char* q) {
#if SCODL_HAVE_SSE2
    static_assert(Bytes == 16 || Bytes == 32 || Bytes == 64);
    uint64_t digits = 0, minus = 0;
    for (int i = 0; i < Bytes / 16; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16 * i));
        auto bits = [](__m128i x) { return uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(x))}; };
        digits |= bits(words::DigitLanes(v)) << (16 * i);
        minus |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('-'))) << (16 * i);
    }
    return ArgumentMasks{~digits, minus};
#else
    return ArgumentMasksPlain<Bytes>(q);
#endif
}

// The longest number of the short form: a "-", five digits and the blank.
constexpr int kShortNumberSpan = 7;

// The numbers of a command read from the masks of its arguments at q, each
// in the short form: an optional "-", 1 to 5 digits, and a blank of the
// whitespace set that ends the text and is consumed. Returns the place
// after the last, or null when one is in any other form (a "+", more
// digits, a sign within it, a blank before it, another byte after it),
// which the readers of every text take and note where it is a loss.
// `largest` becomes the largest value without its sign, if larger: past
// 32,767 when a number is past 16 bits (or is -32,768).
template <int Count, int Bytes>
__attribute__((always_inline)) inline const unsigned char*
ShortNumbersAt(const unsigned char* q, int16_t* values, int32_t& largest) {
    // Every number of the short form, and the byte after it, is looked at
    // through the masks, the blank that ends it in the buffer itself.
    static_assert(Count * kShortNumberSpan <= Bytes);
    const ArgumentMasks m = ArgumentMasksAt<Bytes>(q);
    // A point's two values are stored at once, at the end: the point read
    // back whole then comes from one store, where the stores of its two
    // halves would keep the load waiting.
    uint32_t pair = 0;
    int s = 0; // where the next number's text starts
    for (int i = 0; i < Count; ++i) {
        const uint32_t negative = static_cast<uint32_t>((m.minus >> s) & 1u);
        const int d = s + static_cast<int>(negative);
        // The digits, counted up to 8, which is too many for the short form.
        const int k = __builtin_ctzll((m.other >> d) | 0x100u);
        const int end = d + k;
        if (static_cast<unsigned>(k - 1) >= 5u || !kClasses.white[q[end]]) return nullptr;
        // Up to four digits, as most drawings' numbers have, the shorter
        // way: a branch that such a drawing always takes alike.
        const uint64_t x = words::Load8(q + d);
        const uint32_t v = k <= 4 ? static_cast<uint32_t>(words::DigitsValue(x, k))
                                  : words::ShortDigitsValue(x, 5);
        largest = static_cast<int32_t>(v) > largest ? static_cast<int32_t>(v) : largest;
        const int16_t value = Wrap16((v ^ (0u - negative)) + negative);
        if constexpr (Count == 2) {
            const int lane = std::endian::native == std::endian::little ? i : 1 - i;
            pair |= uint32_t{static_cast<uint16_t>(value)} << (16 * lane);
        } else {
            values[i] = value;
        }
        s = end + 1;
    }
    if constexpr (Count == 2) std::memcpy(values, &pair, sizeof pair);
    return q + s;
}

// The commands read whole in place: those whose leading numbers, at most
// eight in the short form, lie in the 64 bytes that the masks look at.
constexpr int kMostInPlace = 8;
constexpr int InPlaceNumbers(Token t) {
    return LeadingNumbers(t) <= kMostInPlace ? LeadingNumbers(t) : -1;
}

// Words of two bytes by their letter, the paths' among them: the command
// and its count of numbers. UnknownCommand: no such word.
struct TwoByteWord {
    Token command = Token::UnknownCommand;
    int8_t numbers = 0;
};
inline constexpr auto kTwoByteWords = [] {
    std::array<TwoByteWord, 256> t{};
    for (int i = 0; i < CommandCount; ++i)
        if (kCommandWords[i].size() == 2 && InPlaceNumbers(CommandNumbered(i)) >= 0)
            t[static_cast<unsigned char>(kCommandWords[i][1])] = TwoByteWord{
                CommandNumbered(i), static_cast<int8_t>(InPlaceNumbers(CommandNumbered(i)))};
    return t;
}();
// The count of every command, for the words of three and four bytes; -1
// for one that is not read in place.
inline constexpr auto kInPlaceCounts = [] {
    std::array<int8_t, CommandCount> t{};
    for (int i = 0; i < CommandCount; ++i)
        t[i] = static_cast<int8_t>(InPlaceNumbers(CommandNumbered(i)));
    return t;
}();
// The bytes the reader looks at: a blank, a word of up to four bytes, its
// blank and the 64 bytes of the numbers' masks.
constexpr ptrdiff_t kCommandSpan = 1 + 5 + 64;

// The numbers after the word, by their count; null when one is not short.
__attribute__((always_inline)) inline const unsigned char*
LeadingNumbersAt(const unsigned char* p, int count, int16_t* values, int32_t& largest) {
    // Lines and curves first: most of any drawing.
    if (count == 2) return ShortNumbersAt<2, 16>(p, values, largest);
    if (count == 6) return ShortNumbersAt<6, 64>(p, values, largest);
    switch (count) {
    case 0:
        return p;
    case 1:
        return ShortNumbersAt<1, 16>(p, values, largest);
    case 4:
        return ShortNumbersAt<4, 32>(p, values, largest);
    case 5:
        return ShortNumbersAt<5, 64>(p, values, largest);
    case 7:
        return ShortNumbersAt<7, 64>(p, values, largest);
    case 8:
        return ShortNumbersAt<8, 64>(p, values, largest);
    default:
        return nullptr;
    }
}

// The numbers of the short form from q on past 16 bits, each noted as the
// readers of every text note it: just after the blank that ends it.
void NotePast16Bits(InputStream& in, const unsigned char* q, int count, const LossLog& log);

} // namespace detail

// Everything but a word right at the stream's place: blanks, braces,
// skipped tokens, the ends of the buffer and of the input.
Token NextCommandAfterSkips(InputStream& in);

// NextCommand, the same reads: a word right at the place here.
inline Token NextCommandInPlace(InputStream& in) {
    // Most often the last argument's blank is gone and a word starts here.
    const unsigned char* p = in.Next();
    Token code;
    if (in.End() - p > MaxCommandWord && *p == '@' && detail::WordAt(p, in.End(), &code)) {
        in.MoveTo(p);
        return code;
    }
    return NextCommandAfterSkips(in);
}

// ReadInts, the same reads: the numbers right at the place here, the rest
// by ReadInts.
inline int ReadIntsInPlace(InputStream& in, int16_t* values, int count, const LossLog& log = {}) {
    const unsigned char* p = in.Next();
    const unsigned char* end = in.End();
    // One blank before the first number, as after a string, is skipped
    // as ReadInts skips it; with no number to read, nothing is.
    if (count > 0 && end - p > detail::kNumberSpan && detail::kClasses.white[p[0]] &&
        detail::kClasses.lead[p[1]] == detail::LeadNumber)
        ++p;
    int i = 0;
    while (i < count && end - p >= detail::kNumberSpan &&
           detail::kClasses.lead[*p] == detail::LeadNumber) {
        detail::NumberForm form;
        p = detail::NumberAt(p, &values[i++], &form);
        if (form != detail::NumberForm::Plain) {
            in.MoveTo(p);
            detail::NoteForm(form, log, in);
        }
    }
    in.MoveTo(p);
    return i == count ? count : i + ReadInts(in, values + i, count - i, log);
}

// A command word of two to four bytes that starts at the stream's place,
// read with its leading numbers (LeadingNumbers, at most eight), each in
// the short form, in the buffer's middle: the same reads as NextCommand and
// ReadInts, and the same losses, noted in `lost` (may be null) with the
// command. Anything else gives false, and nothing is read. `largest` (may
// be null) gets the largest of the numbers without their signs (0 for none),
// which lies past 32,767 only when a number is past 16 bits.
// Always inline: the conversion loop's values stay in its registers.
__attribute__((always_inline)) inline bool ReadCommandInPlace(InputStream& in, int16_t* values,
                                                              Token* command, Losses* lost,
                                                              int32_t* largest = nullptr) {
    const unsigned char* p = in.Next();
    if (in.End() - p < detail::kCommandSpan) return false;
    if (p[0] != '@') {
        // One blank before the word, as after a string, is skipped as
        // NextCommand skips it.
        if (!detail::kClasses.white[p[0]] || p[1] != '@') return false;
        ++p;
    }
    Token code;
    int count;
    if (detail::kClasses.white[p[2]]) {
        const detail::TwoByteWord word = detail::kTwoByteWords[p[1]];
        if (word.command == Token::UnknownCommand) return false;
        code = word.command;
        count = word.numbers;
        p += 3;
    } else {
        const int length = detail::kClasses.white[p[3]] ? 3 : detail::kClasses.white[p[4]] ? 4 : 0;
        if (length == 0) return false;
        code = detail::LookUpPacked(words::Load8(p) & words::LowBytes(length));
        if (code == Token::UnknownCommand) return false;
        count = detail::kInPlaceCounts[static_cast<size_t>(Number(code))];
        p += length + 1;
    }
    int32_t most = 0;
    const unsigned char* numbers = p;
    p = detail::LeadingNumbersAt(p, count, values, most);
    if (p == nullptr) return false;
    if (most > 32767) [[unlikely]]
        detail::NotePast16Bits(in, numbers, count, LossLog{lost, Number(code)});
    in.MoveTo(p);
    *command = code;
    if (largest != nullptr) *largest = most;
    return true;
}

} // namespace scodl
