// Checked writes to standard output, and the tool's one-line messages.
#include "standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "exit_status.h"
#include "file_io.h"
#include "interrupt.h"

namespace scodl::tool {

CheckedOutput::int_type CheckedOutput::overflow(int_type c) {
    if (!Drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

bool CheckedOutput::Drain() {
    const size_t n = static_cast<size_t>(pptr() - pbase());
    setp(buf_, buf_ + sizeof buf_);
    if (error_ != 0) return false;
    if (n == 0 || WriteAll(fd_, buf_, n)) return true;
    error_ = errno != 0 ? errno : EIO;
    return false;
}

bool StandardOutputOpen(int& error) {
    if (StartedWith().outputClosed) {
        error = EBADF;
        return false;
    }
    if (::fcntl(STDOUT_FILENO, F_GETFL) >= 0) return true;
    error = errno;
    return false;
}

int CannotWriteStandardOutput(int error) {
    if (error == EPIPE) {
        StopForClosedOutput();
        return ExitFailed;
    }
    return Fail("cannot write 'standard output': " + std::string(std::strerror(error)), ExitFailed);
}

int Fail(const std::string& message, int status) {
    std::fprintf(stderr, "scodl: %s\n", message.c_str());
    return status;
}

namespace {

// The length of the UTF-8 sequence of more than one byte at p (at most
// `left` bytes) with its code point in c, or 0 when it is none: no overlong
// forms, surrogates or code points past U+10FFFF.
size_t Utf8Character(const unsigned char* p, size_t left, uint32_t& c) {
    const size_t n = p[0] >= 0xF0 && p[0] < 0xF5 ? 4 : p[0] >= 0xE0 ? 3 : p[0] >= 0xC2 ? 2 : 0;
    if (n == 0 || n > left) return 0;
    c = p[0] & (0xFF >> (n + 1));
    for (size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        c = c << 6 | (p[i] & 0x3F);
    }
    if ((n == 3 && c < 0x800) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
        (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return n;
}

// The length of the valid UTF-8 character of printable code points at p,
// or 0.
size_t PrintableCharacter(const unsigned char* p, size_t left) {
    if (p[0] >= 0x20 && p[0] < 0x7F) return 1;
    uint32_t c = 0;
    const size_t n = p[0] < 0x80 ? 0 : Utf8Character(p, left, c);
    return c >= 0x80 && c < 0xA0 ? 0 : n; // nor the C1 controls
}

bool Plain(const std::string& name) {
    const auto* p = reinterpret_cast<const unsigned char*>(name.data());
    for (size_t i = 0; i < name.size();) {
        const size_t n = PrintableCharacter(p + i, name.size() - i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// $'...' with the escapes of the shell: \n, \t, \r, \\, \', and \xHH for
// every other byte that is no printable character.
std::string Escaped(const std::string& name) {
    std::string out = "$'";
    const auto* p = reinterpret_cast<const unsigned char*>(name.data());
    for (size_t i = 0; i < name.size();) {
        const size_t n = PrintableCharacter(p + i, name.size() - i);
        if (n > 0 && p[i] != '\\' && p[i] != '\'') {
            out.append(name, i, n);
            i += n;
            continue;
        }
        const unsigned char c = p[i++];
        if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\\')
            out += "\\\\";
        else if (c == '\'')
            out += "\\'";
        else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out + "'";
}

} // namespace

bool ValidUtf8(const std::string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        uint32_t c = 0;
        const size_t n = p[i] < 0x80 ? 1 : Utf8Character(p + i, text.size() - i, c);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string Shown(const std::string& name) {
    if (name == "-") return "standard input";
    return Plain(name) ? name : Escaped(name);
}

std::string Quoted(const std::string& name) {
    return Plain(name) ? "'" + name + "'" : Escaped(name);
}

std::string CannotOpen(const std::string& name, const std::string& reason) {
    return name == "-" ? "cannot read standard input: " + reason
                       : "cannot open " + Quoted(name) + ": " + reason;
}

} // namespace scodl::tool
