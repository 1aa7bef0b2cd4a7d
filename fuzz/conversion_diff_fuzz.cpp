// The conversion loop against its plain model, side by side on the same
// metafile: any difference in a writer call or its values, an image row, a
// progress report (its value, its place, their number), a message, the
// result or the file written aborts. An input that begins with the byte 1
// carries three more of its own first: the report the host answers with 0,
// the allocation and the lock the platform refuses, and what the output
// takes before it is full; any other input is a metafile alone, so that
// the corpora of metafiles seed this one as they are.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/conversion_pair.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    scodl::test::PairRun run;
    if (size >= 4 && data[0] == 1) {
        static const int64_t kBudgets[] = {-1, 0, 800, 2000, 70000, 140000, -1, -1};
        run.stopAt = data[1];
        run.failAllocation = data[2] & 7u;
        run.failLock = (data[2] >> 3) & 7u;
        run.writeBudget = kBudgets[data[3] & 7u];
        run.start = (data[3] >> 3) & 31u;
        data += 4;
        size -= 4;
    }
    const std::string metafile(reinterpret_cast<const char*>(data), size);
    if (run.start > metafile.size()) run.start = metafile.size();
    const std::string difference = scodl::test::FirstDifference(metafile, run);
    if (!difference.empty()) {
        std::fprintf(stderr, "the loop and the model differ: %s\n", difference.c_str());
        std::abort();
    }
    return 0;
}
