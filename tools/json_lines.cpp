// Names and text of the tool's JSON lines.
#include "json_lines.h"

#include "standard_output.h"

namespace scodl::tool {

void PutName(nlohmann::json& line, const std::string& key, const std::string& name) {
    line[key] = name;
    if (ValidUtf8(name)) return;
    nlohmann::json bytes = nlohmann::json::array();
    // Where char is signed, the byte 0xFF would otherwise be stored as -1 instead of 255.
    for (const char c : name)
        bytes.push_back(static_cast<unsigned char>(c));
    line[key + "_bytes"] = bytes;
}

nlohmann::json LossesJson(const Losses& lost) {
    nlohmann::json kinds = nlohmann::json::object();
    // Kinds with a count of zero are left out, so a conversion without losses gives an empty
    // object, not null.
    for (int k = 0; k < kLossKinds; ++k)
        if (const uint64_t n = lost.Count(static_cast<LossKind>(k)))
            kinds[LossKindName(static_cast<LossKind>(k))] = n;
    return kinds;
}

std::string JsonText(const nlohmann::json& line) {
    // The replace handler matters: the library's default throws on invalid UTF-8.
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace scodl::tool
