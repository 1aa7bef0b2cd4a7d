// The lexer: command words, skipped tokens, integers and quoted strings.
#include "lexer.h"

#include <array>
#include <cstring>
#include <string_view>

#include "../platform/arith.h"
#include "char_classes.h"
#include "lexer_inline.h"
#include "word_bytes.h"

namespace scodl {

using detail::kLongestWord;
using detail::kNumberSpan;
using detail::LookUpPacked;
using detail::NumberAt;
using detail::NumberChar;
using detail::Pack;
using detail::White;
using detail::WordAt;

const char* CommandWord(int index) {
    return index >= 0 && index < CommandCount ? detail::kCommandWords[index].data() : nullptr;
}

bool IsWhitespace(int c) {
    return White(c);
}
bool IsNumberChar(int c) {
    return NumberChar(c);
}

Token LookUpCommand(const char* word, int length) {
    // Words are equal only when their packed bytes are: no word of the
    // table is longer than 8 bytes, so each is one integer.
    if (length < 1 || length > kLongestWord) return Token::UnknownCommand;
    return LookUpPacked(Pack(std::string_view(word, static_cast<size_t>(length))));
}

namespace {

constexpr int kDoubleQuote = '"';
constexpr int kBackslash = '\\';

using Byte = unsigned char;

// ---- The readers one character at a time. They read across the ends of
// the buffer and to the end of the input; the readers in place below hand
// over to them wherever a token may run past what the buffer holds.

int SkipWhitespace(InputStream& in) {
    int c;
    do {
        c = in.Get();
    } while (White(c));
    return c;
}

Token ReadCommandWord(InputStream& in) {
    char word[MaxCommandWord + 1];
    int n = 0;
    word[n++] = '@';
    for (;;) {
        int c = in.Get();
        if (c == EndOfInput || White(c)) break; // the whitespace is consumed
        word[n++] = static_cast<char>(c);
        if (n == MaxCommandWord) {
            in.Get(); // the character after a full word is lost, whatever it is
            break;
        }
    }
    return LookUpCommand(word, n);
}

// Skips the rest of a token that c began; returns the character that ended
// the skip (EndOfInput when the input did).
int SkipToken(InputStream& in, int c) {
    if (c == '<') {
        // Hex blocks don't nest, and nothing inside one is looked at.
        do {
            c = in.Get();
        } while (c != '>' && c != EndOfInput);
    } else if (c == kDoubleQuote) {
        for (;;) {
            c = in.Get();
            if (c == EndOfInput || c == kDoubleQuote) break;
            if (c == kBackslash && (c = in.Get()) == EndOfInput) break;
        }
    } else if (c == '%') {
        do {
            c = in.Get();
        } while (c != '\r' && c != '\n' && c != EndOfInput);
    } else if (NumberChar(c)) {
        // The character that ends a number goes with it, a "@" too.
        do {
            c = in.Get();
        } while (NumberChar(c));
    } else {
        do {
            c = in.Get();
        } while (!White(c) && c != EndOfInput);
    }
    return c;
}

Token NextCommandByChar(InputStream& in) {
    for (;;) {
        int c = SkipWhitespace(in);
        if (c == EndOfInput) return Token::EndOfInput;
        if (c == '@') return ReadCommandWord(in);
        if (c == '{') return Token::OpenBrace;
        if (c == '}') return Token::CloseBrace;
        if (SkipToken(in, c) == EndOfInput) return Token::EndOfInput;
    }
}

// The value of a number text: an optional sign, then the digits up to the
// first character that is no digit, accumulated modulo 2^32; `form` says
// whether the text was a plain number (ended by a blank or the input's end).
int16_t NumberValue(const char* text, int n, bool endsOnBlank, detail::NumberForm* form) {
    int i = 0;
    bool negative = false;
    if (text[0] == '-' || text[0] == '+') {
        negative = text[0] == '-';
        i = 1;
    }
    const int sign = i;
    uint32_t v = 0;         // wraps modulo 2^32
    uint64_t magnitude = 0; // the digits up to where a 16-bit value is past
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10u + static_cast<uint32_t>(text[i] - '0');
        if (magnitude <= 32768) magnitude = magnitude * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    *form = detail::FormOf(i > sign && i == n, endsOnBlank, magnitude, negative);
    if (negative) v = 0u - v;
    return Wrap16(v);
}

uint16_t ReadIntByChar(InputStream& in, int16_t* value, const LossLog& log) {
    int c = SkipWhitespace(in);
    if (c == EndOfInput) return 0;
    if (!NumberChar(c)) {
        in.Unget(c);
        return 0;
    }
    char text[MaxNumberText];
    int n = 0;
    text[n++] = static_cast<char>(c);
    for (;;) {
        c = in.Get();
        // The character that ends the text is consumed: whitespace, any other
        // character, or an 11th number character.
        if (c == EndOfInput || n == MaxNumberText || !NumberChar(c) || White(c)) break;
        text[n++] = static_cast<char>(c);
    }
    detail::NumberForm form;
    *value = NumberValue(text, n, c == EndOfInput || White(c), &form);
    detail::NoteForm(form, log, in);
    return 1;
}

// The rest of a string after its opening quote, n characters of which are
// stored already (n < size - 1).
uint16_t ReadStringRest(InputStream& in, char* buffer, int16_t size, int n, const LossLog& log) {
    const int room = size - 1;
    bool full = n >= room;
    int c = 0;
    while (!full) {
        c = in.Get();
        if (c == EndOfInput || c == kDoubleQuote) break;
        if (c == kBackslash) {
            c = in.Get();
            if (c == EndOfInput) break;
            if (c == 'n' || c == 'N') {
                c = '\n';
            } else if (c == '\r' || c == '\n') {
                // A line continuation: the line ends are dropped, and what
                // follows them is taken as it stands.
                do {
                    c = in.Get();
                } while (c == '\r' || c == '\n');
                if (c == kDoubleQuote || c == EndOfInput) break;
            }
        }
        buffer[n++] = static_cast<char>(c);
        full = n == room;
    }
    if (full) {
        // Skip the rest of the string; an escaped quote does not end it.
        bool cut = false;
        for (;;) {
            c = in.Get();
            if (c == EndOfInput || c == kDoubleQuote) break;
            cut = true;
            if (c == kBackslash && (c = in.Get()) == EndOfInput) break;
        }
        if (cut) log.Note(LossKind::TextCut, in);
    }
    if (c == EndOfInput) log.Note(LossKind::StringCutShort, in);
    buffer[n] = '\0';
    return 1;
}

// ---- The readers in place: tokens that lie wholly in the buffer, read
// through a pointer with whole words of bytes at a time.

// Whitespace from p on, within the buffer; returns the first other byte's
// place, or end.
inline const Byte* SkipWhite(const Byte* p, const Byte* end) {
    if (p < end && !detail::kClasses.white[*p]) return p;
    while (p < end) {
        const uint32_t blanks = words::WhiteMaskAt(p);
        if (blanks != 0xFFFFu) {
            p += __builtin_ctz(~blanks);
            break;
        }
        p += 16;
    }
    return p < end ? p : end;
}

enum class Read : uint8_t { Done, Missing, ByChar };

// One integer read in place. Missing: the byte at p starts no number (it
// stays unread, as a pushed-back character would). ByChar: the token may
// reach past the buffer; p is where reading one character at a time goes on.
inline Read IntAt(const Byte*& p, const Byte* end, int16_t* value, detail::NumberForm* form) {
    const Byte* q = SkipWhite(p, end);
    p = q;
    if (q == end) return Read::ByChar;
    if (!detail::kClasses.number[*q]) return Read::Missing;
    if (end - q < kNumberSpan) return Read::ByChar;
    p = NumberAt(q, value, form);
    return Read::Done;
}

} // namespace

// Everything but a word right at the stream's place: blanks, braces,
// skipped tokens, the ends of the buffer and of the input.
Token NextCommandAfterSkips(InputStream& in) {
    for (;;) {
        const Byte* p = SkipWhite(in.Next(), in.End());
        const Byte* end = in.End();
        if (p == end) {
            in.MoveTo(p);
            return NextCommandByChar(in);
        }
        const Byte c = *p;
        if (c == '@') {
            Token code;
            const Byte* q = p;
            if (WordAt(q, end, &code)) {
                in.MoveTo(q);
                return code;
            }
            in.MoveTo(p + 1);
            return ReadCommandWord(in);
        }
        in.MoveTo(p + 1);
        if (c == '{') return Token::OpenBrace;
        if (c == '}') return Token::CloseBrace;
        if (SkipToken(in, c) == EndOfInput) return Token::EndOfInput;
    }
}

void detail::NotePast16Bits(InputStream& in, const Byte* q, int count, const LossLog& log) {
    for (int i = 0; i < count; ++i) {
        const int negative = *q == '-' ? 1 : 0;
        uint32_t v = 0;
        const Byte* d = q + negative;
        for (; *d >= '0' && *d <= '9'; ++d)
            v = v * 10 + static_cast<uint32_t>(*d - '0');
        q = d + 1; // the blank that ended it goes with it
        if (v > 32767u + static_cast<uint32_t>(negative)) {
            in.MoveTo(q);
            log.Note(LossKind::NumberPast16Bits, in);
        }
    }
}

Token NextCommand(InputStream& in) {
    return NextCommandInPlace(in);
}

Status ReadInt(InputStream& in, int16_t* value, const LossLog& log) {
    return ReadInts(in, value, 1, log) == 1 ? 1 : 0;
}

int ReadInts(InputStream& in, int16_t* values, int count, const LossLog& log) {
    const Byte* p = in.Next();
    const Byte* end = in.End();
    for (int i = 0; i < count; ++i) {
        detail::NumberForm form = detail::NumberForm::Plain;
        // Most often the number starts right here, in the buffer's middle.
        if (end - p >= kNumberSpan && detail::kClasses.lead[*p] == detail::LeadNumber) {
            p = NumberAt(p, &values[i], &form);
        } else {
            const Read read = IntAt(p, end, &values[i], &form);
            if (read == Read::Missing) {
                in.MoveTo(p);
                return i;
            }
            if (read == Read::ByChar) {
                in.MoveTo(p);
                if (!ReadIntByChar(in, &values[i], log)) return i;
                p = in.Next();
                end = in.End();
                continue;
            }
        }
        if (form != detail::NumberForm::Plain) {
            in.MoveTo(p);
            detail::NoteForm(form, log, in);
        }
    }
    in.MoveTo(p);
    return count;
}

// Copies n bytes, n below 16, in at most two overlapping stores.
inline void CopyRun(char* to, const Byte* from, int n) {
    if (n >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else {
        for (int i = 0; i < n; ++i)
            to[i] = static_cast<char>(from[i]);
    }
}

Status ReadString(InputStream& in, char* buffer, int16_t size, const LossLog& log) {
    const Byte* p = SkipWhite(in.Next(), in.End());
    const Byte* end = in.End();
    if (p == end) {
        in.MoveTo(p);
        const int c = SkipWhitespace(in);
        if (c == EndOfInput) return 0;
        if (c != kDoubleQuote) {
            in.Unget(c);
            return 0;
        }
        return ReadStringRest(in, buffer, size, 0, log);
    }
    if (*p != kDoubleQuote) {
        in.MoveTo(p);
        return 0;
    }
    ++p;
    // Plain characters that fit are copied as they stand; an escape, a
    // full buffer or the end of the buffer go on one character at a time.
    const int room = size - 1;
    int n = 0;
    // Sixteen bytes at a time while they lie in the buffer and fit; only
    // the run up to the first stop is stored, nothing past the text.
    while (end - p >= 16 && room - n >= 16) {
        const uint32_t stops = words::StringStopMaskAt(p);
        if (stops == 0) {
            std::memcpy(buffer + n, p, 16);
            n += 16;
            p += 16;
            continue;
        }
        const int run = __builtin_ctz(stops);
        CopyRun(buffer + n, p, run);
        n += run;
        p += run;
        break;
    }
    while (n < room && p < end && *p != kDoubleQuote && *p != kBackslash)
        buffer[n++] = static_cast<char>(*p++);
    if (n < room && p < end && *p == kDoubleQuote) {
        buffer[n] = '\0';
        in.MoveTo(p + 1);
        return 1;
    }
    in.MoveTo(p);
    return ReadStringRest(in, buffer, size, n, log);
}

} // namespace scodl
