/* A Windows host of the SCODL export filter: it asks the filter its name,
 * initialises it with its callback and converts one metafile into a SCODL
 * file with progress reports.
 *
 *   host METAFILE OUTPUT
 *
 * Built two ways from the same file, here with mingw-w64 (x86_64- or
 * i686-w64-mingw32-gcc) from the folder of the archive:
 *
 *   gcc -Iinclude -o host.exe examples/host.c                       (LoadLibrary)
 *   gcc -Iinclude -DSCODL_LINKED -o host.exe examples/host.c \
 *       x64/lib/libscodlfilter.dll.a                                  (import library)
 *
 * and with the other Windows toolchain: cl /Iinclude /DSCODL_LINKED host.c
 * x64\lib\scodlfilter.lib. Either way scodlfilter.dll must lie beside
 * host.exe or on the PATH. */
#include <windows.h>

#include <stdint.h>
#include <stdio.h>

#include "scodl/filter.h"

typedef uint16_t(SCODL_API* InformationFn)(uint16_t code, void* buffer);
typedef uint16_t(SCODL_API* InitializeFn)(ScodlHostCallback callback);
typedef uint16_t(SCODL_API* ProcessFn)(ScodlFileHandle input, ScodlFileHandle output);
typedef uint16_t(SCODL_API* ShutdownFn)(void);

static uint16_t SCODL_CALLBACK HostProcedure(uint16_t request, void* data) {
    if (request == SCODL_REQUEST_PROGRESS) fprintf(stderr, "\r%3u%%", *(uint16_t*)data);
    return 1; /* go on; the filter uses no answer to its two questions */
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s METAFILE OUTPUT\n", argv[0]);
        return 2;
    }
#ifdef SCODL_LINKED
    InformationFn information = FILTERINFORMATION;
    InitializeFn initialize = FILTERINITIALIZE;
    ProcessFn process = FILTERPROCESS;
    ShutdownFn shutdown = FILTERSHUTDOWN;
#else
    HMODULE dll = LoadLibraryA("scodlfilter.dll");
    if (dll == NULL) {
        fprintf(stderr, "scodlfilter.dll cannot be loaded (error %lu)\n", GetLastError());
        return 1;
    }
    /* By name, or by ordinal: MAKEINTRESOURCEA(5) is FILTERPROCESS. */
    InformationFn information = (InformationFn)(void*)GetProcAddress(dll, "FILTERINFORMATION");
    InitializeFn initialize = (InitializeFn)(void*)GetProcAddress(dll, "FILTERINITIALIZE");
    ProcessFn process = (ProcessFn)(void*)GetProcAddress(dll, "FILTERPROCESS");
    ShutdownFn shutdown = (ShutdownFn)(void*)GetProcAddress(dll, "FILTERSHUTDOWN");
    if (!information || !initialize || !process || !shutdown) {
        fprintf(stderr, "scodlfilter.dll lacks an entry point\n");
        return 1;
    }
#endif
    char name[128];
    if (information(0, name)) printf("%s\n", name); /* code 0: the filter's name */
    initialize(HostProcedure);

    /* The filter reads and writes HFILEs as _lopen and _lcreat give them,
     * and closes both when the conversion succeeds. */
    HFILE in = _lopen(argv[1], OF_READ);
    HFILE out = _lcreat(argv[2], 0);
    if (in == HFILE_ERROR || out == HFILE_ERROR) {
        fprintf(stderr, "cannot open %s or %s\n", argv[1], argv[2]);
        return 1;
    }
    const uint16_t result = process(in, out);
    fprintf(stderr, "\n");
    if (result != 1) {
        _lclose(in);
        _lclose(out);
        fprintf(stderr, "%s: not converted\n", argv[1]);
    }
    shutdown();
    return result == 1 ? 0 : 1;
}
