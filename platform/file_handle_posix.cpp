// File handles on POSIX: the descriptor calls.
#include "file_handle.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace scodl {

FileMode FileModeOf(FileHandle h) {
    FileMode m;
    const int fl = ::fcntl(h, F_GETFL);
    // A descriptor that isn't open fails here and is reported with all three flags false.
    if (fl < 0) return m;
    // The access mode is a field to compare, not bits to test: O_RDONLY is 0 on Linux, so an &
    // with it would never be true.
    const int access = fl & O_ACCMODE;
    m.readable = access == O_RDONLY || access == O_RDWR;
    m.writable = access == O_WRONLY || access == O_RDWR;
    m.appending = (fl & O_APPEND) != 0;
    return m;
}

int64_t FileTell(FileHandle h) {
    const off_t at = ::lseek(h, 0, SEEK_CUR);
    return at < 0 ? -1 : static_cast<int64_t>(at);
}

int64_t FileSeek(FileHandle h, int64_t pos, int& error) {
    const off_t at = ::lseek(h, static_cast<off_t>(pos), SEEK_SET);
    if (at < 0) {
        error = errno;
        return -1;
    }
    return static_cast<int64_t>(at);
}

int64_t FileLength(FileHandle h) {
    struct stat st;
    // For a pipe or terminal st_size gives no usable length, so a regular file is required.
    if (::fstat(h, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<int64_t>(st.st_size);
}

int64_t FileRead(FileHandle h, void* buf, size_t n) {
    ssize_t got;
    do {
        // EINTR means nothing was transferred yet, so repeating the call loses no bytes.
        got = ::read(h, buf, n);
    } while (got < 0 && errno == EINTR);
    return got;
}

int64_t FileWrite(FileHandle h, const void* p, size_t n, int& error) {
    ssize_t w;
    do {
        w = ::write(h, p, n);
    } while (w < 0 && errno == EINTR);
    // On success error keeps its old value; a short count goes back to the caller as it is.
    if (w < 0) error = errno;
    return w;
}

void FileClose(FileHandle h) {
    ::close(h);
}

} // namespace scodl
