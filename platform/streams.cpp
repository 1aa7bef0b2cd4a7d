// The buffered input and output streams on a host's file handle.
#include "streams.h"

#include <cerrno>
#include <cstring>

#include "file_handle.h"

namespace scodl {

namespace {

bool Readable(int fd) {
    return FileModeOf(fd).readable;
}

// Writability is tested first, so a descriptor that is appending but not writable reports
// NotWritable.
OpenFault WriteFault(int fd) {
    const FileMode mode = FileModeOf(fd);
    if (!mode.writable) return OpenFault::NotWritable;
    return mode.appending ? OpenFault::Appending : OpenFault::None;
}

} // namespace

// ---- input ----

bool InputStream::Open(int fd) {
    if (fd < 0 || !Readable(fd)) return false;
    int64_t at = FileTell(fd);
    fd_ = fd;
    atEnd_ = false;
    pos_ = end_ = 0;
    // Where no position can be had, Tell() counts from 0, the first byte read through this stream.
    base_ = at < 0 ? 0 : static_cast<int64_t>(at);
    return true;
}

// Release() sets fd_ to -1, so a second Close() closes nothing.
void InputStream::Close() {
    if (fd_ >= 0) FileClose(fd_);
    Release();
}

void InputStream::Release() {
    fd_ = -1;
    atEnd_ = true;
    pos_ = end_ = 0;
}

int InputStream::Refill() {
    if (fd_ < 0 || atEnd_) return EndOfInput;
    // The spent buffer's length moves into base_ before end_ is cleared, which keeps Tell()
    // continuous: base 100 and 65536 bytes read give a new base of 65636.
    base_ += static_cast<int64_t>(end_);
    pos_ = end_ = 0;
    const int64_t n = FileRead(fd_, buf_, kBufferSize);
    if (n <= 0) {
        atEnd_ = true; // a failed read ends the input like the end of the file
        return EndOfInput;
    }
    end_ = static_cast<size_t>(n);
    return buf_[pos_++];
}

int64_t InputStream::FileLength(int fd) {
    return scodl::FileLength(fd);
}

// ---- output ----

bool OutputStream::Open(int fd, IoFaults* faults) {
    openFault_ = fd < 0 ? OpenFault::NotWritable : WriteFault(fd);
    if (openFault_ != OpenFault::None) return false;
    int64_t at = FileTell(fd);
    fd_ = fd;
    faults_ = faults;
    failed_ = false;
    error_ = 0;
    // An unknown position stays -1 through every write-out, until a Seek() that succeeds sets it.
    base_ = at < 0 ? -1 : static_cast<int64_t>(at);
    len_ = 0;
    cap_ = kBufferSize;
    return true;
}

// Loops because a write may take fewer bytes than asked. With a budget of 10 and n = 25, the first
// pass writes 10, and the second finds 0 left and fails with ENOSPC.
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
        int error = 0;
        const int64_t w = FileWrite(fd_, p, chunk, error);
        if (w <= 0) {
            // A write of 0 bytes counts as a full disk; retrying it could loop forever.
            error_ = w < 0 ? error : ENOSPC;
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
        // With cap_ and len_ both 0, the inline Put() always falls through to PutSlow(), where
        // Flush() refuses, and Room() gives 0.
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
    // The buffer is empty here, so a block of kBufferSize or more can go out straight from the
    // caller's memory without overtaking earlier bytes.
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
    // Buffered bytes belong at the old position, so they go out before the move. A seek that fails
    // sets error_ but not failed_, and the stream can still be written.
    if (!Flush()) return false;
    if (pos < 0 || (faults_ != nullptr && faults_->failSeek)) {
        error_ = EINVAL;
        return false;
    }
    int error = 0;
    const int64_t at = FileSeek(fd_, pos, error);
    if (at < 0) {
        error_ = error;
        return false;
    }
    base_ = static_cast<int64_t>(at);
    return true;
}

bool OutputStream::Close() {
    if (fd_ < 0) return false;
    // An earlier failure makes the result false, yet the descriptor is closed either way.
    bool ok = !failed_ && Flush();
    FileClose(fd_);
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
