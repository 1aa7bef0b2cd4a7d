// The x87 precision control set as a host may set it before it calls the
// filter: 64 bits (the C runtimes of Linux and mingw-w64), 53 (a Windows
// process, whose DLLs inherit it) and 24. Where there is no x87, one
// setting stands for all and changes nothing.
#pragma once

#include <cstdint>
#include <vector>

namespace scodl::test {

struct PrecisionControl {
    const char* name;
    uint16_t word;
};

#if defined(__i386__) || defined(__x86_64__)
inline const std::vector<PrecisionControl>& PrecisionControls() {
    static const std::vector<PrecisionControl> all = {
        {"x87 at 64 bits", 0x37f}, {"x87 at 53 bits", 0x27f}, {"x87 at 24 bits", 0x07f}};
    return all;
}

// Sets the control word for its lifetime.
class ControlWordScope {
  public:
    explicit ControlWordScope(uint16_t word) {
        __asm__ volatile("fnstcw %0" : "=m"(saved_));
        __asm__ volatile("fldcw %0" : : "m"(word));
    }
    ~ControlWordScope() { __asm__ volatile("fldcw %0" : : "m"(saved_)); }
    ControlWordScope(const ControlWordScope&) = delete;
    ControlWordScope& operator=(const ControlWordScope&) = delete;

  private:
    uint16_t saved_ = 0;
};
#else
inline const std::vector<PrecisionControl>& PrecisionControls() {
    static const std::vector<PrecisionControl> all = {{"no x87", 0}};
    return all;
}
class ControlWordScope {
  public:
    explicit ControlWordScope(uint16_t) {}
};
#endif

} // namespace scodl::test
