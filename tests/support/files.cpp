// Files and descriptors for the tests, on the POSIX calls.
#include "files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace scodl::test {

namespace {

// write may take fewer bytes than it is given, so the rest is offered again from where it stopped.
// False means an error or a write of nothing; the bytes already taken stay in the file.
bool WriteWhole(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
        if (w <= 0) return false;
        done += static_cast<size_t>(w);
    }
    return true;
}

} // namespace

int MemoryFile(const std::string& bytes) {
#ifdef __EMSCRIPTEN__
    // WebAssembly has no memfd; its file system is in memory already: a
    // file there, unlinked once open.
    static unsigned made = 0;
    // The counter gives each file of this process a name of its own.
    const std::string path = "/tmp/scodl-test-" + std::to_string(made++);
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return -1;
    unlink(path.c_str());
#else
    int fd = memfd_create("scodl-test", 0);
    if (fd < 0) return -1;
#endif
    WriteWhole(fd, bytes);
    // The writes left the offset at the end, where a read would find nothing.
    lseek(fd, 0, SEEK_SET);
    return fd;
}

int OpenFileHolding(const std::string& path, const std::string& bytes, off_t at) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return -1;
    if (!WriteWhole(fd, bytes)) return -1;
    lseek(fd, at, SEEK_SET);
    return fd;
}

std::string ReadAll(int fd) {
    std::string out;
    char buf[65536];
    ssize_t n;
    off_t at = 0;
    // pread takes its own offset, so the descriptor's position, which duplicates of it share,
    // doesn't move.
    while ((n = pread(fd, buf, sizeof buf, at)) > 0) {
        out.append(buf, static_cast<size_t>(n));
        at += n;
    }
    return out;
}

std::string ReadToEnd(int fd) {
    std::string out;
    char buf[65536];
    ssize_t n;
    // A terminal whose other side is closed ends with EIO.
    while ((n = read(fd, buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(n));
    return out;
}

std::string ReadFile(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    // Reading from a fresh descriptor's position, 0, gives the whole file.
    std::string bytes = ReadToEnd(fd);
    close(fd);
    return bytes;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    WriteWhole(fd, bytes);
    close(fd);
}

bool IsOpen(int fd) {
    // F_GETFD only asks for the descriptor's flags, so the test changes nothing; it fails on a
    // number that isn't open.
    return fcntl(fd, F_GETFD) != -1;
}

void CloseIfOpen(int fd) {
    if (IsOpen(fd)) close(fd);
}

} // namespace scodl::test
