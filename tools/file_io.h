// Small file helpers of the tool: whole writes that give way to an
// interrupt, and nameless scratch files.
#pragma once

#include <cstddef>
#include <string>

namespace scodl::tool {

// Writes all n bytes. A write that a signal interrupts is retried unless the
// tool has been asked to stop (a reader that takes nothing must not hold the
// tool up). False with errno set on failure.
bool WriteAll(int fd, const char* p, size_t n);

// A temporary file in $TMPDIR (or /tmp), made exclusively under an
// unpredictable name and unlinked at once, so that nothing is left behind
// whatever ends the tool. Returns its descriptor, or -1 with a one-line
// reason in `error`.
int MakeScratchFile(std::string& error);

} // namespace scodl::tool
