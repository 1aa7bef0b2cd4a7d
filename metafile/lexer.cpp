#include "lexer.h"

#include <array>
#include <string_view>

#include "../platform/arith.h"
#include "char_classes.h"

namespace scodl {

using detail::Number;
using detail::White;

namespace {

constexpr std::string_view kCommandWords[CommandCount] = {
    "@TavixMF", "@FO", "@mp",  "@xF",  "@uF", "@mbF", "@xO", "@uO", "@dt", "@ml", "@lj",
    "@lc",      "@wd", "@clp", "@r",   "@e",  "@c",   "@C",  "@l",  "@L",  "@m",  "@cl",
    "@p",       "@b1", "@b8",  "@b24", "@f",  "@t",   "@tb", "@ch", "@u",  "@U",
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

constexpr auto kPackedWords = [] {
    std::array<uint64_t, CommandCount> packed{};
    for (int i = 0; i < CommandCount; ++i)
        packed[i] = Pack(kCommandWords[i]);
    return packed;
}();

static_assert([] {
    for (const std::string_view w : kCommandWords)
        if (w.size() > kLongestWord) return false;
    return true;
}());

} // namespace

const char* CommandWord(int index) {
    return index >= 0 && index < CommandCount ? kCommandWords[index].data() : nullptr;
}

bool IsWhitespace(int c) {
    return White(c);
}
bool IsNumberChar(int c) {
    return Number(c);
}
bool IsHexDigit(int c) {
    return detail::Hex(c);
}

namespace {

constexpr int kDoubleQuote = '"';
constexpr int kBackslash = '\\';

int SkipWhitespace(InputStream& in) {
    int c;
    do {
        c = in.Get();
    } while (White(c));
    return c;
}

int16_t ReadCommandWord(InputStream& in) {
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

} // namespace

int16_t LookUpCommand(const char* word, int length) {
    // The words in table order, each compared whole and case-sensitively:
    // no word of the table is longer than 8 bytes, so each is one integer.
    if (length < 1 || length > kLongestWord) return UnknownCommand;
    const uint64_t packed = Pack(std::string_view(word, static_cast<size_t>(length)));
    for (int i = 0; i < CommandCount; ++i)
        if (kPackedWords[i] == packed) return static_cast<int16_t>(i);
    return UnknownCommand;
}

int16_t NextCommand(InputStream& in) {
    for (;;) {
        int c = SkipWhitespace(in);
        if (c == EndOfInput) return EndOfInput;
        if (c == '@') return ReadCommandWord(in);
        if (c == '{') return OpenBrace;
        if (c == '}') return CloseBrace;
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
        } else if (Number(c)) {
            // The character that ends a number goes with it, a "@" too.
            do {
                c = in.Get();
            } while (Number(c));
        } else {
            do {
                c = in.Get();
            } while (!White(c) && c != EndOfInput);
        }
        if (c == EndOfInput) return EndOfInput;
    }
}

uint16_t ReadInt(InputStream& in, int16_t* value) {
    int c = SkipWhitespace(in);
    if (c == EndOfInput) return 0;
    if (!Number(c)) {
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
        if (c == EndOfInput || n == MaxNumberText || !Number(c) || White(c)) break;
        text[n++] = static_cast<char>(c);
    }
    int i = 0;
    bool negative = false;
    if (text[0] == '-' || text[0] == '+') {
        negative = text[0] == '-';
        i = 1;
    }
    uint32_t v = 0; // wraps modulo 2^32
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i)
        v = v * 10u + static_cast<uint32_t>(text[i] - '0');
    if (negative) v = 0u - v;
    *value = Wrap16(v);
    return 1;
}

uint16_t ReadString(InputStream& in, char* buffer, int16_t size) {
    int c = SkipWhitespace(in);
    if (c == EndOfInput) return 0;
    if (c != kDoubleQuote) {
        in.Unget(c);
        return 0;
    }
    const int room = size - 1;
    int n = 0;
    bool full = room <= 0;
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
        for (;;) {
            c = in.Get();
            if (c == EndOfInput || c == kDoubleQuote) break;
            if (c == kBackslash && in.Get() == EndOfInput) break;
        }
    }
    buffer[n] = '\0';
    return 1;
}

} // namespace scodl
