// The metafile lexer: command words, integers and quoted strings, read one
// character at a time from the input stream with one character of pushback.
#pragma once

#include <cstdint>

#include "../include/scodl/outcome.hpp"
#include "../platform/status.h"
#include "../platform/streams.h"

namespace scodl {

// Results of NextCommand besides the command numbers 0 to 31.
constexpr int16_t UnknownCommand = 10000;
constexpr int16_t OpenBrace = 123;
constexpr int16_t CloseBrace = 41;
// EndOfInput (-1) comes from the stream layer.

constexpr int CommandCount = 32;
constexpr int MaxCommandWord = 20; // the "@" included
constexpr int MaxNumberText = 10;

enum Command : int16_t {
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
};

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

int16_t NextCommand(InputStream& in);
[[nodiscard]] Status ReadInt(InputStream& in, int16_t* value, const LossLog& log = {});
// ReadInt for each of count values in turn, up to the first that is not
// there; returns how many were read.
int ReadInts(InputStream& in, int16_t* values, int count, const LossLog& log = {});
[[nodiscard]] Status ReadString(InputStream& in, char* buffer, int16_t size,
                                const LossLog& log = {});

// The command number of a word (1 to MaxCommandWord bytes), or UnknownCommand.
int16_t LookUpCommand(const char* word, int length);

} // namespace scodl
