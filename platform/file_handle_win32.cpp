// File handles on Windows: an HFILE is a Win32 file handle as an int, read
// and written with the system's own calls, never through a C runtime
// descriptor (a host built with another C runtime could not share one).
#include "file_handle.h"

#include <cerrno>

#include <windows.h>
#include <winternl.h>

namespace scodl {

namespace {

// The largest transfer of one ReadFile or WriteFile call.
constexpr size_t kLargestTransfer = 1u << 30;

HANDLE Win32Handle(FileHandle h) {
    // Sign-extended, as the system converts an HFILE back to its handle.
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(h));
}

// The errno value nearest to the system's error, for the reason a host is told.
int ErrnoOf(DWORD code) {
    struct Mapping {
        DWORD code;
        int error;
    };
    static constexpr Mapping kMappings[] = {
        {ERROR_DISK_FULL, ENOSPC},         {ERROR_HANDLE_DISK_FULL, ENOSPC},
        {ERROR_ACCESS_DENIED, EACCES},     {ERROR_LOCK_VIOLATION, EACCES},
        {ERROR_SHARING_VIOLATION, EACCES}, {ERROR_INVALID_HANDLE, EBADF},
        {ERROR_BROKEN_PIPE, EPIPE},        {ERROR_NO_DATA, EPIPE},
        {ERROR_NEGATIVE_SEEK, EINVAL},     {ERROR_INVALID_PARAMETER, EINVAL},
    };
    for (const Mapping& m : kMappings)
        if (m.code == code) return m.error;
    return EIO;
}

// Only a file on a disk has positions: the system's answer for a pipe or a
// device is no position.
bool Seekable(HANDLE file) {
    return GetFileType(file) == FILE_TYPE_DISK;
}

} // namespace

FileMode FileModeOf(FileHandle h) {
    // The access the system granted the handle, as a descriptor's flags
    // tell it on POSIX: _lopen(OF_READ) gives a handle that may not be
    // written, OF_WRITE one that may not be read. A handle that may only
    // append is told apart: every write, the colour table rewritten in place
    // too, would land at the end of the file.
    const HANDLE file = Win32Handle(h);
    FileMode m;
    PUBLIC_OBJECT_BASIC_INFORMATION info{};
    ULONG got = 0;
    if (NtQueryObject(file, ObjectBasicInformation, &info, sizeof info, &got) < 0) {
        // A handle that the system knows without telling its access (a
        // console's, on older systems) is taken for both: its first read or
        // write tells. One it does not know is no handle.
        SetLastError(NO_ERROR);
        m.readable = m.writable =
            GetFileType(file) != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR;
        return m;
    }
    const ACCESS_MASK access = info.GrantedAccess;
    m.readable = (access & FILE_READ_DATA) != 0;
    m.writable = (access & (FILE_WRITE_DATA | FILE_APPEND_DATA)) != 0;
    m.appending = (access & FILE_APPEND_DATA) != 0 && (access & FILE_WRITE_DATA) == 0;
    return m;
}

int64_t FileTell(FileHandle h) {
    const HANDLE file = Win32Handle(h);
    LARGE_INTEGER at;
    if (!Seekable(file) || !SetFilePointerEx(file, LARGE_INTEGER{}, &at, FILE_CURRENT)) return -1;
    return at.QuadPart;
}

int64_t FileSeek(FileHandle h, int64_t pos, int& error) {
    const HANDLE file = Win32Handle(h);
    if (!Seekable(file)) {
        error = ESPIPE;
        return -1;
    }
    LARGE_INTEGER to;
    to.QuadPart = pos;
    LARGE_INTEGER at;
    if (!SetFilePointerEx(file, to, &at, FILE_BEGIN)) {
        error = ErrnoOf(GetLastError());
        return -1;
    }
    return at.QuadPart;
}

int64_t FileLength(FileHandle h) {
    const HANDLE file = Win32Handle(h);
    LARGE_INTEGER size;
    if (!Seekable(file) || !GetFileSizeEx(file, &size)) return -1;
    return size.QuadPart;
}

int64_t FileRead(FileHandle h, void* buf, size_t n) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(n < kLargestTransfer ? n : kLargestTransfer);
    if (!ReadFile(Win32Handle(h), buf, want, &got, nullptr)) {
        // The writer of a pipe has closed it: the end of the input.
        return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    }
    return got;
}

int64_t FileWrite(FileHandle h, const void* p, size_t n, int& error) {
    DWORD put = 0;
    const DWORD want = static_cast<DWORD>(n < kLargestTransfer ? n : kLargestTransfer);
    if (!WriteFile(Win32Handle(h), p, want, &put, nullptr)) {
        error = ErrnoOf(GetLastError());
        return -1;
    }
    return put;
}

void FileClose(FileHandle h) {
    CloseHandle(Win32Handle(h));
}

} // namespace scodl
