// Hex data blocks, plain or packed, decoded into the caller's buffer.
#include "hexdata.h"

#include <cstring>

#include "char_classes.h"

namespace scodl {

namespace {

// The next hex digit's value, or -1 at a ">" (pushed back) or the end.
inline int NextDigit(InputStream& in) {
    for (;;) {
        int c = in.Get();
        if (c == EndOfInput) return -1;
        if (c == '>') {
            in.Unget(c);
            return -1;
        }
        if (detail::Hex(c)) return detail::kClasses.hexValue[c];
    }
}

} // namespace

Status ReadHexByte(InputStream& in, uint8_t* value) {
    int high = NextDigit(in);
    if (high < 0) return 0;
    int low = NextDigit(in);
    if (low < 0) return 0;
    *value = static_cast<uint8_t>((high << 4) | low);
    return 1;
}

Status ReadHexBlock(InputStream& in, uint8_t* buffer, uint16_t bytes, uint16_t mode,
                    uint16_t packed, const LossLog& log) {
    if (mode != 0) {
        int c;
        do {
            c = in.Get();
        } while (detail::White(c));
        if (c == EndOfInput) return 0;
        if (c != '<') {
            in.Unget(c);
            return 0;
        }
    }
    uint32_t pos = 0;
    while (pos < bytes) {
        if (packed == 0) {
            if (!ReadHexByte(in, &buffer[pos])) return 0;
            ++pos;
            continue;
        }
        uint8_t count;
        if (!ReadHexByte(in, &count)) return 0;
        uint32_t room = bytes - pos;
        if (count <= 128) {
            // A literal run of count + 1 bytes; what doesn't fit stays in the input.
            uint32_t run = count + 1u;
            if (run > room) {
                run = room;
                log.Note(LossKind::ImageRunCut, in);
            }
            for (uint32_t i = 0; i < run; ++i, ++pos)
                if (!ReadHexByte(in, &buffer[pos])) return 0;
        } else {
            // A repeat run of 257 - count bytes; what doesn't fit is lost.
            uint32_t run = 257u - count;
            if (run > room) {
                run = room;
                log.Note(LossKind::ImageRunCut, in);
            }
            uint8_t v;
            if (!ReadHexByte(in, &v)) return 0;
            std::memset(buffer + pos, v, run);
            pos += run;
        }
    }
    if (mode & HexBlockEnd) {
        int c;
        do {
            c = in.Get();
        } while (c != '>' && c != EndOfInput);
    }
    return 1;
}

} // namespace scodl
