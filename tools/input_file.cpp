// The metafile a conversion reads; streams copied to a scratch file.
#include "input_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "file_io.h"
#include "interrupt.h"
#include "standard_output.h"

namespace scodl::tool {

// Closes whichever descriptor is held by then: the opened file, the duplicate of standard input or
// the scratch copy.
InputFile::~InputFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool InputFile::Open(const std::string& name, uint64_t streamLimit, std::string& error) {
    if (name == "-") {
        // A duplicate lets the destructor close its own descriptor and leave standard input open.
        // Both share one file position, so input already consumed by an earlier program stays
        // consumed.
        fd_ = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
        if (fd_ < 0 || ::fstat(fd_, &st_) != 0) {
            error = "cannot read standard input: " + std::string(std::strerror(errno));
            return false;
        }
        haveStat_ = S_ISREG(st_.st_mode);
    } else {
        // A named pipe without a writer blocks the open; an interrupt ends it.
        do {
            // A signal that did not ask the tool to stop only restarts the open.
            fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        } while (fd_ < 0 && errno == EINTR && Interrupted() == 0);
        if (fd_ < 0) {
            error = Interrupted() != 0
                        ? ""
                        : "cannot open " + Quoted(name) + ": " + std::strerror(errno);
            return false;
        }
        // Opening a directory for reading succeeds, so it has to be turned away here.
        if (::fstat(fd_, &st_) != 0 || S_ISDIR(st_.st_mode)) {
            error = "cannot convert " + Quoted(name) + ": it is a directory";
            return false;
        }
        haveStat_ = true;
    }
    // A regular file is read from the position it is at.
    if (S_ISREG(st_.st_mode)) {
        const off_t at = ::lseek(fd_, 0, SEEK_CUR);
        // Counts from the current position: a 1000-byte file already read up to 200 has 800 left.
        // A position at or past the end, or one that cannot be told, gives 0.
        size_ = at >= 0 && at < st_.st_size ? static_cast<uint64_t>(st_.st_size - at) : 0;
        return true;
    }
    return CopyToScratch(name, streamLimit, error);
}

// On failure fd_ still holds the stream, or the scratch file if only the rewind failed, and the
// destructor closes it. st_ keeps the stream's status even after a successful copy.
bool InputFile::CopyToScratch(const std::string& name, uint64_t limit, std::string& error) {
    const int scratch = MakeScratchFile(error);
    if (scratch < 0) return false;
    const std::string shown = name == "-" ? "standard input" : Quoted(name);
    char buf[65536];
    uint64_t copied = 0;
    for (;;) {
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n == 0) break;
        // With a stop noted, the interrupted read falls through to the failure branch below, which
        // clears the error.
        if (n < 0 && errno == EINTR && Interrupted() == 0) continue;
        // Checked before writing, so a stream of exactly the limit passes: with a limit of 100 and
        // 60 copied, 40 more bytes are taken and 41 are refused.
        if (n > 0 && copied + static_cast<uint64_t>(n) > limit) {
            // An endless stream (/dev/zero, yes) would fill the disk.
            error = shown + " is longer than the " + SizeText(limit) +
                    " that scodl copies from a stream (--max-input SIZE changes it)";
            ::close(scratch);
            return false;
        }
        if (n < 0 || !WriteAll(scratch, buf, static_cast<size_t>(n))) {
            // Saved first, because the calls below may overwrite errno.
            const int cause = errno;
            if (Interrupted() != 0)
                error.clear();
            else if (n < 0)
                error = "cannot read " + shown + ": " + std::strerror(cause);
            else
                error = "cannot copy " + shown + " into a temporary file: " + std::strerror(cause);
            ::close(scratch);
            return false;
        }
        copied += static_cast<uint64_t>(n);
    }
    ::close(fd_);
    fd_ = scratch;
    size_ = copied;
    // Writing left the position at the end, where the filter would find nothing to read.
    if (::lseek(fd_, 0, SEEK_SET) != 0) {
        error = "cannot read back the copy of " + shown + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace scodl::tool
