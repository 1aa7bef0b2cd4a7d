// The tool's file helpers: whole writes, scratch files, the standard descriptors, sizes.
#include "file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

#include "interrupt.h"
#include "standard_output.h"

namespace scodl::tool {

namespace {
// Does the descriptor-level chores of the tool and turns sizes into text. The one piece of shared
// state is this record: OpenStandardDescriptors fills it and StartedWith only hands it back, so
// before the first call it says that nothing was closed.
StandardDescriptors g_started;
} // namespace

bool WriteAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR && Interrupted() == 0) continue;
        if (w <= 0) {
            // A write() that returns 0 sets no errno, so EIO stands in; the caller would otherwise
            // read a stale value.
            if (w == 0) errno = EIO;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

std::string ScratchFolder() {
    const char* env = std::getenv("TMPDIR");
    return env != nullptr && *env != '\0' ? env : "/tmp";
}

int MakeScratchFile(std::string& error) {
    const std::string folder = ScratchFolder();
    const std::string pattern = folder + "/scodl-XXXXXX";
    // mkostemp overwrites the X's in place, so it needs a writable, zero-terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        error = "cannot create a temporary file in " + Quoted(folder) + ": " + std::strerror(errno);
        return -1;
    }
    ::unlink(name.data());
    return fd;
}

uint64_t FreeSpace(const std::string& folder) {
    struct statvfs vfs {};
    if (::statvfs(folder.c_str(), &vfs) != 0) return 0;
    return static_cast<uint64_t>(vfs.f_bavail) * static_cast<uint64_t>(vfs.f_frsize);
}

StandardDescriptors OpenStandardDescriptors() {
    bool* closed[3] = {&g_started.inputClosed, &g_started.outputClosed, &g_started.errorClosed};
    // Going upwards matters: when a number is reached, those below it are already in use, so
    // open() cannot return one of them.
    for (int fd = 0; fd < 3; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        *closed[fd] = true;
        // open() takes the lowest free number: this one.
        const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null != fd) _exit(2); // nothing is safe to open, or to say
    }
    return g_started;
}

const StandardDescriptors& StartedWith() {
    return g_started;
}

mode_t NewFileMode() {
    // The mask can be read only by setting it, so it is 0 for the whole process until the next
    // line puts it back. A mask of 022 gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

std::string SizeText(uint64_t bytes) {
    static const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
    if (bytes < 1024) return std::to_string(bytes) + " bytes";
    double v = static_cast<double>(bytes) / 1024;
    int unit = 0;
    while (v >= 1024 && unit < 3) {
        v /= 1024;
        ++unit;
    }
    char buf[32];
    // Only a value below 10 with a fraction gets a decimal: 1536 bytes is 1.5 KiB, 2048 is 2 KiB,
    // and 13000 (12.7) prints as 13 KiB.
    std::snprintf(buf, sizeof buf,
                  v < 10 && v != static_cast<double>(static_cast<uint64_t>(v)) ? "%.1f %s"
                                                                               : "%.0f %s",
                  v, kUnits[unit]);
    return buf;
}

} // namespace scodl::tool
