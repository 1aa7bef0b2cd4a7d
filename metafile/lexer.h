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

// The integers a command reads before anything else of its own: the one
// table of them, for the reader in place and for the loop, which reads
// them before the command runs. Words that read something else first (a
// font's name), nothing, or a later header (skipped as any text) have 0.
constexpr int LeadingNumbers(Token t) {
    switch (t) {
    case Token::CmdFO:
    case Token::CmdMp:
    case Token::CmdDash: // the count of dash values, which follow
    case Token::CmdLineJoin:
    case Token::CmdLineCap:
    case Token::CmdLineWidth:
        return 1;
    case Token::CmdLine:
    case Token::CmdLineAlt:
    case Token::CmdMove:
        return 2;
    case Token::CmdFill: // a colour: then a name and a tint, if there
    case Token::CmdOutline:
    case Token::CmdClip:
        return 4;
    case Token::CmdChar:
        return 5;
    case Token::CmdCurve:
    case Token::CmdCurveAlt:
    case Token::CmdRect:
        return 6;
    case Token::CmdBitmap1: // then the palette and the rows
    case Token::CmdBitmap8:
    case Token::CmdBitmap24:
        return 7;
    case Token::CmdEllipse:
    case Token::CmdText: // then the text
    case Token::CmdBaselineText:
        return 8;
    case Token::CmdBitmapFill: // then the pattern
        return 16;
    default:
        return 0;
    }
}
constexpr int MostLeadingNumbers = 16;

// The commands of paths, run by the path builder alone.
constexpr bool IsPathCommand(Token t) {
    return t == Token::CmdLine || t == Token::CmdLineAlt || t == Token::CmdCurve ||
           t == Token::CmdCurveAlt || t == Token::CmdMove || t == Token::CmdPaint;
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
