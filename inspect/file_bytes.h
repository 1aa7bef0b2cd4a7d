// The bytes of a file to read: a regular file mapped whole, whatever its
// size; a stream (a pipe, a FIFO, a device) copied into a scratch file up to
// a cap, then mapped. The pages the readers have passed are given back, so
// a file of any size is read in constant memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <sys/stat.h>

namespace scodl::inspect {

// A stream has no length to go by, and /dev/zero never ends: more than this
// is refused.
constexpr uint64_t MaxStreamBytes = uint64_t{1} << 30;

struct OpenOptions {
    // Makes a scratch file open for reading and writing (unlinked, or to
    // be unlinked by its maker); -1 with a one-line reason on failure.
    int (*makeScratch)(std::string& error) = nullptr;
    // Writes all n bytes to fd; false with errno set.
    bool (*writeAll)(int fd, const char* p, size_t n) = nullptr;
    // True once the tool has been asked to stop: a wait for a FIFO's writer
    // or a stream's next bytes gives way to it.
    bool (*stopped)() = nullptr;
    uint64_t streamLimit = MaxStreamBytes;
};

class FileBytes {
  public:
    FileBytes() = default;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    ~FileBytes();

    // Opens `path` ("-": standard input, read from the position it is at)
    // and maps it. A named pipe is waited for until its writer comes and
    // read to its end. False with a one-line reason ("No such file or
    // directory", "larger than ...") on failure; the reason is empty when
    // the wait or the copy was stopped.
    bool Open(const std::string& path, const OpenOptions& options, std::string& reason);
    // Takes over `fd`, a regular file (a scratch file that a conversion
    // wrote), and maps it from its start.
    bool Adopt(int fd, std::string& reason);

    std::span<const uint8_t> bytes() const { return {data_ + start_, size_ - start_}; }
    // The file read, with its bytes from Start() on; the descriptor stays
    // this object's.
    int Descriptor() const { return fd_; }
    size_t Start() const { return start_; }
    // The status of the file named, so that an output that is the input can
    // be refused; null for standard input that is not a regular file.
    const struct stat* Identity() const { return haveIdentity_ ? &identity_ : nullptr; }

    // Gives back the mapped pages before `offset` (counted in bytes()) once
    // enough of them have been passed.
    void Passed(size_t offset) const;

  private:
    bool Map(std::string& reason);
    bool CopyStream(const OpenOptions& options, std::string& reason);
    void Close();

    int fd_ = -1;
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;  // of the mapping
    size_t start_ = 0; // where the bytes read begin in it
    mutable size_t released_ = 0;
    struct stat identity_ {};
    bool haveIdentity_ = false;
};

} // namespace scodl::inspect
