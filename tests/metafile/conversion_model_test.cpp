// The conversion loop against its plain model, event by event: the kept
// drawings, generated ones of every command kind, their bytes mutated, and
// tokens at every place around the ends of the input's buffer and of the
// readers in place; with the host's stop and the platform's faults.
#include <gtest/gtest.h>

#include <dirent.h>
#include <string>
#include <vector>

#include "metafile/lexer.h"
#include "support/conversion_pair.h"
#include "support/files.h"
#include "support/generated_drawings.h"
#include "support/xorshift.h"

namespace scodl::test {
namespace {

// The files of a folder, by name.
std::vector<std::string> FilesIn(const std::string& folder, const std::string& suffix = "") {
    std::vector<std::string> paths;
    if (DIR* d = opendir(folder.c_str())) {
        while (const dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name[0] == '.' || name.size() < suffix.size() ||
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
                continue;
            paths.push_back(folder + "/" + name);
        }
        closedir(d);
    }
    return paths;
}

// Numbers drawn from a seed, the same everywhere.
class Draw : public Xorshift {
  public:
    explicit Draw(uint32_t seed) : Xorshift(seed * 2654435761u + 12345) {}
    template <size_t N> const char* OneOf(const char* const (&items)[N]) {
        return items[Pick(static_cast<int>(N))];
    }
};

// A metafile of every command word, its numbers of any length and sign
// (five digits and more, past 16 bits, signs within them), blanks of every
// kind and count between them, and the lexer's other tokens.
std::string Metafile(Draw& d, size_t size) {
    static const char* const kBlanks[] = {
        " ",       " ", " ", "  ", "\t", "\r\n", "\n", "\r", std::string_view("\0", 1).data(),
        " \t\r\n "};
    static const char* const kWords[] = {
        "@FO",  "@mp", "@xF", "@uF", "@mbF", "@xO", "@uO", "@dt",      "@ml",  "@lj", "@lc", "@wd",
        "@clp", "@r",  "@e",  "@c",  "@C",   "@l",  "@L",  "@m",       "@cl",  "@p",  "@b8", "@f",
        "@t",   "@tb", "@ch", "@u",  "@U",   "@zz", "@",   "@TavixMF", "@uF{", "@b1", "@b24"};
    static const char* const kOther[] = {
        "{",    "}",        "<0A 1b>", "<>", "\"a \\\" b\"", "% note\n", "%\r",
        "word", "\x80\xff", "12@l",    ">",  "\"\\\r\nx\""};
    auto blank = [&](std::string& s) {
        const char* b = d.OneOf(kBlanks);
        if (b[0] == '\0')
            s.push_back('\0');
        else
            s += b;
    };
    auto number = [&](std::string& s) {
        const int kind = d.Pick(10);
        if (kind == 0) s += d.Pick(2) ? "+" : "-";
        if (kind == 1) s += "-";
        const int digits = kind == 2 ? 5 + d.Pick(8) : 1 + d.Pick(kind < 5 ? 5 : 4);
        for (int i = 0; i < digits; ++i)
            s.push_back(static_cast<char>('0' + d.Pick(10)));
        if (kind == 3) s += d.Pick(2) ? "-3" : "+";
    };
    std::string s = d.Pick(4) == 0 ? "{ " : "";
    s += "@TavixMF 0 ";
    for (int i = 0; i < 4; ++i) {
        number(s);
        s += " ";
    }
    while (s.size() < size) {
        const int r = d.Pick(100);
        if (r < 70) {
            s += d.OneOf(kWords);
            const int numbers = d.Pick(20) == 0 ? d.Pick(20) : d.Pick(9);
            for (int i = 0; i < numbers; ++i) {
                blank(s);
                number(s);
            }
            if (d.Pick(6) == 0) {
                blank(s);
                s += d.Pick(2) ? "\"name\"" : "\"a much longer text that runs on \\n and on\"";
            }
            if (d.Pick(8) == 0) {
                blank(s);
                s += "<";
                const int pairs = d.Pick(3) == 0 ? d.Pick(800) : d.Pick(12);
                for (int i = 0; i < pairs; ++i) {
                    s.push_back("0123456789abcdefABCDEF"[d.Pick(22)]);
                    if (d.Pick(12) == 0) blank(s);
                }
                if (d.Pick(4) != 0) s += ">";
            }
        } else {
            s += d.OneOf(kOther);
        }
        blank(s);
    }
    return s;
}

// The bytes with a few of them changed, taken out, put in or repeated.
std::string Mutated(Draw& d, std::string s) {
    static const char kBytes[] = "@{}<>\"%\\-+0123456789 \t\r\nxFlcmp";
    const int changes = 1 + d.Pick(8);
    for (int i = 0; i < changes && !s.empty(); ++i) {
        const size_t at = static_cast<size_t>(d.Pick(static_cast<int>(s.size())));
        const char b = d.Pick(10) == 0 ? '\0' : kBytes[d.Pick(sizeof kBytes - 1)];
        switch (d.Pick(4)) {
        case 0:
            s[at] = b;
            break;
        case 1:
            s.erase(at, 1 + static_cast<size_t>(d.Pick(4)));
            break;
        case 2:
            s.insert(at, 1, b);
            break;
        default:
            s.insert(at, s.substr(at, static_cast<size_t>(d.Pick(40))));
        }
    }
    return s;
}

void ExpectAgreement(const std::string& mf, const PairRun& run = {}) {
    const std::string difference = FirstDifference(mf, run);
    EXPECT_EQ(difference, "") << "stop at " << run.stopAt << ", allocation " << run.failAllocation
                              << ", lock " << run.failLock << ", budget " << run.writeBudget
                              << ", from " << run.start << ", " << mf.size() << " bytes";
}

TEST(ConversionModel, AgreesOnTheKeptDrawings) {
    std::vector<std::string> files = FilesIn(SCODL_SOURCE_DIR "/examples", ".mf");
    for (const std::string& f : FilesIn(SCODL_TEST_DATA, ".mf"))
        files.push_back(f);
    for (const std::string& f : FilesIn(SCODL_SOURCE_DIR "/fuzz/corpus/convert"))
        files.push_back(f);
    ASSERT_GT(files.size(), 100u);
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        ExpectAgreement(ReadFile(f));
    }
    for (const GeneratedDrawing& g : kGeneratedDrawings) {
        SCOPED_TRACE(g.name);
        ExpectAgreement(DrawingMaker(g.seed).Make(g.size, g.box));
    }
}

// Every word of the lexer's list, after a path begun, with more numbers
// than any word reads, then a hex block, a string and more; with a string
// first; and with its arguments missing: the model, whose table is typed
// from the format, runs each as the loop does.
TEST(ConversionModel, AgreesOnEveryCommandWord) {
    const char* const kAfter[] = {
        " 10 -20 30 40 50 60 70 80 90 100 110 120 130 140 32 2 <FFFFFFFF00000000> \"text\" 7 8 9\n",
        " \"Helvetica\" 12 0 0 1 2 3 4 5 6 7 8\n",
        "\n@l 5 5\n",
    };
    for (int i = 0; i < CommandCount; ++i) {
        for (const char* after : kAfter) {
            const std::string mf = "{ @TavixMF 0 -1000 1000 1000 -1000\n@m 0 0 @l 10 10\n" +
                                   std::string(CommandWord(i)) + after + "@p\n}\n";
            SCOPED_TRACE(mf);
            ExpectAgreement(mf);
        }
    }
}

TEST(ConversionModel, AgreesOnGeneratedAndMutatedDrawings) {
    for (uint32_t seed = 1; seed <= 1500; ++seed) {
        SCOPED_TRACE(seed);
        Draw d(seed);
        const std::string mf =
            seed % 3 == 0 ? DrawingMaker(seed).Make(1 + d.Pick(3000), "-1000 1000 1000 -1000")
                          : Metafile(d, 1 + static_cast<size_t>(d.Pick(4000)));
        ExpectAgreement(mf);
        ExpectAgreement(Mutated(d, mf));
    }
}

TEST(ConversionModel, AgreesWhereTheHostStopsAndThePlatformFails) {
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        SCOPED_TRACE(seed);
        Draw d(seed + 90000);
        const std::string mf = Metafile(d, 200 + static_cast<size_t>(d.Pick(3000)));
        PairRun run;
        run.stopAt = 1 + static_cast<uint32_t>(d.Pick(60));
        ExpectAgreement(mf, run);
        run = PairRun{};
        run.failAllocation = 1 + static_cast<uint32_t>(d.Pick(6));
        run.failLock = d.Pick(2) ? 1 + static_cast<uint32_t>(d.Pick(6)) : 0;
        ExpectAgreement(mf, run);
        run = PairRun{};
        run.writeBudget = d.Pick(2000);
        ExpectAgreement(mf, run);
        run = PairRun{};
        run.start = static_cast<size_t>(d.Pick(static_cast<int>(mf.size())));
        ExpectAgreement(mf, run);
    }
}

// A snippet placed so that it begins at each byte from 80 before to 80
// after the end of the input's first buffer, behind a comment or blanks;
// and so that it ends the file, where the readers in place have too few
// bytes before the end.
TEST(ConversionModel, AgreesAroundTheEndsOfTheBufferAndTheInput) {
    const std::string header = "{ @TavixMF 0 -30000 30000 30000 -30000\n";
    const std::vector<std::string> snippets = {
        "@l 12345 -23456 @c 1 2 3 4 5 6 @p\n",
        "} -7 { 7 @zz  7 @dt 0  7 @xF  -7 @l 1 2 ",
        "@uF 0 255 255 0 \"red\" 50 @r 10 10 30000 40000 1 1 @p ",
        "@t 1 2 3 4 5 6 7 8 \"a text \\\" with a quote\" @ch 1 2 3 4 65 ",
        "@mbF 1 2 3 4 5 6 0 255 255 0 11 12 13 14 32 2 <FFFFFFFF 00000000> @xO ",
        "@b8 0 0 10 10 4 2 1 <" + std::string(1536, '0') + "> <03 7a7a7a7a 83 3c> ",
        "@averyveryverylongcommandword@l 5 5 123456789012 +-5 @l 1 ",
    };
    const size_t buffer = InputStream::kBufferSize;
    for (const std::string& snippet : snippets) {
        for (int shift = -80; shift <= 80; ++shift) {
            SCOPED_TRACE(snippet + " at " + std::to_string(shift));
            const size_t gap = buffer + static_cast<size_t>(shift) - header.size();
            const std::string asComment = header + "%" + std::string(gap - 2, 'x') + "\n" + snippet;
            const std::string asBlanks =
                header + std::string(gap, shift % 2 ? ' ' : '\0') + snippet;
            ExpectAgreement(asComment + "@p\n}\n");
            ExpectAgreement(asBlanks);
        }
        for (size_t cut = 0; cut <= snippet.size(); ++cut) {
            SCOPED_TRACE(snippet + " cut at " + std::to_string(cut));
            ExpectAgreement(header + snippet.substr(0, cut));
        }
    }
}

} // namespace
} // namespace scodl::test
