// Fixed-width arithmetic of the filter: 16-bit wrap-around and truncating
// division written on purpose, so that no result depends on undefined
// behaviour of signed overflow.
#pragma once

#include <cstdint>

namespace scodl {

// The low 16 bits of v as a signed 16-bit value (two's complement wrap).
constexpr int16_t Wrap16(int64_t v) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(v) & 0xFFFFu));
}

// The low 32 bits of v as a signed 32-bit value.
constexpr int32_t Wrap32(int64_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v) & 0xFFFFFFFFu));
}

// 16-bit signed sum and difference, wrapping as the 16-bit machine did.
constexpr int16_t Add16(int16_t a, int16_t b) {
    return Wrap16(int32_t{a} + int32_t{b});
}
constexpr int16_t Sub16(int16_t a, int16_t b) {
    return Wrap16(int32_t{a} - int32_t{b});
}

// 16-bit signed division truncating toward zero; -32768 / -1 wraps to
// -32768 and a zero divisor is the caller's to prevent.
constexpr int16_t Div16(int16_t a, int16_t b) {
    return Wrap16(int32_t{a} / int32_t{b});
}

// 32-bit signed division truncating toward zero, without the INT32_MIN / -1 trap.
constexpr int32_t Div32(int32_t a, int32_t b) {
    return Wrap32(int64_t{a} / int64_t{b});
}

// Big-endian halves of a 16-bit value.
constexpr uint8_t High8(int32_t v) {
    return static_cast<uint8_t>((static_cast<uint32_t>(v) >> 8) & 0xFFu);
}
constexpr uint8_t Low8(int32_t v) {
    return static_cast<uint8_t>(static_cast<uint32_t>(v) & 0xFFu);
}
// The low 16 bits of v at `at`, big-endian, as every word of a SCODL record.
constexpr void PutWord(uint8_t* at, int32_t v) {
    at[0] = High8(v);
    at[1] = Low8(v);
}

} // namespace scodl
