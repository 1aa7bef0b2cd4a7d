// The lexer against the plain oracle that reads one character at a time,
// side by side on the same bytes: the first byte picks the calls, the rest
// is the metafile, and any difference in a result, a value, the place in
// the stream or the losses noted aborts. The fast lexer reads through its masks and in place;
// the oracle reads as the format describes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#include "metafile/lexer.h"
#include "metafile/lexer_inline.h"
#include "tests/support/lexer_oracle.h"

namespace {

int MemoryFile(const uint8_t* data, size_t size) {
    const int fd = memfd_create("fuzz-lex-diff", 0);
    if (fd < 0) return -1;
    if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return -1;
    }
    lseek(fd, 0, SEEK_SET);
    return fd;
}

void Same(bool same) {
    if (!same) std::abort();
}

void SameLosses(const scodl::Losses& a, const scodl::Losses& b) {
    Same(std::memcmp(a.counts, b.counts, sizeof a.counts) == 0 && a.eventsMet == b.eventsMet &&
         a.eventsKept == b.eventsKept);
    for (uint32_t i = 0; i < a.eventsKept; ++i)
        Same(a.events[i].kind == b.events[i].kind && a.events[i].command == b.events[i].command &&
             a.events[i].offset == b.events[i].offset && a.events[i].count == b.events[i].count);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t program = data[0];
    const int a = MemoryFile(data + 1, size - 1);
    const int b = MemoryFile(data + 1, size - 1);
    if (a < 0 || b < 0) {
        if (a >= 0) close(a);
        if (b >= 0) close(b);
        return 0;
    }
    scodl::InputStream fast, plain;
    fast.Open(a);
    plain.Open(b);
    namespace oracle = scodl::test::oracle;
    scodl::Losses fastLost, plainLost;
    for (int step = 0; step < 100000; ++step) {
        const int what = (program >> (step % 7)) + step;
        const int16_t command = static_cast<int16_t>(what % (scodl::CommandCount + 1) - 1);
        const scodl::LossLog fastLog{&fastLost, command};
        const scodl::LossLog plainLog{&plainLost, command};
        if (what % 4 == 0) {
            // A command read whole with its leading numbers, or nothing read.
            int16_t v[scodl::MostLeadingNumbers] = {};
            scodl::Token read;
            const int64_t at = fast.Tell();
            if (!scodl::ReadCommandInPlace(fast, v, &read, &fastLost)) {
                Same(fast.Tell() == at && fastLost.eventsMet == plainLost.eventsMet);
                continue;
            }
            const int16_t code = scodl::Number(read);
            Same(code == oracle::NextCommand(plain));
            for (int i = 0; i < oracle::LeadingCount(code); ++i) {
                int16_t w = 0;
                Same(oracle::ReadInt(plain, &w, scodl::LossLog{&plainLost, code}) == 1 &&
                     w == v[i]);
            }
        } else if (what % 4 == 1) {
            const int16_t got = scodl::Number(scodl::NextCommand(fast));
            Same(got == oracle::NextCommand(plain));
            if (got == -1) break;
        } else if (what % 4 == 2) {
            int16_t v[8] = {}, w[8] = {};
            const int count = 1 + what % 8;
            const int got = what % 3 == 0 ? scodl::ReadIntsInPlace(fast, v, count, fastLog)
                                          : scodl::ReadInts(fast, v, count, fastLog);
            int want = 0;
            while (want < count && oracle::ReadInt(plain, &w[want], plainLog))
                ++want;
            Same(got == want && std::memcmp(v, w, sizeof v) == 0);
        } else {
            char s[400] = {}, t[400] = {};
            const int16_t room = static_cast<int16_t>(2 + what % 398);
            const bool got = scodl::ReadString(fast, s, room, fastLog) == 1;
            Same(got == (oracle::ReadString(plain, t, room, plainLog) == 1) &&
                 std::memcmp(s, t, sizeof s) == 0);
        }
        Same(fast.Tell() == plain.Tell());
        SameLosses(fastLost, plainLost);
    }
    fast.Close();
    plain.Close();
    return 0;
}
