// Standard output for the listings and pictures the tool writes there:
// checked writes, and whether there is a standard output at all.
#pragma once

#include <streambuf>
#include <string>

namespace scodl::tool {

// Standard output with checked writes: the first failure is kept with its
// reason, and fails the stream.
class CheckedOutput : public std::streambuf {
  public:
    explicit CheckedOutput(int fd) : fd_(fd) { setp(buf_, buf_ + sizeof buf_); }
    // errno of the first write that failed; 0 while none did.
    int error() const { return error_; }

  protected:
    int_type overflow(int_type c) override;
    int sync() override { return Drain() ? 0 : -1; }

  private:
    bool Drain();

    int fd_;
    int error_ = 0;
    char buf_[1 << 16];
};

// False with errno's value in `error` when the tool has no standard output:
// it was started without one (/dev/null stands in for it), or it is closed.
bool StandardOutputOpen(int& error);
// "scodl: cannot write 'standard output': REASON" on stderr; returns 1. A
// reader that went away (EPIPE) is told nothing: the tool stops and ends as
// SIGPIPE ends a process (StopForClosedOutput).
int CannotWriteStandardOutput(int error);

// One line "scodl: MESSAGE" on stderr; returns status.
int Fail(const std::string& message, int status);
// How an input is named in messages ("standard input" for "-"): as it is
// when it is plain, else quoted as GNU tools quote names ($'a\nb.mf'), so
// that every message is one line and no byte of a name reaches the
// terminal as a control.
std::string Shown(const std::string& name);
// Whether the text is valid UTF-8 (no overlong forms, surrogates or code
// points past U+10FFFF).
bool ValidUtf8(const std::string& text);
// A name between quotes, 'a.mf', or quoted as Shown quotes it.
std::string Quoted(const std::string& name);
// "cannot open 'NAME': REASON", or "cannot read standard input: REASON".
std::string CannotOpen(const std::string& name, const std::string& reason);

} // namespace scodl::tool
