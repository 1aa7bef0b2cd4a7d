// The bytes of a SCODL file: a regular file mapped, a stream copied to a scratch file.
#include "file_bytes.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace scodl::inspect {

namespace {

// Pages are given back in steps of this many bytes.
constexpr size_t kReleaseStep = size_t{32} << 20;

// Names the limit in the largest unit that divides it exactly: 1 << 30 is 1 GiB, one and a half
// times that is 1536 MiB, and 1000 stays in bytes.
std::string TooLarge(uint64_t limit) {
    if (limit >= (1u << 30) && limit % (1u << 30) == 0)
        return "larger than the " + std::to_string(limit >> 30) +
               " GiB that scodl reads from a stream";
    if (limit >= (1u << 20) && limit % (1u << 20) == 0)
        return "larger than the " + std::to_string(limit >> 20) +
               " MiB that scodl reads from a stream";
    return "larger than the " + std::to_string(limit) + " bytes that scodl reads from a stream";
}

bool Stopped(const OpenOptions& o) {
    return o.stopped != nullptr && o.stopped();
}

} // namespace

FileBytes::~FileBytes() {
    Close();
}

// Leaves the object as if new but for the identity, which Open and Adopt reset themselves. The
// mapping goes before size_ is cleared, as munmap needs its length.
void FileBytes::Close() {
    if (data_ != nullptr) ::munmap(const_cast<uint8_t*>(data_), size_);
    data_ = nullptr;
    size_ = start_ = released_ = 0;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool FileBytes::Open(const std::string& path, const OpenOptions& options, std::string& reason) {
    Close();
    haveIdentity_ = false;
    if (path == "-") {
        // A duplicate, so that Close does not close the process's own standard input. It shares
        // that descriptor's file position, which the lseek below relies on.
        fd_ = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    } else {
        // Blocking: a named pipe is read once its writer has come.
        do {
            fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        } while (fd_ < 0 && errno == EINTR && !Stopped(options));
    }
    if (fd_ < 0) {
        reason = Stopped(options) ? "" : std::strerror(errno);
        return false;
    }
    if (::fstat(fd_, &identity_) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (S_ISDIR(identity_.st_mode)) {
        reason = std::strerror(EISDIR);
        return false;
    }
    haveIdentity_ = path != "-" || S_ISREG(identity_.st_mode);
    if (!S_ISREG(identity_.st_mode)) return CopyStream(options, reason);
    if (path == "-") {
        const off_t at = ::lseek(fd_, 0, SEEK_CUR);
        // A mapping can begin only at a page boundary, so the whole file is mapped and start_
        // skips what was already read. A failed lseek counts as position 0.
        start_ = at > 0 ? static_cast<size_t>(at) : 0;
    }
    return Map(reason);
}

// The descriptor belongs to this object even when mapping fails; Close closes it later.
bool FileBytes::Adopt(int fd, std::string& reason) {
    Close();
    haveIdentity_ = false;
    fd_ = fd;
    return Map(reason);
}

bool FileBytes::Map(std::string& reason) {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    size_ = static_cast<size_t>(st.st_size);
    // A position beyond the end would make size_ - start_ wrap around in bytes().
    if (start_ > size_) start_ = size_;
    // mmap refuses a length of 0. An empty file succeeds with data_ null and no bytes.
    if (size_ == 0) return true;
    void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
    if (p == MAP_FAILED) {
        reason = std::strerror(errno);
        size_ = start_ = 0;
        return false;
    }
    data_ = static_cast<const uint8_t*>(p);
    ::madvise(p, size_, MADV_SEQUENTIAL);
    return true;
}

bool FileBytes::CopyStream(const OpenOptions& options, std::string& reason) {
    if (options.makeScratch == nullptr || options.writeAll == nullptr) {
        reason = "a stream needs a scratch file to be read";
        return false;
    }
    const int scratch = options.makeScratch(reason);
    if (scratch < 0) return false;
    char buf[65536];
    uint64_t total = 0;
    for (;;) {
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0 && errno == EINTR && !Stopped(options)) continue;
        if (n < 0) {
            reason = Stopped(options) ? "" : std::strerror(errno);
            ::close(scratch);
            return false;
        }
        total += static_cast<uint64_t>(n);
        // Tested before the write, so the scratch file never grows past the limit; a stream of
        // exactly that size is accepted.
        if (total > options.streamLimit) {
            reason = TooLarge(options.streamLimit);
            ::close(scratch);
            return false;
        }
        if (!options.writeAll(scratch, buf, static_cast<size_t>(n))) {
            reason = std::string("cannot copy it into a temporary file: ") + std::strerror(errno);
            ::close(scratch);
            return false;
        }
    }
    ::close(fd_);
    // The scratch file takes the stream's place only once the copy is complete. Until then each
    // failure closes it here, and fd_ still holds the stream.
    fd_ = scratch;
    start_ = 0;
    return Map(reason);
}

// Const because the bytes stay readable: a page given back is read from the file again when
// touched. Only the mutable released_ changes.
void FileBytes::Passed(size_t offset) const {
    if (data_ == nullptr) return;
    const size_t at = start_ + offset;
    if (at >= released_ && at - released_ < kReleaseStep) return;
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    if (at < released_) {
        // A new pass over the bytes: what it passes is given back anew.
        released_ = at / page * page;
        return;
    }
    // Rounded down, so the page that holds the current offset stays. With pages of 4096 bytes,
    // 33556000 becomes 33554432.
    const size_t upTo = at / page * page;
    ::madvise(const_cast<uint8_t*>(data_) + released_, upTo - released_, MADV_DONTNEED);
    released_ = upTo;
}

} // namespace scodl::inspect
