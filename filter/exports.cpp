// The six entry points of the shared library, working on the one load that
// the process holds.
#include "filter_load.h"

namespace {

scodl::FilterLoad& TheLoad() {
    static scodl::FilterLoad load; // the library's data segment
    return load;
}

} // namespace

#define SCODL_EXPORT extern "C" __attribute__((visibility("default")))

SCODL_EXPORT void WEP(int16_t exit_code) {
    (void)exit_code;
}

SCODL_EXPORT uint16_t ___EXPORTEDSTUB(void) {
    return 0;
}

SCODL_EXPORT uint16_t FILTERINFORMATION(uint16_t code, void* buffer) {
    return scodl::FilterInformation(TheLoad(), code, buffer);
}

SCODL_EXPORT uint16_t FILTERINITIALIZE(HostCallback callback) {
    scodl::HostLink host;
    host.callback = callback;
    return scodl::FilterInitialize(TheLoad(), host);
}

SCODL_EXPORT uint16_t FILTERPROCESS(int input_fd, int output_fd) {
    return scodl::FilterProcess(TheLoad(), input_fd, output_fd);
}

SCODL_EXPORT uint16_t FILTERSHUTDOWN(void) {
    return 1;
}
