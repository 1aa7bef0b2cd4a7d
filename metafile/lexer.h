// The metafile lexer: command words, integers and quoted strings, read one
// character at a time from the input stream with one character of pushback.
#pragma once

#include <cstdint>

#include "../include/scodl/outcome.hpp"
#include "../platform/status.h"
#include "../platform/streams.h"

namespace scodl {

// What NextCommand reads: a command word (the command's number, its index
// in the table of words), a word that begins with "@" and is none of them,
// a brace, or the end of the input. A switch over a Token lists every one
// and has no default, so that the compiler tells of one left out.
enum class Token : int16_t {
    CmdHeader = 0, // "@TavixMF"
    CmdFO,
    CmdMp,
    CmdNoFill,
    CmdFill,
    CmdBitmapFill,
    CmdNoOutline,
    CmdOutline,
    CmdDash,
    CmdMl,
    CmdLineJoin,
    CmdLineCap,
    CmdLineWidth,
    CmdClip,
    CmdRect,
    CmdEllipse,
    CmdCurve,
    CmdCurveAlt,
    CmdLine,
    CmdLineAlt,
    CmdMove,
    CmdClose,
    CmdPaint,
    CmdBitmap1,
    CmdBitmap8,
    CmdBitmap24,
    CmdFont,
    CmdText,
    CmdBaselineText,
    CmdChar,
    CmdU,
    CmdUAlt,
    CommandEnd, // one past the last command word: no token
    UnknownCommand = 10000,
    OpenBrace = 123,
    CloseBrace = 41, // 41, not the brace's character code 125
    EndOfInput = -1,
};

// The command words are the tokens from 0 up to CommandEnd.
constexpr int CommandCount = static_cast<int>(Token::CommandEnd);
constexpr bool IsCommand(Token t) {
    return static_cast<int16_t>(t) >= 0 && static_cast<int16_t>(t) < CommandCount;
}
constexpr Token CommandNumbered(int i) {
    return static_cast<Token>(i);
}
constexpr int16_t Number(Token t) {
    return static_cast<int16_t>(t);
}

// The numbers a path command reads: the one table of them, for the short
// way of reading paths and for the loop.
constexpr int PathArguments(Token t) {
    switch (t) {
    case Token::CmdLine:
    case Token::CmdLineAlt:
    case Token::CmdMove:
        return 2;
    case Token::CmdCurve:
    case Token::CmdCurveAlt:
        return 6;
    default:
        return 0; // "@p", and every other token
    }
}

constexpr int MaxCommandWord = 20; // the "@" included
constexpr int MaxNumberText = 10;

// Where the readers note what they pass over or repair (numbers that are
// not plain, strings cut): the conversion's losses, the command whose
// arguments are read, and the offset just after the token. Without losses
// nothing is noted.
struct LossLog {
    Losses* lost = nullptr;
    int16_t command = -1;

    void Note(LossKind k, const InputStream& in) const {
        if (lost != nullptr) lost->Note(k, command, in.Tell());
    }
};

// The command word with this number, or null.
const char* CommandWord(int index);

// Character classes of the metafile; the byte 0 belongs to both.
bool IsWhitespace(int c);
bool IsNumberChar(int c);

Token NextCommand(InputStream& in);
[[nodiscard]] Status ReadInt(InputStream& in, int16_t* value, const LossLog& log = {});
// ReadInt for each of count values in turn, up to the first that is not
// there; returns how many were read.
int ReadInts(InputStream& in, int16_t* values, int count, const LossLog& log = {});
[[nodiscard]] Status ReadString(InputStream& in, char* buffer, int16_t size,
                                const LossLog& log = {});

// The command of a word (1 to MaxCommandWord bytes), or UnknownCommand.
Token LookUpCommand(const char* word, int length);

} // namespace scodl
