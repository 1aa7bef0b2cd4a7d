// The metafile lexer: command words, integers and quoted strings as the
// format reads them one character at a time, read in place through masks
// of the buffer's bytes where a token lies inside it, and a character at a
// time, with one character of pushback, where it may cross the buffer's end.
#pragma once

#include <cstdint>

#include "../include/scodl/outcome.hpp"
#include "../platform/status.h"
#include "../platform/streams.h"
#include "command_words.h"

namespace scodl {

// What NextCommand reads: a command word (the command's number, its row in
// SCODL_COMMAND_WORDS), a word that begins with "@" and is none of them, a
// brace, or the end of the input. A switch over a Token lists every one
// and has no default, so that the compiler (-Werror=switch) tells of one
// left out.
// clang-format off
enum class Token : int16_t {
#define SCODL_TOKEN(word, token, leading, run) token,
    SCODL_COMMAND_WORDS(SCODL_TOKEN)
#undef SCODL_TOKEN
    CommandEnd, // one past the last command word: no token
    UnknownCommand = 10000,
    OpenBrace = 123,
    CloseBrace = 41, // 41, not the brace's character code 125
    EndOfInput = -1,
};
// clang-format on

// The command words are the tokens from 0 up to CommandEnd.
constexpr int CommandCount = static_cast<int>(Token::CommandEnd);
constexpr bool IsCommand(Token t) {
    return static_cast<int16_t>(t) >= 0 && static_cast<int16_t>(t) < CommandCount;
}
constexpr Token CommandNumbered(int i) {
    return static_cast<Token>(i);
}
// A command's number, its row in the list; any other token's code.
constexpr int16_t Number(Token t) {
    return static_cast<int16_t>(t);
}

// How a command runs: by the path builder alone, or by RunOtherCommand.
enum class CommandRun : uint8_t { Path, Other };

namespace detail {
struct CommandRow {
    int8_t leading;
    CommandRun run;
};
inline constexpr CommandRow kCommandRows[] = {
#define SCODL_ROW(word, token, leading, run) {leading, CommandRun::run},
    SCODL_COMMAND_WORDS(SCODL_ROW)
#undef SCODL_ROW
};
static_assert(sizeof kCommandRows / sizeof kCommandRows[0] == CommandCount);
} // namespace detail

// The integers a command reads before anything else, from its row: the
// reader in place and the loop read them before the command runs. Any
// other token reads none.
constexpr int LeadingNumbers(Token t) {
    return IsCommand(t) ? detail::kCommandRows[Number(t)].leading : 0;
}
constexpr int MostLeadingNumbers = 16;
static_assert([] {
    for (const detail::CommandRow& row : detail::kCommandRows)
        if (row.leading < 0 || row.leading > MostLeadingNumbers) return false;
    return true;
}());

// The commands of paths, run by the path builder alone: one bit each.
namespace detail {
inline constexpr uint64_t kPathCommands = [] {
    uint64_t bits = 0;
    for (int i = 0; i < CommandCount; ++i)
        if (kCommandRows[i].run == CommandRun::Path) bits |= uint64_t{1} << i;
    return bits;
}();
static_assert(CommandCount <= 64, "the path commands are bits of one word");
} // namespace detail
constexpr bool IsPathCommand(Token t) {
    return static_cast<uint16_t>(t) < 64 && ((detail::kPathCommands >> Number(t)) & 1u) != 0;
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
