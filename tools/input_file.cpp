#include "input_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "file_io.h"
#include "interrupt.h"

namespace scodl::tool {

InputFile::~InputFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool InputFile::Open(const std::string& name, std::string& error) {
    if (name == "-") {
        fd_ = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
        if (fd_ < 0 || ::fstat(fd_, &st_) != 0) {
            error = "cannot read standard input: " + std::string(std::strerror(errno));
            return false;
        }
        haveStat_ = S_ISREG(st_.st_mode);
    } else {
        do {
            fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        } while (fd_ < 0 && errno == EINTR && Interrupted() == 0);
        if (fd_ < 0) {
            error = Interrupted() != 0 ? "" : "cannot open '" + name + "': " + std::strerror(errno);
            return false;
        }
        if (::fstat(fd_, &st_) != 0 || S_ISDIR(st_.st_mode)) {
            error = "cannot convert '" + name + "': it is a directory";
            return false;
        }
        haveStat_ = true;
    }
    // A regular file is read from the position it is at.
    return S_ISREG(st_.st_mode) || CopyToScratch(name, error);
}

bool InputFile::CopyToScratch(const std::string& name, std::string& error) {
    const int scratch = MakeScratchFile(error);
    if (scratch < 0) return false;
    const std::string shown = name == "-" ? "standard input" : "'" + name + "'";
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0 && errno == EINTR && Interrupted() == 0) continue;
        if (n < 0 || !WriteAll(scratch, buf, static_cast<size_t>(n))) {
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
    }
    ::close(fd_);
    fd_ = scratch;
    if (::lseek(fd_, 0, SEEK_SET) != 0) {
        error = "cannot read back the copy of " + shown + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace scodl::tool
