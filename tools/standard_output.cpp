// Checked writes to standard output, and the tool's one-line messages.
#include "standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "exit_status.h"
#include "file_io.h"

namespace scodl::tool {

CheckedOutput::int_type CheckedOutput::overflow(int_type c) {
    if (!Drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

bool CheckedOutput::Drain() {
    const size_t n = static_cast<size_t>(pptr() - pbase());
    setp(buf_, buf_ + sizeof buf_);
    if (error_ != 0) return false;
    if (n == 0 || WriteAll(fd_, buf_, n)) return true;
    error_ = errno != 0 ? errno : EIO;
    return false;
}

bool StandardOutputOpen(int& error) {
    if (StartedWith().outputClosed) {
        error = EBADF;
        return false;
    }
    if (::fcntl(STDOUT_FILENO, F_GETFL) >= 0) return true;
    error = errno;
    return false;
}

int CannotWriteStandardOutput(int error) {
    return Fail("cannot write 'standard output': " + std::string(std::strerror(error)), ExitFailed);
}

int Fail(const std::string& message, int status) {
    std::fprintf(stderr, "scodl: %s\n", message.c_str());
    return status;
}

std::string Shown(const std::string& name) {
    return name == "-" ? "standard input" : name;
}

std::string CannotOpen(const std::string& name, const std::string& reason) {
    return name == "-" ? "cannot read standard input: " + reason
                       : "cannot open '" + name + "': " + reason;
}

} // namespace scodl::tool
