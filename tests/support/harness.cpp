#include "harness.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include "inspect/reader.h"

namespace scodl::test {

uint16_t RecordingHost::Proc(void* ctx, uint16_t request, void* data) {
    auto* h = static_cast<RecordingHost*>(ctx);
    h->requests.push_back(request);
    if (request == SCODL_REQUEST_PROGRESS) {
        h->progress.push_back(*static_cast<uint16_t*>(data));
        if (h->progress.size() <= h->answers.size()) return h->answers[h->progress.size() - 1];
        return 1;
    }
    if (request == SCODL_REQUEST_ASK_WORD) return h->wordAnswer;
    return 1;
}

int MemoryFile(const std::string& bytes) {
    int fd = memfd_create("scodl-test", 0);
    if (fd < 0) return -1;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
        if (w <= 0) break;
        done += static_cast<size_t>(w);
    }
    lseek(fd, 0, SEEK_SET);
    return fd;
}

std::string ReadAll(int fd) {
    std::string out;
    char buf[65536];
    ssize_t n;
    off_t at = 0;
    while ((n = pread(fd, buf, sizeof buf, at)) > 0) {
        out.append(buf, static_cast<size_t>(n));
        at += n;
    }
    return out;
}

namespace {
bool IsOpen(int fd) {
    return fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}
} // namespace

Conversion ConvertWithHost(Library& lib, const std::string& metafile, HostProc proc, void* ctx) {
    RecordingSink sink;
    lib.SetMessageSink(&sink);
    lib.Initialize(proc, ctx);
    int in = MemoryFile(metafile);
    int out = MemoryFile("");
    // Keep a second descriptor on the output so its bytes can be read after
    // the filter has closed its own.
    int keep = dup(out);
    Conversion c;
    c.result = lib.Process(in, out);
    c.inputOpen = IsOpen(in);
    c.outputOpen = IsOpen(out);
    c.output = ReadAll(keep);
    c.boxes = sink.boxes;
    // Every file a conversion finishes is well formed.
    if (c.result == 1) ExpectWellFormed(c.output);
    if (c.inputOpen) close(in);
    if (c.outputOpen) close(out);
    close(keep);
    lib.SetMessageSink(nullptr);
    return c;
}

Conversion Convert(Library& lib, const std::string& metafile) {
    RecordingHost host;
    Conversion c = ConvertWithHost(lib, metafile, &RecordingHost::Proc, &host);
    c.progress = host.progress;
    return c;
}

std::string ReadFileBytes(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    std::string bytes = ReadAll(fd);
    close(fd);
    return bytes;
}

void ExpectWellFormed(const std::string& scodl) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(scodl.data());
    const inspect::Problem p = inspect::CheckRecords(inspect::Bytes(bytes, scodl.size()));
    EXPECT_EQ(p.fault, inspect::Fault::None) << inspect::FaultLine("output", p);
}

Conversion ConvertFresh(const std::string& metafile) {
    Library lib;
    return Convert(lib, metafile);
}

std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(static_cast<uint8_t>(v)));
    return s;
}

std::string InitialColourTableRecord() {
    ColourTable t = InitialColourTable();
    std::string s = Bytes({248, 0});
    s.append(reinterpret_cast<const char*>(t.planes), ColourPlaneBytes);
    return s;
}

} // namespace scodl::test
