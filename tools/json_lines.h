// The JSON lines the tool writes for scripts: names a script can open, and
// text that is valid UTF-8 whatever the names hold.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "scodl/outcome.hpp"

namespace scodl::tool {

// Sets line[key] to the name (with U+FFFD for bytes that are not UTF-8)
// and, when the name is not valid UTF-8, line[key + "_bytes"] to its bytes,
// one number each, from which a script can make the name again.
void PutName(nlohmann::json& line, const std::string& key, const std::string& name);

// Each kind of loss with its count, by the kinds' names for scripts.
nlohmann::json LossesJson(const Losses& lost);

// The line as compact text, any byte that is not UTF-8 replaced.
std::string JsonText(const nlohmann::json& line);

} // namespace scodl::tool
