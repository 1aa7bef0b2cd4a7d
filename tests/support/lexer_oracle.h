// The metafile lexer as it reads one character at a time, written plainly
// and apart from the lexer's own code: the oracle of the lexer tests and of
// the differential fuzz target, which compare the lexer with it call by
// call.
#pragma once

#include <cstdint>
#include <iterator>
#include <string>

#include "metafile/lexer.h"
#include "platform/streams.h"

namespace scodl::test {
namespace oracle {

inline bool White(int c) {
    return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == 0;
}
inline bool NumberChar(int c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == 0;
}

inline int SkipWhite(InputStream& in) {
    int c;
    do {
        c = in.Get();
    } while (White(c));
    return c;
}

// The numbers of the tokens that are no command word, as the format gives them.
inline constexpr int16_t UnknownCommand = 10000;
inline constexpr int16_t OpenBrace = 123;
inline constexpr int16_t CloseBrace = 41;

// The command words, a word's index its number, and the integers each
// reads before anything else, as the format's tables of commands list them
// (a later header reads none): typed here apart from the lexer's list, and
// as long as it, so that a word added there and not here stops the build.
inline constexpr const char* kWords[] = {
    "@TavixMF", "@FO", "@mp",  "@xF",  "@uF", "@mbF", "@xO", "@uO", "@dt", "@ml", "@lj",
    "@lc",      "@wd", "@clp", "@r",   "@e",  "@c",   "@C",  "@l",  "@L",  "@m",  "@cl",
    "@p",       "@b1", "@b8",  "@b24", "@f",  "@t",   "@tb", "@ch", "@u",  "@U",
};
inline constexpr int8_t kCounts[] = {0, 1, 1, 0, 4, 16, 0, 4, 1, 0, 1, 1, 1, 4, 6, 8,
                                     6, 6, 2, 2, 2, 0,  0, 7, 7, 7, 0, 8, 8, 5, 0, 0};
static_assert(std::size(kWords) == CommandCount && std::size(kCounts) == CommandCount,
              "the oracle's tables have a row for every command word of the lexer");

inline int LeadingCount(int16_t code) {
    return code >= 0 && code < CommandCount ? kCounts[code] : 0;
}

inline int16_t Word(InputStream& in) {
    std::string w = "@";
    for (;;) {
        int c = in.Get();
        if (c == EndOfInput || White(c)) break;
        w.push_back(static_cast<char>(c));
        if (w.size() == MaxCommandWord) {
            in.Get();
            break;
        }
    }
    for (int i = 0; i < CommandCount; ++i)
        if (w == kWords[i]) return static_cast<int16_t>(i);
    return UnknownCommand;
}

inline int16_t NextCommand(InputStream& in) {
    for (;;) {
        int c = SkipWhite(in);
        if (c == EndOfInput) return EndOfInput;
        if (c == '@') return Word(in);
        if (c == '{') return OpenBrace;
        if (c == '}') return CloseBrace;
        if (c == '<') {
            do
                c = in.Get();
            while (c != '>' && c != EndOfInput);
        } else if (c == '"') {
            for (;;) {
                c = in.Get();
                if (c == EndOfInput || c == '"') break;
                if (c == '\\' && (c = in.Get()) == EndOfInput) break;
            }
        } else if (c == '%') {
            do
                c = in.Get();
            while (c != '\r' && c != '\n' && c != EndOfInput);
        } else if (NumberChar(c)) {
            do
                c = in.Get();
            while (NumberChar(c));
        } else {
            do
                c = in.Get();
            while (!White(c) && c != EndOfInput);
        }
        if (c == EndOfInput) return EndOfInput;
    }
}

// The losses of a number text, as the conversion counts them: one that is
// not plain (an optional sign, then digits to its end, and a blank or the
// end of the input after it) is malformed; a plain one outside -32,768 to
// 32,767 is past 16 bits. Each is noted just after the text's end.
inline uint16_t ReadInt(InputStream& in, int16_t* value, const LossLog& log = {}) {
    int c = SkipWhite(in);
    if (c == EndOfInput) return 0;
    if (!NumberChar(c)) {
        in.Unget(c);
        return 0;
    }
    std::string text(1, static_cast<char>(c));
    for (;;) {
        c = in.Get();
        if (c == EndOfInput || text.size() == MaxNumberText || !NumberChar(c) || White(c)) break;
        text.push_back(static_cast<char>(c));
    }
    size_t i = 0;
    bool negative = false;
    if (text[0] == '-' || text[0] == '+') {
        negative = text[0] == '-';
        i = 1;
    }
    const size_t first = i;
    uint32_t v = 0;
    uint64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10u + static_cast<uint32_t>(text[i] - '0');
        magnitude = magnitude * 10u + static_cast<uint64_t>(text[i] - '0');
    }
    const bool plain = i > first && i == text.size() && (c == EndOfInput || White(c));
    if (!plain)
        log.Note(LossKind::MalformedNumber, in);
    else if (magnitude > (negative ? 32768u : 32767u))
        log.Note(LossKind::NumberPast16Bits, in);
    if (negative) v = 0u - v;
    *value = static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFFu));
    return 1;
}

// A string longer than the buffer is cut, when a character is passed over
// before its closing quote; one that the end of the input ends is cut
// short. Both are noted just after the string's end.
inline uint16_t ReadString(InputStream& in, char* buffer, int16_t size, const LossLog& log = {}) {
    int c = SkipWhite(in);
    if (c == EndOfInput) return 0;
    if (c != '"') {
        in.Unget(c);
        return 0;
    }
    const int room = size - 1;
    int n = 0;
    bool full = room <= 0;
    while (!full) {
        c = in.Get();
        if (c == EndOfInput || c == '"') break;
        if (c == '\\') {
            c = in.Get();
            if (c == EndOfInput) break;
            if (c == 'n' || c == 'N') {
                c = '\n';
            } else if (c == '\r' || c == '\n') {
                do
                    c = in.Get();
                while (c == '\r' || c == '\n');
                if (c == '"' || c == EndOfInput) break;
            }
        }
        buffer[n++] = static_cast<char>(c);
        full = n == room;
    }
    if (full) {
        bool passedOver = false;
        for (;;) {
            c = in.Get();
            if (c == EndOfInput || c == '"') break;
            passedOver = true;
            if (c == '\\' && (c = in.Get()) == EndOfInput) break;
        }
        if (passedOver) log.Note(LossKind::TextCut, in);
    }
    if (c == EndOfInput) log.Note(LossKind::StringCutShort, in);
    buffer[n] = '\0';
    return 1;
}

} // namespace oracle

} // namespace scodl::test
