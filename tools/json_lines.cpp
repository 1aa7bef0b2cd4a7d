// Names and text of the tool's JSON lines.
#include "json_lines.h"

#include <cstdint>

namespace scodl::tool {

namespace {

// The length of the UTF-8 sequence at p (at most `left` bytes), or 0 when
// it is none: no overlong forms, surrogates or code points past U+10FFFF.
size_t Utf8Length(const unsigned char* p, size_t left) {
    if (p[0] < 0x80) return 1;
    const size_t n = p[0] >= 0xF0 && p[0] < 0xF5 ? 4 : p[0] >= 0xE0 ? 3 : p[0] >= 0xC2 ? 2 : 0;
    if (n == 0 || n > left) return 0;
    uint32_t c = p[0] & (0xFF >> (n + 1));
    for (size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        c = c << 6 | (p[i] & 0x3F);
    }
    if ((n == 3 && c < 0x800) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
        (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return n;
}

bool ValidUtf8(const std::string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        const size_t n = Utf8Length(p + i, text.size() - i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

} // namespace

void PutName(nlohmann::json& line, const std::string& key, const std::string& name) {
    line[key] = name;
    if (ValidUtf8(name)) return;
    nlohmann::json bytes = nlohmann::json::array();
    for (const char c : name)
        bytes.push_back(static_cast<unsigned char>(c));
    line[key + "_bytes"] = bytes;
}

std::string JsonText(const nlohmann::json& line) {
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace scodl::tool
