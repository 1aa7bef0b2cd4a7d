// Buffered binary streams on an open file descriptor, standing in for the
// C library streams made on a DOS handle. Reading and writing start at the
// descriptor's current position; nothing is reopened or truncated.
//
// The input stream is the filter's hot path: Get() is an inline read from the
// buffer, and Tell() is computed from the buffer, so neither costs a system
// call per byte.
#pragma once

#include <cstddef>
#include <cstdint>

namespace scodl {

constexpr int EndOfInput = -1;

// Faults that tests inject into the output side: a descriptor that takes only
// so many more bytes (then fails as a full disk does), a position that can't
// be taken, a seek that fails.
struct IoFaults {
    int64_t writeBudget = -1; // bytes that may still be written; -1 = no limit
    bool failTell = false;
    bool failSeek = false;
};

class InputStream {
  public:
    static constexpr size_t kBufferSize = 64 * 1024;

    // Mode "rb": the descriptor must be open for reading.
    bool Open(int fd);
    bool IsOpen() const { return fd_ >= 0; }
    // Closes the stream and its descriptor.
    void Close();
    // Forgets the stream and leaves the descriptor open for its owner.
    void Release();

    // One byte, 0 to 255, or EndOfInput at the end of the file or on a
    // failed read.
    int Get() { return pos_ < end_ ? buf_[pos_++] : Refill(); }
    // One character of pushback: c must be the character just read.
    void Unget(int c) {
        if (c != EndOfInput && pos_ > 0) --pos_;
    }
    // The stream's position in the file, as ftell gives it.
    int64_t Tell() const { return base_ + static_cast<int64_t>(pos_); }

    // Readers that step through the buffer in place: the unread bytes are
    // [Next(), End()), and MoveTo(p) with p in that range (or at End())
    // consumes the bytes before p. At least kPadding readable bytes follow
    // End(), so that a reader may load a whole word or vector there and
    // ignore what lies beyond End().
    static constexpr size_t kPadding = 64;
    const unsigned char* Next() const { return buf_ + pos_; }
    const unsigned char* End() const { return buf_ + end_; }
    void MoveTo(const unsigned char* p) { pos_ = static_cast<size_t>(p - buf_); }

    // The length of the file behind the descriptor; -1 when it has none (a
    // pipe, a terminal).
    static int64_t FileLength(int fd);

  private:
    int Refill();

    int fd_ = -1;
    bool atEnd_ = false;
    size_t pos_ = 0;
    size_t end_ = 0;
    int64_t base_ = 0; // file position of buf_[0]
    unsigned char buf_[kBufferSize + kPadding] = {};
};

// Why no stream could be made on a descriptor.
enum class OpenFault : uint8_t {
    None,
    NotReadable,
    NotWritable,
    // Open for appending: every write would land at the end of the file,
    // the colour table rewritten in place too.
    Appending,
};

class OutputStream {
  public:
    static constexpr size_t kBufferSize = 64 * 1024;

    // Mode "wb+": the descriptor must be open for writing, and not for
    // appending. Faults may be null.
    bool Open(int fd, IoFaults* faults);
    OpenFault OpenFailure() const { return openFault_; }
    bool IsOpen() const { return fd_ >= 0; }

    // False once the stream has failed: a byte that can't be written out,
    // now or when an earlier write-out failed.
    bool Put(uint8_t b) {
        if (len_ < cap_) {
            buf_[len_++] = b;
            return true;
        }
        return PutSlow(b);
    }
    bool Write(const uint8_t* p, size_t n);

    // Block writers fill the buffer in place: Room() bytes fit behind
    // Tail() without a write-out, and Commit(n) takes n of them. A block
    // that does not fit goes on with Put, so that a full buffer is written
    // out at the same byte as with single puts. No room at all once the
    // stream has failed.
    size_t Room() const { return cap_ - len_; }
    uint8_t* Tail() { return buf_ + len_; }
    void Commit(size_t n) { len_ += n; }

    // Current position in the file; -1 when it can't be had.
    int64_t Tell() const;
    // Absolute seek. Writes out what is buffered first; false when either the
    // write-out or the seek fails (Failed() tells which).
    bool Seek(int64_t pos);
    // Writes out the buffer; false on failure.
    bool Flush();
    // Writes out what is buffered and closes the descriptor; false when the
    // write-out failed.
    bool Close();
    // Writes out what is buffered and forgets the stream; the descriptor
    // stays open for its owner. False when the write-out failed.
    bool Release();

    // The stream's error: a write-out failed. It stays until the stream is
    // made again.
    bool Failed() const { return failed_; }
    // errno of the last write-out or seek that failed; 0 when none did.
    int Error() const { return error_; }

  private:
    bool PutSlow(uint8_t b);
    bool WriteOut(const unsigned char* p, size_t n);

    int fd_ = -1;
    IoFaults* faults_ = nullptr;
    bool failed_ = false;
    int error_ = 0;
    OpenFault openFault_ = OpenFault::None;
    int64_t base_ = 0; // file position of buf_[0]; -1 when unknown
    size_t len_ = 0;
    size_t cap_ = 0; // kBufferSize while open and sound, 0 otherwise
    unsigned char buf_[kBufferSize];
};

} // namespace scodl
