// Small file helpers of the tool: whole writes that give way to an
// interrupt, nameless scratch files, and the standard descriptors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace scodl::tool {

// Writes all n bytes. A write that a signal interrupts is retried unless the
// tool has been asked to stop (a reader that takes nothing must not hold the
// tool up). False with errno set on failure.
bool WriteAll(int fd, const char* p, size_t n);

// The folder of scratch files: $TMPDIR, or /tmp.
std::string ScratchFolder();
// A temporary file in the scratch folder, made exclusively under an
// unpredictable name and unlinked at once, so that nothing is left behind
// whatever ends the tool. Returns its descriptor, or -1 with a one-line
// reason in `error`.
int MakeScratchFile(std::string& error);
// Bytes free for an unprivileged user in the file system of `folder`; 0 when
// that can't be had.
uint64_t FreeSpace(const std::string& folder);

// Which of the standard descriptors the tool was started without.
struct StandardDescriptors {
    bool inputClosed = false;
    bool outputClosed = false;
    bool errorClosed = false;
};
// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, before
// the tool opens anything else: otherwise a file the tool makes would take
// that number, and a line meant for standard error would land in it.
StandardDescriptors OpenStandardDescriptors();
// What OpenStandardDescriptors found.
const StandardDescriptors& StartedWith();

// The mode of a new file under the process's umask (0666 less the mask).
mode_t NewFileMode();

// "1.5 GiB", "700 MiB", "12 KiB", "80 bytes".
std::string SizeText(uint64_t bytes);

} // namespace scodl::tool
