// The conversion loop as the format describes it, written plainly and apart
// from the filter's own reading: one character at a time with one character
// of pushback, the command table typed from the format, a progress report
// after every item. It drives the writer operations through Ops, as the
// filter's loop does, so that the two can be compared call by call; it
// shares no reader, table or mask with the loop it checks.
#pragma once

#include <cstdint>
#include <iterator>
#include <string>

#include "metafile/conversion_loop.h"

namespace scodl::test::model {

constexpr int kEnd = -1; // the end of the input, or a failed read

// The input stream: the bytes of the file, read from a position on.
class Input {
  public:
    Input(const std::string& bytes, size_t start) : bytes_(bytes), pos_(start) {}
    int Get() {
        if (pos_ >= bytes_.size()) return kEnd;
        return static_cast<uint8_t>(bytes_[pos_++]);
    }
    // c must be the character just read; the end is never pushed back.
    void Unget(int c) {
        if (c != kEnd) --pos_;
    }
    int64_t Tell() const { return static_cast<int64_t>(pos_); }
    int64_t Length() const { return static_cast<int64_t>(bytes_.size()); }

  private:
    const std::string& bytes_;
    size_t pos_;
};

// The character classes; the byte 0 is in all three.
inline bool White(int c) {
    return c == 32 || c == 13 || c == 10 || c == 9 || c == 0;
}
inline bool NumberChar(int c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == 0;
}
inline bool HexDigit(int c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f') || c == 0;
}

// The command words, their index the command's number; as many as the
// lexer's, so that a word added there and not here stops the build.
inline const char* const kWords[] = {
    "@TavixMF", "@FO", "@mp",  "@xF",  "@uF", "@mbF", "@xO", "@uO", "@dt", "@ml", "@lj",
    "@lc",      "@wd", "@clp", "@r",   "@e",  "@c",   "@C",  "@l",  "@L",  "@m",  "@cl",
    "@p",       "@b1", "@b8",  "@b24", "@f",  "@t",   "@tb", "@ch", "@u",  "@U",
};
static_assert(std::size(kWords) == CommandCount, "the model has a word for every command word");
constexpr int kUnknownCommand = 10000;
constexpr int kOpenBrace = 123;
constexpr int kCloseBrace = 41;

inline int SkipWhite(Input& in) {
    int c;
    do {
        c = in.Get();
    } while (White(c));
    return c;
}

inline int CommandWord(Input& in) {
    std::string word = "@";
    for (;;) {
        const int c = in.Get();
        if (c == kEnd || White(c)) break;
        word.push_back(static_cast<char>(c));
        if (word.size() == 20) {
            in.Get(); // the character after a full word is lost
            break;
        }
    }
    for (int i = 0; i < CommandCount; ++i)
        if (word == kWords[i]) return i;
    return kUnknownCommand;
}

inline int NextCommand(Input& in) {
    for (;;) {
        int c = SkipWhite(in);
        if (c == kEnd) return kEnd;
        if (c == '@') return CommandWord(in);
        if (c == '{') return kOpenBrace;
        if (c == '}') return kCloseBrace;
        if (c == '<') {
            do
                c = in.Get();
            while (c != '>' && c != kEnd);
        } else if (c == '"') {
            for (;;) {
                c = in.Get();
                if (c == kEnd || c == '"') break;
                if (c == '\\' && (c = in.Get()) == kEnd) break;
            }
        } else if (c == '%') {
            do
                c = in.Get();
            while (c != 13 && c != 10 && c != kEnd);
        } else if (NumberChar(c)) {
            do
                c = in.Get();
            while (NumberChar(c));
        } else {
            do
                c = in.Get();
            while (!White(c) && c != kEnd);
        }
        if (c == kEnd) return kEnd;
    }
}

inline bool ReadInt(Input& in, int16_t* value) {
    int c = SkipWhite(in);
    if (c == kEnd) return false;
    if (!NumberChar(c)) {
        in.Unget(c);
        return false;
    }
    std::string text(1, static_cast<char>(c));
    for (;;) {
        c = in.Get(); // the character that ends the text is consumed
        if (c == kEnd || !NumberChar(c) || White(c) || text.size() == 10) break;
        text.push_back(static_cast<char>(c));
    }
    size_t i = 0;
    const bool negative = text[0] == '-';
    if (text[0] == '-' || text[0] == '+') i = 1;
    uint32_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        v = v * 10 + static_cast<uint32_t>(text[i] - '0');
    if (negative) v = 0 - v;
    *value = static_cast<int16_t>(static_cast<uint16_t>(v));
    return true;
}

inline bool ReadString(Input& in, char* buffer, int size) {
    int c = SkipWhite(in);
    if (c == kEnd) return false;
    if (c != '"') {
        in.Unget(c);
        return false;
    }
    int n = 0;
    for (;;) {
        c = in.Get();
        if (c == kEnd || c == '"') break;
        if (c == '\\') {
            c = in.Get();
            if (c == kEnd) break;
            if (c == 'n' || c == 'N') {
                c = 10;
            } else if (c == 13 || c == 10) {
                do
                    c = in.Get();
                while (c == 13 || c == 10);
                if (c == '"' || c == kEnd) break;
            }
        }
        buffer[n++] = static_cast<char>(c);
        if (n == size - 1) {
            // Full: the rest is skipped to its closing quote, escapes in pairs.
            for (;;) {
                c = in.Get();
                if (c == kEnd || c == '"') break;
                if (c == '\\' && in.Get() == kEnd) break;
            }
            break;
        }
    }
    buffer[n] = 0;
    return true;
}

// The value of a hex digit; the byte 0 is the digit 0.
inline int DigitValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

inline bool ReadHexByte(Input& in, uint8_t* value) {
    int digits[2];
    for (int& d : digits) {
        int c;
        do
            c = in.Get();
        while (c != kEnd && c != '>' && !HexDigit(c));
        if (c == kEnd) return false;
        if (c == '>') {
            in.Unget(c);
            return false;
        }
        d = DigitValue(c);
    }
    *value = static_cast<uint8_t>(digits[0] << 4 | digits[1]);
    return true;
}

constexpr int kBlockStart = 1;
constexpr int kBlockEnd = 2;

inline bool ReadHexBlock(Input& in, uint8_t* buffer, uint32_t bytes, int mode, bool packed) {
    if (mode != 0) {
        const int c = SkipWhite(in);
        if (c == kEnd) return false;
        if (c != '<') {
            in.Unget(c);
            return false;
        }
    }
    uint32_t pos = 0;
    while (pos < bytes) {
        if (!packed) {
            if (!ReadHexByte(in, &buffer[pos])) return false;
            ++pos;
            continue;
        }
        uint8_t n;
        if (!ReadHexByte(in, &n)) return false;
        const uint32_t room = bytes - pos;
        if (n <= 128) {
            const uint32_t run = n + 1u < room ? n + 1u : room;
            for (uint32_t i = 0; i < run; ++i)
                if (!ReadHexByte(in, &buffer[pos++])) return false;
        } else {
            const uint32_t run = 257u - n < room ? 257u - n : room;
            uint8_t v;
            if (!ReadHexByte(in, &v)) return false;
            for (uint32_t i = 0; i < run; ++i)
                buffer[pos++] = v;
        }
    }
    if (mode & kBlockEnd) {
        int c;
        do
            c = in.Get();
        while (c != '>' && c != kEnd);
    }
    return true;
}

// What the host is asked after every item: the percentage, and the place of
// the stream for the comparison; 0 stops the conversion.
struct Host {
    uint16_t (*report)(void* ctx, uint16_t percent, int64_t position) = nullptr;
    void* ctx = nullptr;
};

template <class Ops> class Conversion {
  public:
    Conversion(const std::string& bytes, size_t start, ScodlWriter& w, Host host)
        : in_(bytes, start), w_(w), host_(host) {}

    // 1 when the input was read to its end or the host stopped it; 0 on
    // failure. The pattern is released either way.
    int Run() {
        const int result = Loop();
        ReleasePattern();
        return result;
    }

  private:
    int Loop() {
        if (!ReadHeader()) return 0;
        // A write that failed in the opening records, or in a rectangle,
        // which goes on after it, ends the conversion.
        if (OutputFailed(w_)) return WriteFailed();
        for (;;) {
            const int code = NextCommand(in_);
            if (code == kEnd) return 1;
            if (code >= 1 && code < CommandCount && !RunCommand(code)) return 0;
            if (w_.out.stream.Failed()) return WriteFailed();
            const int64_t length = in_.Length();
            const uint16_t percent =
                length > 0 ? static_cast<uint16_t>(in_.Tell() * 100 / length) : 0;
            if (host_.report != nullptr && host_.report(host_.ctx, percent, in_.Tell()) == 0)
                return 1;
        }
    }

    int WriteFailed() {
        ReportWriteError(w_);
        return 0;
    }

    bool ReadHeader() {
        int code;
        do
            code = NextCommand(in_);
        while (code == kOpenBrace);
        int16_t v[5];
        if (code != 0 || !Ints(v, 5)) return false;
        return Ops::BeginImage(w_, v[1], v[2], v[3], v[4]) != 0;
    }

    bool Ints(int16_t* v, int n) {
        for (int i = 0; i < n; ++i)
            if (!ReadInt(in_, &v[i])) return false;
        return true;
    }

    // A colour's optional name, and after a name its optional tint.
    void ColourName() {
        char name[30];
        int16_t tint = 100;
        if (ReadString(in_, name, sizeof name)) (void)ReadInt(in_, &tint);
    }

    // Runs one command: false only when its writer operation failed. A
    // missing argument drops the command.
    bool RunCommand(int code) {
        int16_t v[16];
        switch (code) {
        case 1:  // "@FO"
        case 2:  // "@mp"
        case 10: // "@lj"
            return Ints(v, 1) || true;
        case 3:
            return Ops::NoFill(w_);
        case 4:
            if (!Ints(v, 4)) return true;
            ColourName();
            return Ops::SetFillColour(w_, v[0], v[1], v[2], v[3]);
        case 5:
            return BitmapFill();
        case 6:
            return Ops::NoOutline(w_);
        case 7:
            if (!Ints(v, 4)) return true;
            ColourName();
            return Ops::SetOutline(w_, v[0], v[1], v[2], v[3]);
        case 8: { // "@dt": a count, then at most ten values
            if (!Ints(v, 1)) return true;
            int16_t dashes[10];
            (void)Ints(dashes, v[0] > 10 ? 10 : (v[0] < 0 ? 0 : v[0]));
            return true;
        }
        case 9:  // "@ml"
        case 30: // "@u"
        case 31: // "@U"
            return true;
        case 11:
            return !Ints(v, 1) || Ops::SetLineEnd(w_, v[0]);
        case 12:
            return !Ints(v, 1) || Ops::SetLineWidth(w_, v[0]);
        case 13: // "@clp"
            return Ints(v, 4) || true;
        case 14:
            return !Ints(v, 6) || Ops::AddRectangle(w_, v[0], v[1], v[2], v[3]);
        case 15:
            return !Ints(v, 8) || Ops::AddEllipse(w_);
        case 16:
        case 17:
            return !Ints(v, 6) || Ops::CurveTo(w_, v[0], v[1], v[2], v[3], v[4], v[5]);
        case 18:
        case 19:
            return !Ints(v, 2) || Ops::LineTo(w_, v[0], v[1]);
        case 20:
            return !Ints(v, 2) || Ops::MoveTo(w_, v[0], v[1]);
        case 21:
            return Ops::ClosePath(w_);
        case 22:
            return Ops::PaintPath(w_);
        case 23:
            return Bitmap(1);
        case 24:
            return Bitmap(8);
        case 25:
            return Bitmap(24);
        case 26: {
            char name[100];
            if (!ReadString(in_, name, sizeof name) || !Ints(v, 3)) return true;
            return Ops::SetFont(w_, name, v[0], v[1], v[2]);
        }
        case 27:
        case 28: {
            char text[400];
            if (!Ints(v, 8) || !ReadString(in_, text, sizeof text)) return true;
            return code == 27 ? Ops::WriteText(w_, v, text) : Ops::WriteBaselineText(w_, v, text);
        }
        case 29:
            return !Ints(v, 5) || Ops::WriteChar(w_, v);
        default:
            return true;
        }
    }

    bool BitmapFill() {
        int16_t v[16];
        if (!Ints(v, 16)) return true;
        const int32_t size = (int32_t{v[14]} + 31) / 32 * v[15] * 4;
        // The filter drops a pattern of a negative size as it drops one of
        // 65,536 bytes or more, rather than asking for the memory and failing.
        if (size < 0 || size >= 65536) return true;
        MemoryBlocks& memory = w_.memory();
        ReleasePattern();
        pattern_ = memory.GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<uint32_t>(size));
        uint8_t* bytes = nullptr;
        if (pattern_ != 0 &&
            (bytes = static_cast<uint8_t*>(memory.GlobalLock(pattern_))) == nullptr)
            ReleasePattern();
        // Without memory the hex block stays in the input; a pattern that
        // stops short is no failure.
        if (bytes != nullptr)
            (void)ReadHexBlock(in_, bytes, static_cast<uint32_t>(size), kBlockStart | kBlockEnd,
                               false);
        const bool ok = Ops::SetBitmapFill(w_, v, bytes, size);
        if (bytes != nullptr) memory.GlobalUnlock(pattern_);
        return ok;
    }

    static Status Row(void* ctx, uint8_t* buffer, uint16_t bytes, bool first, uint16_t packed) {
        Input& in = static_cast<Conversion*>(ctx)->in_;
        return ReadHexBlock(in, buffer, bytes, first ? kBlockStart : 0, packed != 0) ? 1 : 0;
    }

    bool Bitmap(int16_t bits) {
        int16_t v[7];
        if (!Ints(v, 7)) return true;
        uint8_t palette[768] = {}; // what a short palette does not supply is black
        if (bits == 8) (void)ReadHexBlock(in_, palette, 768, kBlockStart | kBlockEnd, false);
        const HexRowReader rows{Row, this};
        return Ops::WriteBitmap(w_, rows, bits, v, palette);
    }

    void ReleasePattern() {
        if (pattern_ != 0) w_.memory().GlobalFree(pattern_);
        pattern_ = 0;
    }

    Input in_;
    ScodlWriter& w_;
    Host host_;
    GlobalHandle pattern_ = 0; // the pattern of the last bitmap fill
};

} // namespace scodl::test::model
