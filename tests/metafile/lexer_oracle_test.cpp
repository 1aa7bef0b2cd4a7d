// The lexer that reads in place agrees with the lexer that reads one
// character at a time, kept here as the oracle: on random streams of words,
// numbers, strings, comments, hex blocks, braces and stray bytes, whose
// reads end at random places (as a pipe's do) or fill the whole buffer,
// every call gives the same result, value and stream position.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "metafile/lexer.h"
#include "metafile/lexer_inline.h"
#include "support/chunked_input.h"
#include "support/lexer_oracle.h"
#include "support/oracle_scale.h"
#include "support/source.h"

namespace scodl::test {
namespace {

class Metafile {
  public:
    explicit Metafile(uint32_t seed) : rng_(seed) {}

    // Tokens of every kind that the lexer tells apart, with random blanks
    // between them (and sometimes none), about `size` bytes.
    std::string Make(size_t size) {
        std::string s;
        while (s.size() < size) {
            Token(s);
            Blanks(s);
        }
        return s;
    }

    // Path commands one after the other, as a drawing's paths are written.
    std::string MakePaths(size_t size) {
        std::string s;
        while (s.size() < size) {
            PathCommand(s);
            if (Pick(30) == 0) Token(s);
        }
        return s;
    }

    std::mt19937& rng() { return rng_; }
    int Pick(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }

  private:
    void Blanks(std::string& s) {
        static const char kBlanks[] = {' ', ' ', ' ', '\n', '\r', '\t', '\0'};
        const int n = Pick(8) == 0 ? 0 : 1 + (Pick(6) == 0 ? Pick(70) : Pick(2));
        for (int i = 0; i < n; ++i)
            s.push_back(kBlanks[Pick(sizeof kBlanks)]);
    }

    void Digits(std::string& s, int n) {
        for (int i = 0; i < n; ++i)
            s.push_back(static_cast<char>('0' + Pick(10)));
    }

    // A command in the form most drawings have ("@l -707 528"), now and
    // then with a number or a blank in another: the paths' words most
    // often, words of every length with their leading numbers, and words
    // given a count that is not theirs.
    void PathCommand(std::string& s) {
        static const char* const kWords[] = {"@l", "@L", "@c", "@C", "@m", "@p", "@u", "@lc"};
        std::string word = kWords[Pick(8)];
        int count = word == "@c" || word == "@C" ? 6 : word == "@p" ? 0 : 2;
        if (Pick(3) == 0) {
            const int16_t code = static_cast<int16_t>(Pick(CommandCount));
            word = CommandWord(code);
            count = Pick(8) == 0 ? Pick(9) : oracle::LeadingCount(code);
        }
        s += word;
        s.push_back(Pick(6) == 0 ? "\n\r\t\0"[Pick(4)] : ' ');
        static const char kEnds[] = {' ', ' ', ' ', '\n', '\r', '\t',  '\0',
                                     '@', '-', '+', 'x',  '0',  '\xff'};
        // Numbers at the edges of 16 bits, and of five digits.
        static const char* const kEdges[] = {"32767", "32768",  "-32768", "-32769", "40000",
                                             "99999", "-99999", "00000",  "-0",     "65536"};
        for (int i = 0; i < count; ++i) {
            if (Pick(40) == 0) s.push_back(' ');
            if (Pick(20) == 0) {
                s += kEdges[Pick(10)];
                s.push_back(i + 1 < count ? ' ' : '\n');
                continue;
            }
            if (Pick(3) == 0) s.push_back('-');
            if (Pick(40) == 0) s.push_back(Pick(2) ? '+' : '-');
            Digits(s, Pick(12) == 0 ? 6 + Pick(5) : 1 + Pick(5));
            s.push_back(Pick(10) == 0 ? kEnds[Pick(sizeof kEnds)] : i + 1 < count ? ' ' : '\n');
        }
    }

    void Token(std::string& s) {
        static const char kOdd[] = {'@',  '{',  '}', '<',    '>',    '"',  '%', '\\', '-', '+',
                                    '\f', '\v', 'x', '\x80', '\xff', '\0', '0', '\r', '\n'};
        switch (Pick(14)) {
        case 12:
        case 13:
            PathCommand(s);
            break;
        case 0:
        case 1:
        case 2:
            s += CommandWord(Pick(CommandCount));
            if (Pick(6) == 0) s.push_back(kOdd[Pick(sizeof kOdd)]);
            break;
        case 3: { // a word of any length, near the limits most often
            const int lengths[] = {1, 2, 7, 8, 9, 19, 20, 21, 22, 30};
            const int n = Pick(3) == 0 ? 1 + Pick(40) : lengths[Pick(10)];
            s.push_back('@');
            for (int i = 1; i < n; ++i)
                s.push_back(Pick(4) == 0 ? kOdd[Pick(sizeof kOdd)]
                                         : static_cast<char>('a' + Pick(26)));
            break;
        }
        case 4:
        case 5:
        case 6:
        case 7: { // numbers: signs, up to 13 digits, a character stuck behind
            if (Pick(3) == 0) s.push_back(Pick(2) ? '-' : '+');
            if (Pick(12) == 0) s.push_back(Pick(2) ? '-' : '+');
            Digits(s, Pick(5) == 0 ? Pick(14) : 1 + Pick(5));
            if (Pick(10) == 0) s.push_back(Pick(2) ? '-' : '+');
            if (Pick(10) == 0) Digits(s, Pick(4));
            if (Pick(8) == 0) s.push_back(kOdd[Pick(sizeof kOdd)]);
            break;
        }
        case 8: { // strings with escapes and line continuations
            s.push_back('"');
            const int n = Pick(4) == 0 ? Pick(500) : Pick(40);
            for (int i = 0; i < n; ++i) {
                switch (Pick(12)) {
                case 0:
                    s += "\\\"";
                    break;
                case 1:
                    s += Pick(2) ? "\\\\" : "\\n";
                    break;
                case 2:
                    s += Pick(2) ? "\\\r\n" : "\\\n\r\n";
                    break;
                case 3:
                    s.push_back(kOdd[Pick(sizeof kOdd)]);
                    break;
                default:
                    s.push_back(static_cast<char>('a' + Pick(26)));
                }
            }
            if (Pick(10) != 0) s.push_back('"');
            break;
        }
        case 9: // comments and hex blocks
            if (Pick(2)) {
                s += "% a comment \" @xF {";
                s += Pick(2) ? "\n" : "\r\n";
            } else {
                s += "<0A 1b @uF \" 9>";
            }
            break;
        case 10:
            s.push_back(Pick(2) ? '{' : '}');
            break;
        default:
            s.push_back(kOdd[Pick(sizeof kOdd)]);
        }
    }

    std::mt19937 rng_;
};

// Chunks that end the reads: small and uneven, or whole buffers.
std::vector<size_t> Chunks(Metafile& m, size_t total) {
    std::vector<size_t> chunks;
    const int style = m.Pick(3);
    for (size_t at = 0; at < total;) {
        size_t n = style == 0   ? InputStream::kBufferSize
                   : style == 1 ? 1 + static_cast<size_t>(m.Pick(24))
                                : 1 + static_cast<size_t>(m.Pick(3000));
        chunks.push_back(n);
        at += n;
    }
    return chunks;
}

// The same losses, noted at the same places with the same commands.
void ExpectSameLosses(const Losses& a, const Losses& b) {
    for (int k = 0; k < kLossKinds; ++k)
        ASSERT_EQ(a.counts[k], b.counts[k]) << LossKindName(static_cast<LossKind>(k));
    ASSERT_EQ(a.eventsMet, b.eventsMet);
    ASSERT_EQ(a.eventsKept, b.eventsKept);
    for (uint32_t i = 0; i < a.eventsKept; ++i) {
        ASSERT_EQ(a.events[i].kind, b.events[i].kind) << i;
        ASSERT_EQ(a.events[i].command, b.events[i].command) << i;
        ASSERT_EQ(a.events[i].offset, b.events[i].offset) << i;
        ASSERT_EQ(a.events[i].count, b.events[i].count) << i;
    }
}

// What the short ways took: commands read whole, and numbers past 16 bits
// among them.
struct ShortReads {
    int commands = 0;
    uint64_t past16Bits = 0;
};

// Runs the same random calls on both lexers, each on its own stream over
// the same bytes and reads, each noting its losses; stops at the first
// difference in a result, a value, the stream's place or the losses.
void Compare(uint32_t seed, size_t size, ShortReads& whole, bool paths = false) {
    Metafile m(seed);
    const std::string bytes = paths ? m.MakePaths(size) : m.Make(size);
    const std::vector<size_t> chunks = Chunks(m, bytes.size());
    ChunkedSource fast(bytes, chunks);
    ChunkedSource plain(bytes, chunks);
    // Both sides' losses, apart from each other's.
    auto fastLost = std::make_unique<Losses>();
    auto plainLost = std::make_unique<Losses>();
    const int16_t sizes[] = {2, 3, 5, 30, 100, 400};
    for (int call = 0;; ++call) {
        SCOPED_TRACE(::testing::Message()
                     << "seed " << seed << ", call " << call << ", at " << plain.in().Tell());
        const int what = paths && m.Pick(4) != 0 ? 10 : m.Pick(12);
        // The command the losses of other reads are noted with.
        const int16_t command = static_cast<int16_t>(m.Pick(CommandCount + 1) - 1);
        const LossLog fastLog{fastLost.get(), command};
        const LossLog plainLog{plainLost.get(), command};
        if (what >= 10) {
            // A whole command read in place with its leading numbers, or
            // nothing read.
            const int64_t at = fast.in().Tell();
            const uint64_t past = fastLost->counts[static_cast<int>(LossKind::NumberPast16Bits)];
            int16_t a[MostLeadingNumbers] = {7, 7, 7, 7, 7, 7, 7, 7};
            Token read;
            if (!ReadCommandInPlace(fast.in(), a, &read, fastLost.get())) {
                ASSERT_EQ(fast.in().Tell(), at);
                ASSERT_EQ(fastLost->eventsMet, plainLost->eventsMet);
                continue;
            }
            const int16_t code = Number(read);
            ASSERT_EQ(code, oracle::NextCommand(plain.in()));
            // The counts as the format gives them, not as the lexer's table does.
            const int count = oracle::LeadingCount(code);
            ASSERT_LE(count, 8) << code;
            for (int i = 0; i < count; ++i) {
                int16_t b = 7;
                ASSERT_EQ(oracle::ReadInt(plain.in(), &b, LossLog{plainLost.get(), code}), 1) << i;
                ASSERT_EQ(a[i], b) << i;
            }
            ++whole.commands;
            whole.past16Bits +=
                fastLost->counts[static_cast<int>(LossKind::NumberPast16Bits)] - past;
        } else if (what < 4) {
            const int16_t a = Number(NextCommand(fast.in()));
            const int16_t b = oracle::NextCommand(plain.in());
            ASSERT_EQ(a, b);
            if (b == EndOfInput) break;
        } else if (what < 8) {
            const int count = what == 7 ? 1 + m.Pick(8) : 1;
            int16_t a[8] = {7, 7, 7, 7, 7, 7, 7, 7};
            int16_t b[8] = {7, 7, 7, 7, 7, 7, 7, 7};
            // The conversion loop's inline reader, or the lexer's own.
            const int got = m.Pick(2) == 0 ? ReadIntsInPlace(fast.in(), a, count, fastLog)
                            : count == 1   ? (ReadInt(fast.in(), a, fastLog) ? 1 : 0)
                                           : ReadInts(fast.in(), a, count, fastLog);
            int want = 0;
            while (want < count && oracle::ReadInt(plain.in(), &b[want], plainLog))
                ++want;
            ASSERT_EQ(got, want);
            for (int i = 0; i < 8; ++i)
                ASSERT_EQ(a[i], b[i]) << i;
        } else {
            const int16_t n = sizes[m.Pick(6)];
            std::vector<char> a(static_cast<size_t>(n) + 4, '#');
            std::vector<char> b(static_cast<size_t>(n) + 4, '#');
            ASSERT_EQ(ReadString(fast.in(), a.data(), n, fastLog),
                      oracle::ReadString(plain.in(), b.data(), n, plainLog));
            ASSERT_EQ(a, b);
        }
        ASSERT_EQ(fast.in().Tell(), plain.in().Tell());
        ASSERT_NO_FATAL_FAILURE(ExpectSameLosses(*fastLost, *plainLost));
    }
    EXPECT_EQ(Rest(fast.in()), Rest(plain.in()));
}

// The lexer's list of command words and the oracle's, typed from the format
// apart from it, word by word: the same word for each number, the same
// leading integers, and the word read as that command.
TEST(LexerOracle, HasTheListsOfTheFormat) {
    for (int i = 0; i < CommandCount; ++i) {
        SCOPED_TRACE(oracle::kWords[i]);
        EXPECT_STREQ(CommandWord(i), oracle::kWords[i]);
        EXPECT_EQ(LeadingNumbers(CommandNumbered(i)),
                  oracle::LeadingCount(static_cast<int16_t>(i)));
        Source s(std::string(oracle::kWords[i]) + " ");
        EXPECT_EQ(Number(NextCommand(s.in())), i);
    }
}

TEST(LexerOracle, AgreesOnSmallRandomStreams) {
    ShortReads wholeReads;
    for (int i = 0; i < Scaled(1500); ++i) {
        Compare(static_cast<uint32_t>(i), 200 + static_cast<size_t>(i % 7) * 300, wholeReads);
        if (HasFatalFailure()) return;
    }
}

TEST(LexerOracle, AgreesOnCommandsReadWhole) {
    ShortReads wholeReads;
    for (int i = 0; i < Scaled(40); ++i) {
        Compare(200000u + static_cast<uint32_t>(i), 2000 + static_cast<size_t>(i % 5) * 8000,
                wholeReads, true);
        if (HasFatalFailure()) return;
    }
    // The short way was taken, not only declined, and met numbers past 16
    // bits.
    EXPECT_GT(wholeReads.commands, 5000) << wholeReads.commands;
    EXPECT_GT(wholeReads.past16Bits, 20u) << wholeReads.past16Bits;
}

TEST(LexerOracle, AgreesAcrossWholeBuffers) {
    ShortReads wholeReads;
    for (int i = 0; i < Scaled(12); ++i) {
        Compare(100000u + static_cast<uint32_t>(i), 3 * InputStream::kBufferSize / 2, wholeReads);
        if (HasFatalFailure()) return;
    }
}

} // namespace
} // namespace scodl::test
