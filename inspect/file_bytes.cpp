#include "file_bytes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace scodl::inspect {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

std::string TooLarge(size_t limit) {
    if (limit >= (1u << 20) && limit % (1u << 20) == 0)
        return "larger than the " + std::to_string(limit >> 20) + " MiB that scodl reads";
    return "larger than the " + std::to_string(limit) + " bytes that scodl reads";
}

} // namespace

bool LoadFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& reason,
              size_t limit) {
    bytes.clear();
    // Not blocking on the open: a named pipe without a writer must not hang.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        reason = std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        reason = std::strerror(EISDIR);
        ::close(fd);
        return false;
    }
    if (S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_size) > limit) {
        reason = TooLarge(limit);
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::unique_ptr<std::FILE, FileCloser> f(::fdopen(fd, "rb"));
    if (!f) {
        reason = std::strerror(errno);
        ::close(fd);
        return false;
    }
    errno = 0;
    // Read in blocks rather than trusting a size taken beforehand: pipes and
    // devices have none, and a file may grow while it is read.
    constexpr size_t kBlock = 1u << 16;
    size_t have = 0;
    for (;;) {
        if (have > limit) break;
        bytes.resize(have + kBlock);
        const size_t got = std::fread(bytes.data() + have, 1, kBlock, f.get());
        have += got;
        if (got < kBlock) break;
    }
    bytes.resize(have);
    if (std::ferror(f.get())) {
        reason = std::strerror(errno != 0 ? errno : EIO);
        bytes.clear();
        return false;
    }
    if (have > limit) {
        reason = TooLarge(limit);
        bytes.clear();
        bytes.shrink_to_fit();
        return false;
    }
    return true;
}

} // namespace scodl::inspect
