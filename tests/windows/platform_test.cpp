// The Windows platform layer behind the C++ API, under Wine: the string
// table as the module's resource, boxes through a recording sink and through
// the system's own, the global heap with its injected faults, and streams on
// Win32 file handles (read-only, append-only, refusing writes, a pipe).
//
// Usage: scodl_platform_test SCRATCH TRIANGLE.scodl
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "filter/filter_load.h"
#include "filter/string_table.h"
#include "inspect/reader.h"
#include "scodl/library.hpp"

#include <windows.h>

// The sink's members carry the names that <windows.h> maps to its ANSI calls.
#undef MessageBox
#undef LoadString

namespace {

int passed = 0;
int failed = 0;

bool Check(bool ok, const std::string& what) {
    if (ok) {
        ++passed;
        return true;
    }
    ++failed;
    std::printf("FAILED: %s\n", what.c_str());
    return false;
}

std::string scratch;

std::string ScratchPath(const std::string& name) {
    return scratch + "\\" + name;
}

std::string ReadFileBytes(const std::string& path) {
    std::string bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return bytes;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.append(buf, n);
    std::fclose(f);
    return bytes;
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    HFILE h = _lcreat(path.c_str(), 0);
    _lwrite(h, bytes.data(), static_cast<UINT>(bytes.size()));
    _lclose(h);
}

bool HandleOpen(HFILE h) {
    return _llseek(h, 0, FILE_CURRENT) != HFILE_ERROR;
}

bool WellFormed(const std::string& scodl) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(scodl.data());
    return scodl::inspect::CheckRecords(scodl::inspect::Bytes(bytes, scodl.size())).fault ==
           scodl::inspect::Fault::None;
}

struct Box {
    std::string caption;
    std::string text;
    uint16_t style;
    scodl::WindowHandle owner;
};

// Records every beep, owner query and box, in order.
class RecordingSink : public scodl::MessageSink {
  public:
    void MessageBeep(uint16_t type) override { events.push_back("beep " + std::to_string(type)); }
    scodl::WindowHandle GetActiveWindow() override {
        events.push_back("owner");
        return 0x1234;
    }
    void MessageBox(scodl::WindowHandle owner, const char* text, const char* caption,
                    uint16_t style) override {
        events.push_back("box");
        boxes.push_back(Box{caption, text, style, owner});
    }
    std::vector<std::string> events;
    std::vector<Box> boxes;
};

const char kTriangle[] = "{ @TavixMF 0 -1000 1000 1000 -1000\n@uF 0 255 255 0\n"
                         "@m 0 0\n@l 100 0\n@l 100 100\n@cl\n@p\n}\n";

// A drawing whose records fill the output buffer several times over, so that
// its first write-out comes in the middle of the conversion.
std::string LargeDrawing() {
    std::string mf = "{ @TavixMF 0 -1000 1000 1000 -1000\n@uF 0 255 255 0\n";
    for (int i = 0; i < 20000; ++i)
        mf += "@m 0 0 @l 100 0 @l 100 100 @cl @p\n";
    return mf + "}\n";
}

struct Run {
    uint16_t result = 0;
    bool closed = false;  // the filter closed both handles
    int64_t inputAt = -1; // where the input handle was left, when it was not closed
    std::string output;
    std::vector<Box> boxes;
    std::vector<std::string> events;
    scodl::Outcome outcome = scodl::Outcome::Converted;
    std::string reason;
};

// Converts `metafile` in `lib` into OUTPUT, opened by `open`; the sink records
// the boxes unless `realBoxes`.
template <typename OpenOutput>
Run Convert(scodl::Library& lib, const std::string& metafile, const std::string& outputName,
            OpenOutput open, bool realBoxes = false) {
    RecordingSink sink;
    if (!realBoxes) lib.SetMessageSink(&sink);
    WriteFileBytes(ScratchPath("input.mf"), metafile);
    HFILE in = _lopen(ScratchPath("input.mf").c_str(), OF_READ);
    HFILE out = open(ScratchPath(outputName));
    Run r;
    r.result = lib.Process(in, out);
    r.closed = lib.DescriptorsClosed();
    Check(r.closed == (!HandleOpen(in) && !HandleOpen(out)),
          outputName + ": DescriptorsClosed tells whether both handles were closed");
    if (!r.closed) {
        r.inputAt = _llseek(in, 0, FILE_CURRENT);
        _lclose(in);
        CloseHandle(reinterpret_cast<HANDLE>(static_cast<intptr_t>(out)));
    }
    r.output = ReadFileBytes(ScratchPath(outputName));
    r.boxes = sink.boxes;
    r.events = sink.events;
    r.outcome = lib.LastOutcome();
    r.reason = lib.LastReason();
    lib.SetMessageSink(nullptr);
    return r;
}

HFILE CreateOutput(const std::string& path) {
    return _lcreat(path.c_str(), 0);
}

HFILE ReadOnlyOutput(const std::string& path) {
    WriteFileBytes(path, "kept");
    return _lopen(path.c_str(), OF_READ);
}

HFILE AppendOnlyOutput(const std::string& path) {
    WriteFileBytes(path, "kept");
    HANDLE h = CreateFileA(path.c_str(), FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return static_cast<HFILE>(reinterpret_cast<intptr_t>(h));
}

// A handle for overlapped I/O, whose writes without an OVERLAPPED the system
// refuses (ERROR_INVALID_PARAMETER): it may be written and sought, and its
// every write fails.
HFILE RefusingOutput(const std::string& path) {
    WriteFileBytes(path, "kept");
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    return static_cast<HFILE>(reinterpret_cast<intptr_t>(h));
}

void StringTableIsTheModulesResource() {
    const HMODULE self = GetModuleHandleA(nullptr);
    struct Entry {
        uint16_t id;
        const char* text;
    };
    static constexpr Entry kList[] = {
#define SCODL_STRING(name, id, text) {id, text},
#include "filter/string_texts.inc"
#undef SCODL_STRING
    };
    for (const Entry& e : kList) {
        char resource[128] = "";
        char loaded[128] = "";
        ::LoadStringA(self, e.id, resource, sizeof resource);
        const int n = scodl::LoadString(scodl::FilterStrings(), e.id, loaded, sizeof loaded);
        Check(std::strcmp(resource, e.text) == 0 && std::strcmp(loaded, e.text) == 0 &&
                  n == static_cast<int>(std::strlen(e.text)),
              "string " + std::to_string(e.id) + " is the resource's \"" + resource + "\"");
    }
    // The loads the filter relies on: cut to the buffer, nothing for a
    // missing id or an empty buffer.
    char buf[8] = "#######";
    Check(scodl::LoadString(scodl::FilterStrings(), scodl::IDS_MAKER, buf, 6) == 5 &&
              std::strcmp(buf, "Tavix") == 0,
          "a load is cut to its buffer");
    char one[2] = "#";
    Check(scodl::LoadString(scodl::FilterStrings(), scodl::IDS_MAKER, one, 1) == 0 && one[0] == 0,
          "a buffer of one byte takes the terminating 0");
    Check(scodl::LoadString(scodl::FilterStrings(), 999, buf, sizeof buf) == 0,
          "a missing id loads nothing");
    Check(scodl::LoadString(scodl::FilterStrings(), scodl::IDS_MAKER, buf, 0) == 0,
          "an empty buffer takes nothing");
}

void FailedWritesReachTheUser() {
    const std::string large = LargeDrawing();
    {
        // In the middle of the drawing: both handles stay with the host.
        scodl::Library lib;
        const Run r = Convert(lib, large, "refusing.scodl", RefusingOutput);
        Check(r.result == 0 && !r.closed, "a refused write fails with both handles open");
        Check(r.boxes.size() == 1 && r.boxes[0].text == "Error writing SCODL file." &&
                  r.boxes[0].caption == "SCODL Export Filter Error" && r.boxes[0].style == 0x1030 &&
                  r.boxes[0].owner == 0x1234,
              "one write error box, 0x1030, owned by the active window");
        Check(r.events == std::vector<std::string>{"beep 0", "owner", "box"},
              "the beep comes before the box");
        Check(r.outcome == scodl::Outcome::WriteFailed &&
                  r.reason == "cannot write the output: Invalid argument",
              "the reason: " + r.reason);
        Check(r.output == "kept", "the file is unchanged");
    }
    {
        // A small drawing first writes out when it is finished: the output
        // is closed all the same.
        scodl::Library lib;
        const Run r = Convert(lib, kTriangle, "refusing.scodl", RefusingOutput);
        Check(r.result == 0 && r.closed && r.boxes.size() == 1 &&
                  r.boxes[0].text == "Error writing SCODL file.",
              "a failed write-out in the finish: one box, 0, both handles closed");
    }
    // No stream on a handle that may not be written, nor on one whose every
    // write would land at the end: no box, the input unread.
    const struct {
        const char* name;
        HFILE (*open)(const std::string&);
        scodl::Outcome outcome;
    } kRefused[] = {
        {"read-only", ReadOnlyOutput, scodl::Outcome::OutputNotWritable},
        {"append-only", AppendOnlyOutput, scodl::Outcome::OutputAppending},
    };
    for (const auto& k : kRefused) {
        scodl::Library lib;
        const Run r = Convert(lib, large, "refused.scodl", k.open);
        Check(r.result == 0 && !r.closed && r.inputAt == 0 && r.boxes.empty() &&
                  r.outcome == k.outcome && r.output == "kept",
              std::string("a ") + k.name + " output makes no stream: " + r.reason);
    }
}

void TheGlobalHeapServesTheBlocks() {
    scodl::MemoryBlocks m;
    const scodl::GlobalHandle h = m.GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 100);
    auto* p = static_cast<unsigned char*>(m.GlobalLock(h));
    bool zero = p != nullptr;
    for (int i = 0; zero && i < 100; ++i)
        zero = p[i] == 0;
    Check(zero && ::GlobalHandle(p) != nullptr, "a zeroed block of the global heap");
    if (p != nullptr) std::memset(p, 7, 100);
    m.GlobalUnlock(h);
    Check(m.GlobalReAlloc(h, 1 << 20, GMEM_MOVEABLE | GMEM_ZEROINIT) == h, "grown in place");
    p = static_cast<unsigned char*>(m.GlobalLock(h));
    Check(p != nullptr && p[99] == 7 && p[100] == 0 && p[(1 << 20) - 1] == 0,
          "a grown block keeps its bytes and zeroes the new ones");
    m.GlobalUnlock(h);
    const scodl::GlobalHandle empty = m.GlobalAlloc(GMEM_MOVEABLE, 0);
    Check(m.GlobalLock(empty) != nullptr, "a block of 0 bytes can be locked");
    m.GlobalUnlock(empty);
    Check(m.GlobalFree(h) == 0 && m.GlobalFree(empty) == 0 && m.LiveBlocks() == 0, "freed");

    // The faults the tests inject reach the filter's boxes.
    const struct {
        bool lock;
        const char* caption;
    } kFaults[] = {{false, "Condition #1000-SCODL-0852"}, {true, "Condition #1001-SCODL-0859"}};
    for (const auto& fault : kFaults) {
        scodl::Library lib;
        scodl::MemoryBlocks& blocks = scodl::LoadOf(lib).platform.memory;
        if (fault.lock)
            blocks.FailLock(1);
        else
            blocks.FailAllocation(1);
        const Run r = Convert(lib, kTriangle, "memory.scodl", CreateOutput);
        Check(r.boxes.size() == 1 && r.boxes[0].caption == fault.caption &&
                  r.boxes[0].text == "Out of memory.  Please close other applications." &&
                  blocks.LiveBlocks() == 0,
              std::string("a refused block shows ") + fault.caption);
    }
}

// A thread procedure, WINAPI, which a lambda is not on 32-bit x86.
DWORD WINAPI ShowWriteError(void*) {
    scodl::MessageSink& s = scodl::DefaultMessageSink();
    s.MessageBeep(0);
    s.MessageBox(s.GetActiveWindow(), "Error writing SCODL file.", "SCODL Export Filter Error",
                 0x1030);
    return 0;
}

// The system's own box without a display: it must return at once, never
// wait for a user that CI does not have.
void TheSystemBoxNeverWaits() {
    scodl::MessageSink& sink = scodl::DefaultMessageSink();
    Check(sink.GetActiveWindow() == 0, "no active window in a console program");
    HANDLE shown = CreateThread(nullptr, 0, ShowWriteError, nullptr, 0, nullptr);
    if (WaitForSingleObject(shown, 20000) != WAIT_OBJECT_0) {
        std::printf("FAILED: MessageBoxA waits for a user; stopping\n");
        std::fflush(stdout);
        ExitProcess(1);
    }
    CloseHandle(shown);
    Check(true, "MessageBoxA without a display returns at once");

    // A whole conversion whose box goes to the system.
    scodl::Library lib;
    const Run r = Convert(lib, LargeDrawing(), "refusing.scodl", RefusingOutput, true);
    Check(r.result == 0 && r.outcome == scodl::Outcome::WriteFailed,
          "a failed write with the system's box returns 0");
}

DWORD WINAPI WriteTriangleAndClose(void* h) {
    DWORD put = 0;
    WriteFile(static_cast<HANDLE>(h), kTriangle, sizeof kTriangle - 1, &put, nullptr);
    CloseHandle(static_cast<HANDLE>(h));
    return 0;
}

// A pipe has no length: the input is read to its end with every report 0.
void APipeIsReadToItsEnd(const std::string& expected) {
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    CreatePipe(&readEnd, &writeEnd, nullptr, 0);
    HANDLE writer = CreateThread(nullptr, 0, WriteTriangleAndClose, writeEnd, 0, nullptr);
    scodl::Library lib;
    std::vector<uint16_t> reports;
    const uint16_t initialized = lib.Initialize(
        [](void* ctx, uint16_t request, void* data) -> uint16_t {
            if (request == SCODL_REQUEST_PROGRESS)
                static_cast<std::vector<uint16_t>*>(ctx)->push_back(*static_cast<uint16_t*>(data));
            return 1;
        },
        &reports);
    Check(initialized == 1, "FILTERINITIALIZE returns 1");
    const HFILE in = static_cast<HFILE>(reinterpret_cast<intptr_t>(readEnd));
    const HFILE out = _lcreat(ScratchPath("pipe.scodl").c_str(), 0);
    Check(lib.Process(in, out) == 1, "a pipe converts");
    WaitForSingleObject(writer, INFINITE);
    CloseHandle(writer);
    bool allZero = !reports.empty();
    for (uint16_t p : reports)
        allZero = allZero && p == 0;
    Check(allZero, "every report of a pipe is 0");
    const std::string output = ReadFileBytes(ScratchPath("pipe.scodl"));
    Check(output == expected && WellFormed(output), "the pipe's output is the kept file");
}

// A pipe has no position: the colour table could not be rewritten in place,
// so the conversion ends before it writes anything, as on a pipe on Linux.
void APipeTakesNoOutput() {
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    CreatePipe(&readEnd, &writeEnd, nullptr, 0);
    scodl::Library lib;
    const Run r = Convert(lib, kTriangle, "pipe-out", [writeEnd](const std::string&) {
        return static_cast<HFILE>(reinterpret_cast<intptr_t>(writeEnd));
    });
    Check(r.result == 0 && !r.closed && r.outcome == scodl::Outcome::PositionFailed &&
              r.boxes.size() == 1 && r.boxes[0].text == "Error writing scodllut file.",
          "a pipe as the output: " + r.reason);
    // The write end is closed now: an empty pipe reads as broken.
    char byte = 0;
    DWORD got = 0;
    Check(!ReadFile(readEnd, &byte, 1, &got, nullptr) && got == 0, "nothing reached the pipe");
    CloseHandle(readEnd);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SCRATCH TRIANGLE.scodl\n", argv[0]);
        return 2;
    }
    scratch = argv[1];
    const std::string triangle = ReadFileBytes(argv[2]);
    Check(triangle.size() == 802, "read the kept triangle");

    StringTableIsTheModulesResource();
    FailedWritesReachTheUser();
    TheGlobalHeapServesTheBlocks();
    TheSystemBoxNeverWaits();
    APipeIsReadToItsEnd(triangle);
    APipeTakesNoOutput();

    std::printf("scodl_platform_test: %d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
