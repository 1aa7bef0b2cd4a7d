// The exit statuses of the tool; an interrupt ends it with 128 + the signal.
#pragma once

namespace scodl::tool {

constexpr int ExitConverted = 0; // everything asked for was done
constexpr int ExitFailed = 1;    // a conversion (or a check, a render) failed
constexpr int ExitUsage = 2;     // a usage error, or a file that cannot be opened

} // namespace scodl::tool
