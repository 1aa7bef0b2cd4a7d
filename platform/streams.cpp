#include "streams.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace scodl {

namespace {

bool Readable(int fd) {
    int fl = ::fcntl(fd, F_GETFL);
    if (fl < 0) return false;
    int mode = fl & O_ACCMODE;
    return mode == O_RDONLY || mode == O_RDWR;
}

OpenFault WriteFault(int fd) {
    int fl = ::fcntl(fd, F_GETFL);
    if (fl < 0) return OpenFault::NotWritable;
    int mode = fl & O_ACCMODE;
    if (mode != O_WRONLY && mode != O_RDWR) return OpenFault::NotWritable;
    return (fl & O_APPEND) != 0 ? OpenFault::Appending : OpenFault::None;
}

} // namespace

// ---- input ----

bool InputStream::Open(int fd) {
    if (fd < 0 || !Readable(fd)) return false;
    off_t at = ::lseek(fd, 0, SEEK_CUR);
    fd_ = fd;
    atEnd_ = false;
    pos_ = end_ = 0;
    base_ = at < 0 ? 0 : static_cast<int64_t>(at);
    return true;
}

void InputStream::Close() {
    if (fd_ >= 0) ::close(fd_);
    Release();
}

void InputStream::Release() {
    fd_ = -1;
    atEnd_ = true;
    pos_ = end_ = 0;
}

int InputStream::Refill() {
    if (fd_ < 0 || atEnd_) return EndOfInput;
    base_ += static_cast<int64_t>(end_);
    pos_ = end_ = 0;
    ssize_t n;
    do {
        n = ::read(fd_, buf_, kBufferSize);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        atEnd_ = true; // a failed read ends the input like the end of the file
        return EndOfInput;
    }
    end_ = static_cast<size_t>(n);
    return buf_[pos_++];
}

int64_t InputStream::FileLength(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<int64_t>(st.st_size);
}

// ---- output ----

bool OutputStream::Open(int fd, IoFaults* faults) {
    openFault_ = fd < 0 ? OpenFault::NotWritable : WriteFault(fd);
    if (openFault_ != OpenFault::None) return false;
    off_t at = ::lseek(fd, 0, SEEK_CUR);
    fd_ = fd;
    faults_ = faults;
    failed_ = false;
    error_ = 0;
    base_ = at < 0 ? -1 : static_cast<int64_t>(at);
    len_ = 0;
    cap_ = kBufferSize;
    return true;
}

bool OutputStream::WriteOut(const unsigned char* p, size_t n) {
    while (n > 0) {
        size_t chunk = n;
        if (faults_ != nullptr && faults_->writeBudget >= 0) {
            if (faults_->writeBudget == 0) {
                error_ = ENOSPC; // as a full disk
                return false;
            }
            if (static_cast<int64_t>(chunk) > faults_->writeBudget)
                chunk = static_cast<size_t>(faults_->writeBudget);
        }
        ssize_t w = ::write(fd_, p, chunk);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            error_ = w < 0 ? errno : ENOSPC;
            return false;
        }
        if (faults_ != nullptr && faults_->writeBudget >= 0) faults_->writeBudget -= w;
        p += w;
        n -= static_cast<size_t>(w);
        if (base_ >= 0) base_ += w;
    }
    return true;
}

bool OutputStream::Flush() {
    if (fd_ < 0 || failed_) return false;
    bool ok = WriteOut(buf_, len_);
    len_ = 0;
    if (!ok) {
        // Whatever fitted is in the file; the rest is lost, and so is every
        // later write of this stream.
        failed_ = true;
        cap_ = 0;
    }
    return ok;
}

bool OutputStream::PutSlow(uint8_t b) {
    if (!Flush()) return false;
    buf_[len_++] = b;
    return true;
}

bool OutputStream::Write(const uint8_t* p, size_t n) {
    if (fd_ < 0 || failed_) return false;
    if (n <= cap_ - len_) {
        std::memcpy(buf_ + len_, p, n);
        len_ += n;
        return true;
    }
    if (!Flush()) return false;
    if (n < kBufferSize) {
        std::memcpy(buf_, p, n);
        len_ = n;
        return true;
    }
    if (!WriteOut(p, n)) {
        failed_ = true;
        cap_ = 0;
        return false;
    }
    return true;
}

int64_t OutputStream::Tell() const {
    if (fd_ < 0 || base_ < 0) return -1;
    if (faults_ != nullptr && faults_->failTell) return -1;
    return base_ + static_cast<int64_t>(len_);
}

bool OutputStream::Seek(int64_t pos) {
    if (!Flush()) return false;
    if (pos < 0 || (faults_ != nullptr && faults_->failSeek)) {
        error_ = EINVAL;
        return false;
    }
    off_t at = ::lseek(fd_, static_cast<off_t>(pos), SEEK_SET);
    if (at < 0) {
        error_ = errno;
        return false;
    }
    base_ = static_cast<int64_t>(at);
    return true;
}

bool OutputStream::Close() {
    if (fd_ < 0) return false;
    bool ok = !failed_ && Flush();
    ::close(fd_);
    fd_ = -1;
    cap_ = len_ = 0;
    return ok;
}

bool OutputStream::Release() {
    if (fd_ < 0) return false;
    bool ok = !failed_ && Flush();
    fd_ = -1;
    cap_ = len_ = 0;
    return ok;
}

} // namespace scodl
