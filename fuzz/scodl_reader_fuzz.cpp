// The SCODL reader on arbitrary bytes: the check, the text listing with
// every point and the JSON listing.
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "inspect/dump.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const scodl::inspect::Bytes bytes(data, size);
    const scodl::inspect::Problem checked = scodl::inspect::CheckRecords(bytes);
    for (bool json : {false, true}) {
        std::ostringstream out;
        scodl::inspect::DumpOptions options;
        options.json = json;
        options.verbose = true;
        const scodl::inspect::Problem listed = scodl::inspect::DumpRecords(bytes, options, out);
        // The listing stops at the very fault the check finds.
        if (listed.fault != checked.fault || listed.offset != checked.offset) __builtin_trap();
    }
    return 0;
}
