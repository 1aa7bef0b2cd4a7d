// The result of the filter's operations: 1 for success, 0 for failure. A
// caller that drops one on purpose says so with (void).
#pragma once

#include <cstdint>

namespace scodl {

using Status = uint16_t;

} // namespace scodl
