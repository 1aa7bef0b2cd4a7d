// The loadable filter driven as a host drives it: loaded with dlopen, called
// through its six C entry points, on real files.
#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "scodl/filter.h"
#include "support/files.h"
#include "support/metafiles.h"
#include "support/records.h"
#include "support/temp_folder.h"

namespace scodl::test {
namespace {

const char kLibrary[] = SCODL_BUILD_DIR "/libscodlfilter.so";

using InformationFn = uint16_t (*)(uint16_t, void*);
using InitializeFn = uint16_t (*)(HostCallback);
using ProcessFn = uint16_t (*)(int, int);
using NoArgumentFn = uint16_t (*)();
using WepFn = void (*)(int16_t);

constexpr unsigned char kNativeClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;

// The names of the symbols the library defines for others to bind to.
std::set<std::string> DefinedDynamicSymbols(const std::string& bytes) {
    std::set<std::string> names;
    if (bytes.size() < sizeof(ElfW(Ehdr))) return names;
    const char* base = bytes.data();
    ElfW(Ehdr) eh;
    std::memcpy(&eh, base, sizeof eh);
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != kNativeClass)
        return names;
    std::vector<ElfW(Shdr)> sections(eh.e_shnum);
    for (size_t i = 0; i < sections.size(); ++i)
        std::memcpy(&sections[i], base + eh.e_shoff + i * eh.e_shentsize, sizeof(ElfW(Shdr)));
    for (const ElfW(Shdr) & s : sections) {
        if (s.sh_type != SHT_DYNSYM) continue;
        const ElfW(Shdr)& strings = sections.at(s.sh_link);
        for (size_t off = s.sh_entsize; off + sizeof(ElfW(Sym)) <= s.sh_size; off += s.sh_entsize) {
            ElfW(Sym) sym;
            std::memcpy(&sym, base + s.sh_offset + off, sizeof sym);
            const int bind = (sym.st_info >> 4);
            if (sym.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK)) continue;
            names.insert(base + strings.sh_offset + sym.st_name);
        }
    }
    return names;
}

TEST(SharedLibrary, ExportsExactlyTheSixEntryPoints) {
    const std::string bytes = ReadFile(kLibrary);
    ASSERT_FALSE(bytes.empty()) << kLibrary << " is not built";
    EXPECT_EQ(DefinedDynamicSymbols(bytes),
              (std::set<std::string>{"WEP", "___EXPORTEDSTUB", "FILTERINFORMATION",
                                     "FILTERINITIALIZE", "FILTERPROCESS", "FILTERSHUTDOWN"}));

    void* lib = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const char* name : {"WEP", "___EXPORTEDSTUB", "FILTERINFORMATION", "FILTERINITIALIZE",
                             "FILTERPROCESS", "FILTERSHUTDOWN"})
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    for (const char* name : {"_ZN5scodl10FindColourERNS_11ColourTableEssss",
                             "_ZN5scodl11NextCommandERNS_11InputStreamE", "FindColour"})
        EXPECT_EQ(dlsym(lib, name), nullptr) << name;
    dlclose(lib);
}

// The host's side of the protocol: it records every request and answers
// progress reports from a list, then with 1.
struct CHost {
    std::vector<uint16_t> requests;
    std::vector<uint16_t> progress;
    std::vector<uint16_t> answers;
};
CHost* theHost = nullptr;

uint16_t HostProcedure(uint16_t request, void* data) {
    theHost->requests.push_back(request);
    if (request != SCODL_REQUEST_PROGRESS) return 1;
    theHost->progress.push_back(*static_cast<uint16_t*>(data));
    const size_t n = theHost->progress.size();
    return n <= theHost->answers.size() ? theHost->answers[n - 1] : 1;
}

// One load of the library for the whole sequence: its state (the colour
// table, the fill colour index, the stored callback) carries from call to
// call, so the steps depend on their order.
TEST(SharedLibrary, OneLoadServesAHostFromFirstCallToShutdown) {
    TempFolder dir;
    ASSERT_TRUE(dir.Made());
    void* lib = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto information = reinterpret_cast<InformationFn>(dlsym(lib, "FILTERINFORMATION"));
    auto initialize = reinterpret_cast<InitializeFn>(dlsym(lib, "FILTERINITIALIZE"));
    auto process = reinterpret_cast<ProcessFn>(dlsym(lib, "FILTERPROCESS"));
    auto shutdown = reinterpret_cast<NoArgumentFn>(dlsym(lib, "FILTERSHUTDOWN"));
    auto stub = reinterpret_cast<NoArgumentFn>(dlsym(lib, "___EXPORTEDSTUB"));
    auto wep = reinterpret_cast<WepFn>(dlsym(lib, "WEP"));
    ASSERT_TRUE(information && initialize && process && shutdown && stub && wep);

    char name[128] = "";
    EXPECT_EQ(information(0, name), 1);
    EXPECT_STREQ(name, "Tavix SCODL Export Filter");
    EXPECT_EQ(stub(), 0);

    {
        SCOPED_TRACE("header only, before any initialisation");
        int in = OpenFileHolding(dir.File("header.mf"), "{ " + kCentredBoxHeader + "}\n");
        int out = OpenFileHolding(dir.File("header.scodl"), "");
        EXPECT_EQ(process(in, out), 1);
        EXPECT_FALSE(IsOpen(in));
        EXPECT_FALSE(IsOpen(out));
        const std::string file = ReadFile(dir.File("header.scodl"));
        EXPECT_EQ(file.size(), 779u);
        EXPECT_EQ(file, HeaderOnlyFile());
    }

    CHost host;
    theHost = &host;
    EXPECT_EQ(initialize(&HostProcedure), 1);
    EXPECT_EQ(host.requests, (std::vector<uint16_t>{3, 16}));

    // A grey that the initial table lacks: it takes entry 254.
    const std::string table = ColourTableRecordWithGrey(155);
    {
        SCOPED_TRACE("output descriptor at offset 100");
        const std::string before(100, 'x');
        int in = OpenFileHolding(dir.File("grey.mf"), kCentredBoxHeader + "@uF 0 0 0 100\n");
        int out = OpenFileHolding(dir.File("grey.scodl"), before, 100);
        EXPECT_EQ(process(in, out), 1);
        EXPECT_FALSE(IsOpen(in));
        EXPECT_FALSE(IsOpen(out));
        EXPECT_EQ(ReadFile(dir.File("grey.scodl")),
                  before + table + OpeningRecords() + Bytes({242, 254, 254, 128, 0}));
        EXPECT_EQ(host.progress.size(), 1u);
    }
    {
        SCOPED_TRACE("the host stops at the first report");
        host.progress.clear();
        host.answers = {0};
        int in = OpenFileHolding(dir.File("stop.mf"),
                                 kCentredBoxHeader + "@uF 0 255 255 0 @uF 0 0 0 255 @xO\n");
        int out = OpenFileHolding(dir.File("stop.scodl"), "");
        EXPECT_EQ(process(in, out), 1);
        EXPECT_EQ(host.progress.size(), 1u);
        EXPECT_LT(host.progress[0], 100);
        EXPECT_FALSE(IsOpen(in));
        EXPECT_FALSE(IsOpen(out));
        // The fill colour index of the previous file opens this one.
        EXPECT_EQ(ReadFile(dir.File("stop.scodl")),
                  table + Bytes({216, 0, 0, 0, 242, 254, 254, 242, 40, 40, 128, 0}));
    }

    EXPECT_EQ(shutdown(), 1);
    wep(0);
    theHost = nullptr;
    dlclose(lib);
}

// The two kinds of 0, seen from a C host that passes duplicates and keeps
// its own descriptors: a conversion that fails leaves both duplicates open;
// a failure in the finishing writes (a disk that is full when the buffered
// end of the file goes out) has closed both. Either way the host's own
// descriptors stay usable.
TEST(SharedLibrary, BothKindsOfFailureLeaveTheHostsOwnDescriptorsUsable) {
    TempFolder dir;
    ASSERT_TRUE(dir.Made());
    void* lib = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto process = reinterpret_cast<ProcessFn>(dlsym(lib, "FILTERPROCESS"));
    ASSERT_NE(process, nullptr);

    struct Case {
        const char* name;
        std::string metafile;
        const char* output; // a device, or null for a file in the folder
        bool duplicatesClosed;
    };
    const Case cases[] = {
        {"no header", "@m 0 0\n", nullptr, false},
        {"full at the finishing writes", kCentredBoxHeader, "/dev/full", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int in = OpenFileHolding(dir.File("in.mf"), c.metafile);
        const int out = c.output != nullptr ? open(c.output, O_RDWR)
                                            : OpenFileHolding(dir.File("out.scodl"), "");
        ASSERT_GE(out, 0);
        const int inCopy = dup(in);
        const int outCopy = dup(out);
        EXPECT_EQ(process(inCopy, outCopy), 0);
        EXPECT_EQ(IsOpen(inCopy), !c.duplicatesClosed);
        EXPECT_EQ(IsOpen(outCopy), !c.duplicatesClosed);
        if (!c.duplicatesClosed) {
            close(inCopy);
            close(outCopy);
        }
        EXPECT_TRUE(IsOpen(in));
        EXPECT_TRUE(IsOpen(out));
        close(in);
        close(out);
    }
    dlclose(lib);
}

// Each kind of descriptor a host may pass, through the loaded library: an
// input that may be read and an output that may be written in place
// convert, the output from its descriptor's position; any other pair gets
// no stream: 0 before the input is read, no report and no message, both
// descriptors with the host and the output file as it was. The same table
// runs through both DLLs under Wine (tests/windows/host_test.c).
TEST(SharedLibrary, ConvertsOnlyWithDescriptorsThatMayBeReadAndWrittenInPlace) {
    TempFolder dir;
    ASSERT_TRUE(dir.Made());
    const std::string metafile = ReadFile(SCODL_SOURCE_DIR "/examples/triangle.mf");
    const std::string triangle = ReadFile(SCODL_TEST_DATA "/triangle.scodl");
    ASSERT_EQ(triangle.size(), 802u);
    const std::string hostBytes = "the host's own bytes";
    const off_t offset = static_cast<off_t>(hostBytes.size());
    const struct {
        const char* name;
        int input, output; // open flags
        off_t at;          // where the output descriptor starts
        bool converts;
    } kinds[] = {
        {"output read-only", O_RDONLY, O_RDONLY, 0, false},
        {"output write-only", O_RDONLY, O_WRONLY, 0, true},
        {"output read-write", O_RDONLY, O_RDWR, 0, true},
        {"output append-only", O_RDONLY, O_WRONLY | O_APPEND, 0, false},
        {"output read-write appending", O_RDONLY, O_RDWR | O_APPEND, 0, false},
        {"output at an offset", O_RDONLY, O_RDWR, offset, true},
        {"input write-only", O_WRONLY, O_RDWR, 0, false},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        // A fresh load each: the fill colour of one conversion would open
        // the next.
        void* lib = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib, nullptr) << dlerror();
        auto initialize = reinterpret_cast<InitializeFn>(dlsym(lib, "FILTERINITIALIZE"));
        auto process = reinterpret_cast<ProcessFn>(dlsym(lib, "FILTERPROCESS"));
        ASSERT_TRUE(initialize && process);
        CHost host;
        theHost = &host;
        ASSERT_EQ(initialize(&HostProcedure), 1);
        host.requests.clear();

        WriteFile(dir.File("in.mf"), metafile);
        WriteFile(dir.File("out.scodl"), hostBytes);
        const int in = open(dir.File("in.mf").c_str(), k.input);
        const int out = open(dir.File("out.scodl").c_str(), k.output);
        ASSERT_GE(in, 0);
        ASSERT_GE(out, 0);
        ASSERT_EQ(lseek(out, k.at, SEEK_SET), k.at);
        testing::internal::CaptureStderr();
        const uint16_t result = process(in, out);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(result, k.converts ? 1 : 0);
        EXPECT_EQ(IsOpen(in), !k.converts);
        EXPECT_EQ(IsOpen(out), !k.converts);
        if (k.converts) {
            EXPECT_EQ(host.progress, (std::vector<uint16_t>{58, 66, 77, 89, 94, 97, 98}));
            EXPECT_EQ(ReadFile(dir.File("out.scodl")), hostBytes.substr(0, k.at) + triangle);
        } else {
            EXPECT_TRUE(host.requests.empty());
            EXPECT_EQ(lseek(in, 0, SEEK_CUR), 0);
            EXPECT_EQ(ReadFile(dir.File("out.scodl")), hostBytes);
            close(in);
            close(out);
        }
        theHost = nullptr;
        dlclose(lib);
    }
}

} // namespace
} // namespace scodl::test
