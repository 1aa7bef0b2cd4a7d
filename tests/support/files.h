// Files and descriptors for the tests: memory files, whole reads and writes.
#pragma once

#include <string>
#include <sys/types.h>

namespace scodl::test {

// An in-memory file (memfd) holding bytes, at offset 0; the descriptor is
// the caller's.
int MemoryFile(const std::string& bytes);
// A file at `path` holding bytes, opened for reading and writing at offset
// `at`; -1 when it can't be made.
int OpenFileHolding(const std::string& path, const std::string& bytes, off_t at = 0);

// The whole file behind a descriptor from its first byte, whatever the
// descriptor's position, which it leaves as it was.
std::string ReadAll(int fd);
// What a descriptor gives from its position on: the rest of a file, or a
// pipe's or terminal's bytes until its writers are gone.
std::string ReadToEnd(int fd);

// The whole contents of a file; empty when it can't be read.
std::string ReadFile(const std::string& path);
// Makes or truncates a file and writes bytes into it.
void WriteFile(const std::string& path, const std::string& bytes);

// Whether fd is an open descriptor.
bool IsOpen(int fd);
void CloseIfOpen(int fd);

} // namespace scodl::test
