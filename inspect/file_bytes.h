// Loads a SCODL file whole, refusing files larger than the inspector takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace scodl::inspect {

// Larger files are refused: a film recorder file of a single drawing is far
// smaller, and everything read is held in memory.
constexpr size_t MaxFileBytes = 256u << 20;

// Reads the file at path into bytes; on failure returns false with a
// one-line reason ("No such file or directory", "larger than ...").
bool LoadFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& reason,
              size_t limit = MaxFileBytes);

} // namespace scodl::inspect
