// The metafile lexer: command words, skipped tokens, integers and quoted
// strings, read straight from an input stream.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "metafile/lexer.h"
#include "support/source.h"

namespace scodl::test {
namespace {

using namespace std::string_literals;

// The numbers of the tokens that are no command word, as the format gives them.
constexpr int16_t UnknownCommand = 10000;

std::vector<int16_t> AllCodes(const std::string& bytes) {
    Source s(bytes);
    std::vector<int16_t> codes;
    for (;;) {
        const int16_t code = Number(NextCommand(s.in()));
        codes.push_back(code);
        if (code == EndOfInput || codes.size() > 20) break;
    }
    return codes;
}

TEST(NextCommand, EveryWordOfTheTableGivesItsNumber) {
    const char* const words[] = {
        "@TavixMF", "@FO", "@mp",  "@xF",  "@uF", "@mbF", "@xO", "@uO", "@dt", "@ml", "@lj",
        "@lc",      "@wd", "@clp", "@r",   "@e",  "@c",   "@C",  "@l",  "@L",  "@m",  "@cl",
        "@p",       "@b1", "@b8",  "@b24", "@f",  "@t",   "@tb", "@ch", "@u",  "@U",
    };
    for (int16_t i = 0; i < 32; ++i) {
        SCOPED_TRACE(words[i]);
        EXPECT_EQ(AllCodes(" "s + words[i] + "\n"), (std::vector<int16_t>{i, EndOfInput}));
    }
}

TEST(NextCommand, WordsAreComparedWholeAndCaseSensitively) {
    const struct {
        const char* text;
        int16_t code;
    } cases[] = {
        {"@c", 16},          {"@C", 17},           {"@l", 18},     {"@L", 19},
        {"@M", 10000},       {"@uF{", 10000},      {"@xo", 10000}, {"@", 10000},
        {"@tavixmf", 10000}, {"@TavixMF2", 10000}, {"@b", 10000},  {"@uF}", 10000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AllCodes(c.text), (std::vector<int16_t>{c.code, EndOfInput}));
    }
}

TEST(NextCommand, SkipsEveryMixOfBlanksAndTheByteZero) {
    EXPECT_EQ(AllCodes(" \t\r\n\0\r\n\0\0 @xO\0@xF"s), (std::vector<int16_t>{6, 3, EndOfInput}));
}

TEST(NextCommand, FormFeedAndVerticalTabAreOrdinaryCharacters) {
    // Each starts a word that runs on to the next blank and takes "@xO" with it.
    EXPECT_EQ(AllCodes("\f@xO @xF"), (std::vector<int16_t>{3, EndOfInput}));
    EXPECT_EQ(AllCodes("\v@xO @xF"), (std::vector<int16_t>{3, EndOfInput}));
}

// An open brace gives 123, a close brace 41 (not its character code 125).
TEST(NextCommand, BracesConsumeNothingAfterThemselves) {
    EXPECT_EQ(AllCodes("{@xO }@xF {}"), (std::vector<int16_t>{123, 6, 41, 3, 123, 41, EndOfInput}));
}

TEST(NextCommand, AWordEndedByTheInputIsStillLookedUp) {
    EXPECT_EQ(AllCodes("@xO"), (std::vector<int16_t>{6, EndOfInput}));
}

TEST(NextCommand, AWordHoldsTwentyCharactersAndLosesTheNext) {
    const std::string twenty = "@" + std::string(19, 'a');
    // Characters 22 on start a new token.
    EXPECT_EQ(AllCodes(twenty + "Z@xO "), (std::vector<int16_t>{UnknownCommand, 6, EndOfInput}));
    // A "@" in 21st place is lost, and what follows it is a plain word.
    EXPECT_EQ(AllCodes(twenty + "@xO @xF"), (std::vector<int16_t>{UnknownCommand, 3, EndOfInput}));
    // A known word padded past the limit is no longer that word.
    EXPECT_EQ(AllCodes("@xO" + std::string(30, 'x')),
              (std::vector<int16_t>{UnknownCommand, EndOfInput}));
}

TEST(NextCommand, SkippedTokensHideWhatIsInsideThem) {
    const struct {
        const char* name;
        std::string text;
        std::vector<int16_t> codes;
    } cases[] = {
        {"comment to LF", "% @xF { \" \n@xO", {6, EndOfInput}},
        {"comment to CR LF", "% @xF\r\n@xO", {6, EndOfInput}},
        {"hex block", "<@uF 0 0 0 0>@xO", {6, EndOfInput}},
        // The block ends at its first ">", quotes or not; the quote behind it
        // then opens a string that runs to the end.
        {"hex block with a quote", "< \" > @xF \" > @xO", {3, EndOfInput}},
        {"string with an escaped quote", "\"a\\\"@uF\" @xO", {6, EndOfInput}},
        {"string with a pair of backslashes", "\"a\\\\\"@xO \"", {6, EndOfInput}},
        {"number swallows the @ behind it", "12@uF @xO", {6, EndOfInput}},
        {"sign alone is a number", "+@xF @xO", {6, EndOfInput}},
        {"number ended by a blank", "12 @xO", {6, EndOfInput}},
        {"plain word", "abc@xF @xO", {6, EndOfInput}},
        {"word beginning with >", ">@xF @xO", {6, EndOfInput}},
        {"byte above 127", "\x80@xF @xO", {6, EndOfInput}},
        {"hex block cut by the end", "<0A @xO", {EndOfInput}},
        {"string cut by the end", "\"ab @xO", {EndOfInput}},
        {"string ending in a backslash", "\"ab\\", {EndOfInput}},
        {"comment cut by the end", "% @xO", {EndOfInput}},
        {"number cut by the end", "123", {EndOfInput}},
        {"word cut by the end", "abc", {EndOfInput}},
        {"number with the lost @ at the end", "12@uF", {EndOfInput}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AllCodes(c.text), c.codes);
    }
}

TEST(ReadInt, ReadsOneNumberAndConsumesTheCharacterThatEndsIt) {
    const struct {
        std::string text;
        int16_t value;
        std::string rest;
    } cases[] = {
        {" -42 X", -42, "X"},
        {"\r\n\t 5\0X"s, 5, "X"},
        {"12}X", 12, "X"},
        {"7@l", 7, "l"},
        {"7\"a\"", 7, "a\""},
        {"0x10", 0, "10"},
        {"5", 5, ""},
        {"12-5 X", 12, "X"},
        {"- X", 0, "X"},
        {"+ X", 0, "X"},
        {"--5 X", 0, "X"},
        {"+7 X", 7, "X"},
        {"32767 X", 32767, "X"},
        {"32768 X", -32768, "X"},
        {"-32768 X", -32768, "X"},
        {"65535 X", -1, "X"},
        {"65536 X", 0, "X"},
        // Ten characters make the number, the eleventh goes, the rest stays.
        {"1234567890123 X", 722, "23 X"},
        // The value wraps in 32 bits before its low 16 bits are taken.
        {"9999999999 X", -7169, "X"},
        {"-999999999 X", 13825, "X"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Source s(c.text);
        int16_t v = 99;
        EXPECT_EQ(ReadInt(s.in(), &v), 1);
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(s.Rest(), c.rest);
    }
}

TEST(ReadInt, LeavesWhatIsNoNumberForTheNextReader) {
    {
        Source s("  @l 5 5");
        int16_t v = 99;
        EXPECT_EQ(ReadInt(s.in(), &v), 0);
        EXPECT_EQ(v, 99);
        EXPECT_EQ(Number(NextCommand(s.in())), 18);
    }
    {
        Source s("\n\"name\"");
        int16_t v = 99;
        EXPECT_EQ(ReadInt(s.in(), &v), 0);
        char buf[30] = "";
        EXPECT_EQ(ReadString(s.in(), buf, sizeof buf), 1);
        EXPECT_STREQ(buf, "name");
    }
    {
        Source s(" \r\n ");
        int16_t v = 99;
        EXPECT_EQ(ReadInt(s.in(), &v), 0);
        EXPECT_EQ(v, 99);
    }
}

// The text between double quotes, then " X".
std::string Quoted(const std::string& inside) {
    std::string s = "\"";
    s += inside;
    s += "\" X";
    return s;
}

TEST(ReadString, StoresTheStringWithItsEscapes) {
    const std::string forty(40, 'a');
    const struct {
        const char* name;
        std::string text;
        int16_t size;
        std::string value;
        std::string rest;
    } cases[] = {
        {"plain", "\r\n \"hello\" X", 30, "hello", " X"},
        {"cut to the buffer", Quoted(forty), 30, std::string(29, 'a'), " X"},
        {"escaped quote in the skipped part", Quoted(std::string(35, 'a') + "\\\"bb"), 30,
         std::string(29, 'a'), " X"},
        {"exactly full", "\"abc\" X", 4, "abc", " X"},
        {"size 2", "\"abc\" X", 2, "a", " X"},
        {"cut off by the end of input", "\"abc", 30, "abc", ""},
        {"line continuation", "\"ab\\\r\nabc\"", 30, "ababc", ""},
        {"continuation over several line ends", "\"a\\\n\r\n\r b\"", 30, "a b", ""},
        {"continuation ended by the quote", "\"ab\\\r\n\" X", 30, "ab", " X"},
        {"continuation then a backslash", "\"a\\\n\\n\"", 30, "a\\n", ""},
        {"backslash as the last byte", "\"ab\\", 30, "ab", ""},
        {"escapes", "\"\\n\\N\\\"\\\\\\t\"", 30, "\n\n\"\\t", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Source s(c.text);
        std::vector<char> buf(static_cast<size_t>(c.size) + 8, '#');
        EXPECT_EQ(ReadString(s.in(), buf.data(), c.size), 1);
        EXPECT_EQ(std::string(buf.data()), c.value);
        // Nothing beyond the given size is touched.
        for (size_t i = static_cast<size_t>(c.size); i < buf.size(); ++i)
            EXPECT_EQ(buf[i], '#');
        EXPECT_EQ(s.Rest(), c.rest);
    }
}

TEST(ReadString, LeavesWhatIsNoStringForTheNextReader) {
    {
        Source s(" @f \"x\"");
        char buf[30] = "keep";
        EXPECT_EQ(ReadString(s.in(), buf, sizeof buf), 0);
        EXPECT_STREQ(buf, "keep");
        EXPECT_EQ(Number(NextCommand(s.in())), 26);
    }
    {
        Source s("  ");
        char buf[30] = "keep";
        EXPECT_EQ(ReadString(s.in(), buf, sizeof buf), 0);
        EXPECT_STREQ(buf, "keep");
    }
}

} // namespace
} // namespace scodl::test

namespace scodl::test {
namespace {

// The look-up gives what comparing the word with each table word in turn
// gives, for every word and its near misses: cut short, run on, case turned.
TEST(LookUpCommand, AgreesWithTheOrderedComparison) {
    auto ordered = [](const std::string& w) -> int16_t {
        for (int i = 0; i < CommandCount; ++i)
            if (w == CommandWord(i)) return static_cast<int16_t>(i);
        return UnknownCommand;
    };
    std::vector<std::string> words = {"@", "@@", "@TavixMF2", "@TavixMFx", "@12345678901234567890"};
    for (int i = 0; i < CommandCount; ++i) {
        const std::string w = CommandWord(i);
        words.push_back(w);
        words.push_back(w.substr(0, w.size() - 1));
        std::string longer = w;
        longer.push_back('x');
        words.push_back(longer);
        std::string twice = w;
        twice.append(w, 1);
        words.push_back(twice);
        std::string flipped = w;
        for (char& c : flipped)
            c = std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c);
        words.push_back(flipped);
    }
    for (const std::string& w : words)
        EXPECT_EQ(Number(LookUpCommand(w.data(), static_cast<int>(w.size()))), ordered(w)) << w;
}

} // namespace
} // namespace scodl::test
