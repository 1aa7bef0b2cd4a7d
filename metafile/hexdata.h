// Hex data blocks: pairs of hex digits between "<" and ">", plain or in the
// run-length packed form, decoded straight into the caller's buffer.
#pragma once

#include <cstdint>

#include "../platform/status.h"
#include "../platform/streams.h"
#include "lexer.h"

namespace scodl {

constexpr uint16_t HexBlockGoesOn = 0; // the data of a block already begun
constexpr uint16_t HexBlockStart = 1;  // the data must begin with "<"
constexpr uint16_t HexBlockEnd = 2;    // consume through the closing ">" after the data
constexpr uint16_t HexBlockWhole = HexBlockStart | HexBlockEnd;

[[nodiscard]] Status ReadHexByte(InputStream& in, uint8_t* value);
// Decodes exactly `bytes` bytes into buffer (never more); 0 when the data
// ends first or the opening "<" is missing.
// A packed run that runs over the end of the buffer is cut, and noted.
[[nodiscard]] Status ReadHexBlock(InputStream& in, uint8_t* buffer, uint16_t bytes, uint16_t mode,
                                  uint16_t packed, const LossLog& log = {});

} // namespace scodl
