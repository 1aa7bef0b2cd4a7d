// A 32-bit xorshift generator: the same numbers from a seed on every machine.
#pragma once

#include <cstdint>

namespace scodl::test {

class Xorshift {
  public:
    explicit Xorshift(uint32_t state) : state_(state) {}
    uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // A number from 0 to n - 1.
    int Pick(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }

  private:
    uint32_t state_;
};

} // namespace scodl::test
