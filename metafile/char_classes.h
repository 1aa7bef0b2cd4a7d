// The character-class tables shared by the lexer and the hex data reader.
#pragma once

#include <cstdint>

namespace scodl::detail {

// What a byte can begin where an argument is read.
enum Lead : uint8_t { LeadOther = 0, LeadWhite = 1, LeadNumber = 2 };

struct CharClasses {
    bool white[256];
    bool number[256];
    bool hex[256];
    uint8_t hexValue[256];
    int8_t hexDigit[256]; // hexValue for a hex digit, -1 for any other byte
    uint8_t lead[256];    // LeadWhite before LeadNumber: the byte 0 is whitespace
};

constexpr CharClasses BuildClasses() {
    CharClasses t{};
    // The byte 0 is a member of all three sets, as the terminator of each
    // set's character list once was.
    for (const char* s = " \r\n\t"; *s; ++s)
        t.white[static_cast<unsigned char>(*s)] = true;
    for (const char* s = "0123456789-+"; *s; ++s)
        t.number[static_cast<unsigned char>(*s)] = true;
    for (int c = '0'; c <= '9'; ++c)
        t.hex[c] = true, t.hexValue[c] = static_cast<uint8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) {
        t.hex[c] = t.hex[c + 32] = true;
        t.hexValue[c] = t.hexValue[c + 32] = static_cast<uint8_t>(c - 'A' + 10);
    }
    t.white[0] = t.number[0] = t.hex[0] = true;
    t.hexValue[0] = 0;
    for (int c = 0; c < 256; ++c)
        t.hexDigit[c] = t.hex[c] ? static_cast<int8_t>(t.hexValue[c]) : int8_t{-1};
    for (int c = 0; c < 256; ++c)
        t.lead[c] = t.white[c] ? LeadWhite : t.number[c] ? LeadNumber : LeadOther;
    return t;
}

inline constexpr CharClasses kClasses = BuildClasses();

// c is a byte 0 to 255 or EndOfInput (-1), which is in no class.
constexpr bool White(int c) {
    return c >= 0 && kClasses.white[c];
}
constexpr bool NumberChar(int c) {
    return c >= 0 && kClasses.number[c];
}
constexpr bool Hex(int c) {
    return c >= 0 && kClasses.hex[c];
}

} // namespace scodl::detail
