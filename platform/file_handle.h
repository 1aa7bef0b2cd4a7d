// The file handles a host hands the filter, and the system calls that the
// streams make on them: POSIX descriptors on Linux, HFILE (a Win32 file
// handle as an int) on Windows. One implementation per platform, chosen when
// the library is built.
#pragma once

#include <cstddef>
#include <cstdint>

namespace scodl {

// A descriptor, or an HFILE on Windows; negative: none.
using FileHandle = int;

// What a handle was opened for, as far as the platform tells.
struct FileMode {
    bool readable = false;
    bool writable = false;
    // Every write lands at the end of the file, whatever the position.
    bool appending = false;
};
FileMode FileModeOf(FileHandle h);

// The handle's position; -1 when it has none (a pipe).
int64_t FileTell(FileHandle h);
// Moves to pos from the start of the file; returns the new position, or -1
// with error set to an errno value.
int64_t FileSeek(FileHandle h, int64_t pos, int& error);
// The length of the file behind the handle; -1 when it has none (a pipe, a
// terminal, a device).
int64_t FileLength(FileHandle h);

// Reads at most n bytes: the count read, 0 at the end of the file, -1 on a
// failed read. An interrupted call is made again.
int64_t FileRead(FileHandle h, void* buf, size_t n);
// Writes at most n bytes: the count written, or -1 with error set to an
// errno value. An interrupted call is made again.
int64_t FileWrite(FileHandle h, const void* p, size_t n, int& error);

void FileClose(FileHandle h);

} // namespace scodl
