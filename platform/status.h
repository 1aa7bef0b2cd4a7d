// The result of the filter's operations: 1 for success, 0 for failure, as
// a type that the compiler will not let a caller drop without a word. A
// caller that drops one on purpose says so with (void).
#pragma once

#include <cstdint>

namespace scodl {

class [[nodiscard]] Status {
  public:
    constexpr Status(uint16_t value) : value_(value) {} // NOLINT: 0 and 1 are statuses
    // The 16-bit value the entry points return.
    constexpr operator uint16_t() const { return value_; } // NOLINT

  private:
    uint16_t value_;
};

// A command that is dropped (an argument missing) or does nothing: the
// conversion goes on, as after one that succeeded.
inline constexpr Status kCarryOn = 1;

} // namespace scodl
