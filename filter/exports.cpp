// The six entry points of the shared library, working on the one load that
// the process holds; on Windows also the library's start-up, which records
// its module instance for the string table.
#include "filter_load.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

scodl::FilterLoad& TheLoad() {
    static scodl::FilterLoad load; // the library's data segment
    return load;
}

} // namespace

#if defined(_WIN32)
// The .def file names the exports.
#define SCODL_EXPORT extern "C"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) scodl::RecordModuleInstance(instance);
    return TRUE;
}
#else
#define SCODL_EXPORT extern "C" __attribute__((visibility("default")))
#endif

SCODL_EXPORT void SCODL_API WEP(int16_t exit_code) {
    (void)exit_code;
}

SCODL_EXPORT uint16_t SCODL_API ___EXPORTEDSTUB(void) {
    return 0;
}

SCODL_EXPORT uint16_t SCODL_API FILTERINFORMATION(uint16_t code, void* buffer) {
    return scodl::FilterInformation(TheLoad(), code, buffer);
}

SCODL_EXPORT uint16_t SCODL_API FILTERINITIALIZE(ScodlHostCallback callback) {
    scodl::HostLink host;
    host.callback = callback;
    return scodl::FilterInitialize(TheLoad(), host);
}

SCODL_EXPORT uint16_t SCODL_API FILTERPROCESS(ScodlFileHandle input, ScodlFileHandle output) {
    return scodl::FilterProcess(TheLoad(), input, output);
}

SCODL_EXPORT uint16_t SCODL_API FILTERSHUTDOWN(void) {
    return 1;
}
