// Text string bytes as UTF-8: each byte becomes the code point U+0000 to
// U+00FF of the same value, so that any bytes give valid UTF-8 and the
// bytes can be had back from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace scodl::inspect {

inline std::string Latin1AsUtf8(std::span<const uint8_t> text, size_t limit = SIZE_MAX) {
    std::string s;
    const size_t n = text.size() < limit ? text.size() : limit;
    s.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t b = text[i];
        if (b < 0x80) {
            s.push_back(static_cast<char>(b));
        } else {
            s.push_back(static_cast<char>(0xC0 | (b >> 6)));
            s.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return s;
}

} // namespace scodl::inspect
