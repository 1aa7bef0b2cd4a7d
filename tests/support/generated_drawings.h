// Larger drawings made from a seed, the same on every machine: every
// command with its arguments, colours enough to fill the table, images,
// texts, and the lexer's odd cases (comments, strings with escapes, long
// words and numbers, bytes 0, line ends of every kind), so that tokens of
// every kind meet the ends of the 64 KB input buffer.
#pragma once

#include <cstdint>
#include <string>

#include "xorshift.h"

namespace scodl::test {

// The methods append to one string and draw from one generator, so each pick decides what the
// later ones give. Adding, dropping or reordering a pick changes the rest of the drawing made from
// a seed.
class DrawingMaker {
  public:
    // The product wraps at 32 bits; as the multiplier is odd, different seeds give different
    // starting values. Seed 0 starts at 1.
    explicit DrawingMaker(uint32_t seed) : random_(seed * 2654435761u + 1) {}

    std::string Make(size_t size, const char* box) {
        std::string s = "{ @TavixMF 0 ";
        s += box;
        s += "\n";
        // Commands are appended whole, so `size` is a lower bound: the drawing runs past it by the
        // last command and the closing lines.
        while (s.size() < size)
            Command(s);
        s += "@p\n}\n";
        return s;
    }

  private:
    uint32_t Next() { return random_.Next(); }
    int Pick(int n) { return random_.Pick(n); }
    int Coord() { return Pick(2600) - 1300; }

    void Int(std::string& s, int v) {
        s += std::to_string(v);
        Blank(s);
    }
    void Blank(std::string& s) {
        static const char* const kBlanks[] = {" ", " ", " ", "\n", "\r\n", "\t", " \0 ", "   \n\t"};
        const int i = Pick(8);
        // Entry 6 holds a byte 0, where length() would stop after one character, so its 3 bytes
        // are counted by hand.
        s.append(kBlanks[i], i == 6 ? 3 : std::char_traits<char>::length(kBlanks[i]));
    }
    // Draws n numbers from -range to range, both included: a range of 1300 picks one of 2601
    // values and takes 1300 off.
    void Ints(std::string& s, int n, int range) {
        for (int i = 0; i < n; ++i)
            Int(s, Pick(2 * range + 1) - range);
    }
    void Hex(std::string& s, int bytes) {
        static const char kDigits[] = "0123456789abcdefABCDEF";
        s += "<";
        for (int i = 0; i < bytes; ++i) {
            s.push_back(kDigits[Pick(22)]);
            s.push_back(kDigits[Pick(22)]);
            // White space falls between whole bytes, not between the two digits of one.
            if (Pick(16) == 0) s += Pick(2) ? "\n" : " ";
        }
        s += ">";
        Blank(s);
    }
    // Writes up to most - 1 pieces, an escape counting as one piece whatever its length. A quote
    // inside is always escaped, so the string ends at the closing one.
    void Quoted(std::string& s, int most) {
        s += "\"";
        const int n = Pick(most);
        for (int i = 0; i < n; ++i) {
            switch (Pick(20)) {
            case 0:
                s += "\\\"";
                break;
            case 1:
                s += "\\n";
                break;
            case 2:
                s += "\\\r\n";
                break;
            case 3:
                s += "\\\\";
                break;
            default:
                s.push_back(static_cast<char>('a' + Pick(26)));
            }
        }
        s += "\"";
        Blank(s);
    }
    void Colour(std::string& s, const char* word) {
        s += word;
        Blank(s);
        // Levels from a few values repeat colours; from all of them they
        // fill the table.
        const bool many = Pick(3) == 0;
        // The few levels are 0, 51, 102, 153, 204 and 255, which make at most 216 different
        // triples.
        for (int i = 0; i < 3; ++i)
            Int(s, many ? Pick(256) : 51 * Pick(6));
        // One time in four this is drawn from 0 to 299, so it can pass 255.
        Int(s, Pick(4) == 0 ? Pick(300) : 0);
        if (Pick(2)) {
            // The number can follow only a string, so a colour ends after its four numbers, after
            // the string, or after the number.
            Quoted(s, 12);
            if (Pick(2)) Int(s, Pick(101));
        }
    }
    static void HexByte(std::string& s, int b) {
        s.push_back("0123456789abcdef"[(b >> 4) & 15]);
        s.push_back("0123456789abcdef"[b & 15]);
    }
    void Image(std::string& s) {
        const int width = 1 + Pick(24), height = 1 + Pick(6), packed = Pick(2);
        s += "@b8 ";
        Ints(s, 4, 1000);
        Int(s, width);
        Int(s, height);
        Int(s, packed);
        Hex(s, 768);
        // Each row is padded to a multiple of 4 bytes.
        const int rowBytes = (width + 3) / 4 * 4;
        s += "<";
        for (int row = 0; row < height; ++row) {
            if (packed == 0) {
                // The comma operator fixes the order of the two picks, as separate statements
                // would.
                for (int i = 0; i < rowBytes; ++i)
                    s += "0123456789abcdef"[Pick(16)], s += "0123456789abcdef"[Pick(16)];
            } else {
                // One repeat run and one literal run of what is left.
                const int repeat = 1 + Pick(rowBytes);
                // A repeat run is a count byte of 257 - repeat and the byte repeated; a literal
                // run is its length less one and its bytes. With rowBytes 8 and repeat 5 the row
                // is fc 7a, then 02 3c 3c 3c. A repeat of 1 is written as a literal run of one
                // byte, 00 7a.
                HexByte(s, repeat >= 2 ? 257 - repeat : 0);
                s += "7a";
                const int left = rowBytes - (repeat >= 2 ? repeat : 1);
                // A repeat that fills the row leaves nothing, and a literal run of no bytes has no
                // count byte.
                if (left > 0) {
                    HexByte(s, left - 1);
                    for (int i = 0; i < left; ++i)
                        s += "3c";
                }
            }
            s += "\n";
        }
        s += ">\n";
    }
    void Noise(std::string& s) {
        switch (Pick(9)) {
        case 0:
            // The comment holds a command, a brace and an open quote, which count for nothing
            // before the line end.
            s += "% a comment with @uF { \" in it";
            s += Pick(2) ? "\n" : "\r\n";
            break;
        case 1:
            s += "@unknownword ";
            break;
        case 2:
            s += "@averyveryverylongcommandword@l 5 5 ";
            break;
        case 3:
            s += "12345678901234 ";
            break;
        case 4:
            Quoted(s, 60);
            break;
        case 5:
            // A single brace, with no partner written for it.
            s += Pick(2) ? "{ " : "} ";
            break;
        case 6: {
            // The byte before the count, one pick after the other: the
            // drawings kept beside the tests were made in this order.
            const char blank = Pick(2) ? ' ' : '\0';
            s.append(static_cast<size_t>(1 + Pick(90)), blank);
            break;
        }
        case 7:
            s += "<0A @xF> ";
            break;
        default:
            // The hex escape ends at the w, which is no hex digit; a letter from a to f there
            // would be read into it.
            s += "stray\x80word ";
        }
    }
    // One pick of 100 chooses the command, and the distance between neighbouring limits is its
    // share in percent: 40 for lines, 12 for curves, 9 for the noise at the end. Moving a limit
    // changes the drawings of every seed.
    void Command(std::string& s) {
        const int r = Pick(100);
        if (r < 40) {
            s += Pick(8) ? "@l " : "@L ";
            Ints(s, 2, 1300);
        } else if (r < 52) {
            s += Pick(8) ? "@c " : "@C ";
            Ints(s, 6, 1300);
        } else if (r < 58) {
            s += "@m ";
            Ints(s, 2, 1300);
        } else if (r < 62) {
            s += "@cl ";
        } else if (r < 68) {
            s += "@p\n";
        } else if (r < 72) {
            s += "@r ";
            Ints(s, 6, 1300);
        } else if (r < 78) {
            Colour(s, Pick(3) ? "@uF" : "@uO");
        } else if (r < 80) {
            s += Pick(2) ? "@xF " : "@xO ";
        } else if (r < 82) {
            s += "@wd ";
            Int(s, Pick(40));
        } else if (r < 83) {
            s += "@lc ";
            Int(s, Pick(4));
        } else if (r < 84) {
            s += "@mbF ";
            Ints(s, 14, 255);
            Int(s, 1 + Pick(40));
            Int(s, 1 + Pick(8));
            // From 0 to 36 bytes, drawn without regard to the two numbers before them, so the data
            // may be shorter or longer than those suggest.
            Hex(s, 4 * Pick(10));
        } else if (r < 85) {
            Image(s);
        } else if (r < 87) {
            s += Pick(2) ? "@t " : "@tb ";
            Ints(s, 8, 900);
            Quoted(s, 40);
        } else if (r < 88) {
            s += "@ch ";
            Ints(s, 4, 900);
            Int(s, 32 + Pick(200));
        } else if (r < 89) {
            s += "@f ";
            Quoted(s, 20);
            Ints(s, 3, 50);
        } else if (r < 91) {
            static const char* const kPlain[] = {"@e 1 2 3 4 5 6 7 8 ",
                                                 "@dt 12 1 2 3 4 5 6 7 8 9 10 11 12 ",
                                                 "@clp 1 2 3 4 ",
                                                 "@lj 1 ",
                                                 "@FO 2 ",
                                                 "@mp 3 ",
                                                 "@ml ",
                                                 "@u @U "};
            // The pick must match the number of entries in kPlain.
            s += kPlain[Pick(8)];
        } else {
            Noise(s);
        }
    }

    Xorshift random_;
};

// The drawings kept beside the tests: name, seed, size and header box.
struct GeneratedDrawing {
    const char* name;
    uint32_t seed;
    size_t size;
    // Pasted unchanged into the header line, after the 0.
    const char* box;
};

// Each size spans several 65536-byte buffers: the first drawing crosses at least two of their
// ends, the others at least three. The last box reaches the limits of a signed 16-bit number.
inline constexpr GeneratedDrawing kGeneratedDrawings[] = {
    {"generated-1", 1, 150000, "-1000 1000 1000 -1000"},
    {"generated-2", 2, 200000, "0 1000 1000 0"},
    {"generated-3", 3, 260000, "-32768 32767 32767 -32768"},
};

} // namespace scodl::test
