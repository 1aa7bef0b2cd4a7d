/* A Windows host of scodlfilter.dll, as a drawing program drives it: the DLL
 * loaded with LoadLibraryA, its entry points found by ordinal and by name,
 * handles from _lopen and _lcreat. Runs under Wine.
 *
 * Usage: scodl_host_test DLL SCRATCH [fresh IN=EXPECTED ...] [one-load IN=EXPECTED ...]
 * Each "fresh" input is converted in a load of its own, the "one-load"
 * inputs in one load in the order given; every output must equal its
 * expected file byte for byte. SCRATCH is a folder for the outputs. */
#include <windows.h>

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "scodl/filter.h"

typedef void(SCODL_API* WepFn)(int16_t);
typedef uint16_t(SCODL_API* NoArgumentFn)(void);
typedef uint16_t(SCODL_API* InformationFn)(uint16_t, void*);
typedef uint16_t(SCODL_API* InitializeFn)(HostCallback);
typedef uint16_t(SCODL_API* ProcessFn)(HFILE, HFILE);

static int passed, failed;

static int Check(int ok, const char* what, ...) {
    if (ok) {
        ++passed;
        return 1;
    }
    ++failed;
    va_list args;
    va_start(args, what);
    fputs("FAILED: ", stdout);
    vprintf(what, args);
    fputc('\n', stdout);
    va_end(args);
    return 0;
}

/* ---- files ---- */

typedef struct {
    char* bytes;
    long size; /* -1: the file could not be read */
} Bytes;

static Bytes ReadFileBytes(const char* path) {
    Bytes b = {NULL, -1};
    FILE* f = fopen(path, "rb");
    if (f == NULL) return b;
    fseek(f, 0, SEEK_END);
    b.size = ftell(f);
    fseek(f, 0, SEEK_SET);
    b.bytes = malloc(b.size > 0 ? (size_t)b.size : 1);
    if (fread(b.bytes, 1, (size_t)b.size, f) != (size_t)b.size) b.size = -1;
    fclose(f);
    return b;
}

static void WriteFileBytes(const char* path, const char* bytes, long size) {
    HFILE h = _lcreat(path, 0);
    if (h == HFILE_ERROR) return;
    _lwrite(h, bytes, (UINT)size);
    _lclose(h);
}

static int SameBytes(Bytes a, Bytes b) {
    return a.size >= 0 && a.size == b.size && memcmp(a.bytes, b.bytes, (size_t)a.size) == 0;
}

/* Whether the handle is still open: its position can be had. */
static int HandleOpen(HFILE h) {
    return _llseek(h, 0, FILE_CURRENT) != HFILE_ERROR;
}

static char scratch[MAX_PATH];

/* The path of a file in the scratch folder, in one of a few buffers that
 * take turns, so that two paths can be used in one call. */
static const char* ScratchPath(const char* name) {
    static char paths[4][MAX_PATH];
    static int next;
    char* path = paths[next++ % 4];
    snprintf(path, MAX_PATH, "%s\\%s", scratch, name);
    return path;
}

/* ---- the library ---- */

static const char* const kNames[6] = {
    "WEP",           "___EXPORTEDSTUB", "FILTERINFORMATION", "FILTERINITIALIZE",
    "FILTERPROCESS", "FILTERSHUTDOWN"};

typedef struct {
    HMODULE module;
    WepFn wep;
    NoArgumentFn stub;
    InformationFn information;
    InitializeFn initialize;
    ProcessFn process;
    NoArgumentFn shutdown;
} Filter;

static const char* dllPath;

/* Loads the DLL and finds each entry point by ordinal, checked against the
 * same name. */
static int LoadFilter(Filter* f) {
    FARPROC procs[6];
    memset(f, 0, sizeof *f);
    f->module = LoadLibraryA(dllPath);
    if (!Check(f->module != NULL, "LoadLibraryA(%s): error %lu", dllPath, GetLastError())) return 0;
    for (int i = 0; i < 6; ++i) {
        procs[i] = GetProcAddress(f->module, MAKEINTRESOURCEA(i + 1));
        FARPROC byName = GetProcAddress(f->module, kNames[i]);
        if (!Check(procs[i] != NULL && procs[i] == byName, "ordinal %d and %s: the same entry",
                   i + 1, kNames[i]))
            return 0;
    }
    f->wep = (WepFn)(void*)procs[0];
    f->stub = (NoArgumentFn)(void*)procs[1];
    f->information = (InformationFn)(void*)procs[2];
    f->initialize = (InitializeFn)(void*)procs[3];
    f->process = (ProcessFn)(void*)procs[4];
    f->shutdown = (NoArgumentFn)(void*)procs[5];
    return 1;
}

static void UnloadFilter(Filter* f) {
    Check(f->shutdown() == 1, "FILTERSHUTDOWN returns 1");
    Check(FreeLibrary(f->module) != 0, "FreeLibrary");
}

/* ---- the host's callback ---- */

#define MOST_REQUESTS 100000

static struct {
    uint16_t requests[MOST_REQUESTS];
    uint16_t data[MOST_REQUESTS]; /* the byte or word the request came with */
    int count;
    int progressReports;
    int stopAt; /* the progress report answered with 0; 0: none */
} host;

static void ResetHost(int stopAt) {
    host.count = 0;
    host.progressReports = 0;
    host.stopAt = stopAt;
}

static uint16_t SCODL_CALLBACK HostProcedure(uint16_t request, void* data) {
    if (host.count < MOST_REQUESTS) {
        host.requests[host.count] = request;
        host.data[host.count] =
            request == SCODL_REQUEST_ASK_BYTE ? *(uint8_t*)data : *(uint16_t*)data;
        ++host.count;
    }
    if (request != SCODL_REQUEST_PROGRESS) return 1;
    ++host.progressReports;
    return host.progressReports == host.stopAt ? 0 : 1;
}

/* Every report is a percentage that never goes back. */
static void CheckProgress(const char* name) {
    int last = 0, bad = 0;
    for (int i = 0; i < host.count; ++i) {
        if (host.requests[i] != SCODL_REQUEST_PROGRESS) {
            ++bad;
            continue;
        }
        if (host.data[i] < last || host.data[i] > 100) ++bad;
        last = host.data[i];
    }
    Check(host.progressReports > 0 && bad == 0, "%s: %d progress reports, %d out of order", name,
          host.progressReports, bad);
}

/* ---- the checks ---- */

static void CheckVersionResource(void) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(dllPath, &ignored);
    char* info = malloc(size > 0 ? size : 1);
    char* text = NULL;
    UINT length = 0;
    int found =
        size > 0 && GetFileVersionInfoA(dllPath, 0, size, info) &&
        VerQueryValueA(info, "\\StringFileInfo\\040904E4\\FileDescription", (void**)&text, &length);
    Check(found && strcmp(text, "TAVIX SCODL EXPORT FILTER") == 0,
          "the module description is TAVIX SCODL EXPORT FILTER (got %s)", found ? text : "none");
    free(info);
}

static void CheckExports(Filter* f) {
    Check(GetProcAddress(f->module, MAKEINTRESOURCEA(7)) == NULL, "no ordinal 7");
    Check(GetProcAddress(f->module, "DllMain") == NULL, "DllMain is not exported");
    Check(GetProcAddress(f->module, "FilterProcess") == NULL, "names are upper case");
}

static void CheckInformation(Filter* f) {
    static const struct {
        uint16_t code;
        int size; /* bytes stored; 0: none, and the result 0; -1: a string with its NUL */
        const char* bytes;
    } kAnswers[] = {
        {0, -1, "Tavix SCODL Export Filter"},
        {1, 2, "\x02\x80"},
        {2, -1, "Version 3.00 Rev B"},
        {3, 2, "\x64\x00"},
        {4, -1, "Copyright (c) 1992-1994 Tavix Corporation. All rights reserved."},
        {5, -1, "Tavix Corporation"},
        {17, 4, "\x0a\x00\x00\x00"},
        {18, 4, "\x00\x00\x00\x00"},
        {19, 4, "\x00\x00\x00\x00"},
    };
    for (uint16_t code = 0; code <= 40; ++code) {
        int size = 0;
        const char* bytes = "";
        for (size_t i = 0; i < sizeof kAnswers / sizeof kAnswers[0]; ++i) {
            if (kAnswers[i].code != code) continue;
            bytes = kAnswers[i].bytes;
            size = kAnswers[i].size < 0 ? (int)strlen(bytes) + 1 : kAnswers[i].size;
        }
        unsigned char buffer[128];
        memset(buffer, 0xAA, sizeof buffer);
        const uint16_t result = f->information(code, buffer);
        int untouched = 1;
        for (size_t i = (size_t)size; i < sizeof buffer; ++i)
            untouched &= buffer[i] == 0xAA;
        Check(result == (size > 0) && memcmp(buffer, bytes, (size_t)size) == 0 && untouched,
              "FILTERINFORMATION(%u): result %u and the bytes stored", code, result);
    }
    Check(f->information(0, NULL) == 0, "FILTERINFORMATION with no buffer answers 0");
    Check(f->information(0xFFFF, NULL) == 0, "FILTERINFORMATION(65535) answers 0");
}

static void CheckInitialize(Filter* f) {
    ResetHost(0);
    Check(f->initialize(HostProcedure) == 1, "FILTERINITIALIZE returns 1");
    Check(host.count == 2 && host.requests[0] == 3 && host.data[0] == 0 && host.requests[1] == 16 &&
              host.data[1] == 1,
          "FILTERINITIALIZE asks request 3 with the byte 0, then 16 with the word 1");
}

/* The x87 control word that a host of another compiler may run with (0x27f:
 * 53-bit precision, a Windows process's default), set before every call of
 * FILTERPROCESS when it is not 0; a DLL inherits it. */
static unsigned short controlWord;

static unsigned short SwapControlWord(unsigned short word) {
    unsigned short old = 0;
    __asm__ volatile("fnstcw %0" : "=m"(old));
    __asm__ volatile("fldcw %0" : : "m"(word));
    return old;
}

static uint16_t Process(Filter* f, HFILE input, HFILE output) {
    if (controlWord == 0) return f->process(input, output);
    const unsigned short saved = SwapControlWord(controlWord);
    const uint16_t result = f->process(input, output);
    SwapControlWord(saved);
    return result;
}

/* Converts IN into the scratch file OUT with handles from _lopen and
 * _lcreat; returns the result, the output in *out. */
static uint16_t Convert(Filter* f, const char* in, const char* outName, int stopAt, Bytes* out) {
    char outPath[MAX_PATH];
    snprintf(outPath, sizeof outPath, "%s", ScratchPath(outName));
    out->bytes = NULL;
    out->size = -1;
    HFILE input = _lopen(in, OF_READ);
    HFILE output = _lcreat(outPath, 0);
    if (!Check(input != HFILE_ERROR && output != HFILE_ERROR, "open %s and %s", in, outPath))
        return 0;
    ResetHost(stopAt);
    const uint16_t result = Process(f, input, output);
    if (result == 1) {
        Check(!HandleOpen(input) && !HandleOpen(output),
              "%s: a conversion that succeeds closes both handles", in);
    } else {
        _lclose(input);
        _lclose(output);
    }
    *out = ReadFileBytes(outPath);
    return result;
}

static void CheckConversion(Filter* f, const char* in, const char* expectedPath) {
    const Bytes expected = ReadFileBytes(expectedPath);
    if (!Check(expected.size > 0, "read %s", expectedPath)) return;
    Bytes out;
    const char* name = in;
    for (const char* c = in; *c != '\0'; ++c)
        if (*c == '/' || *c == '\\' || *c == ':') name = c + 1;
    const uint16_t result = Convert(f, in, name, 0, &out);
    Check(result == 1, "%s: FILTERPROCESS returns 1", in);
    Check(SameBytes(out, expected), "%s: %ld bytes, the same as %s (%ld bytes)", in, out.size,
          expectedPath, expected.size);
    CheckProgress(in);
    free(out.bytes);
    free(expected.bytes);
}

/* The drawing of a red triangle, first and alone in a load: 802 bytes. */
static const char kTriangle[] = "{ @TavixMF 0 -1000 1000 1000 -1000\n@uF 0 255 255 0\n"
                                "@m 0 0\n@l 100 0\n@l 100 100\n@cl\n@p\n}\n";

/* Whether the host heard the triangle's reports: one after each item, the
 * share of its 87 bytes read so far, as the Linux build reports them. */
static int TriangleReports(void) {
    static const uint16_t kReports[] = {58, 66, 77, 89, 94, 97, 98};
    int same = host.count == 7;
    for (int i = 0; same && i < 7; ++i)
        same = host.requests[i] == SCODL_REQUEST_PROGRESS && host.data[i] == kReports[i];
    return same;
}

static void CheckStop(void) {
    Filter f;
    if (!LoadFilter(&f)) return;
    CheckInitialize(&f);
    WriteFileBytes(ScratchPath("stop.mf"), kTriangle, (long)strlen(kTriangle));
    Bytes whole, stopped;
    Check(Convert(&f, ScratchPath("stop.mf"), "whole.scodl", 0, &whole) == 1 && whole.size == 802,
          "the triangle converts to 802 bytes (%ld)", whole.size);
    Check(TriangleReports(), "the triangle's progress reports are 58, 66, 77, 89, 94, 97, 98");
    /* A fresh load again: the fill colour would carry over into the next
     * conversion's opening records. */
    UnloadFilter(&f);
    if (!LoadFilter(&f)) return;
    CheckInitialize(&f);
    /* Stopped at the first report, after the colour of the first command:
     * the opening records, that colour, the end record. */
    Check(Convert(&f, ScratchPath("stop.mf"), "stopped.scodl", 1, &stopped) == 1,
          "a stop at the first report returns 1");
    Check(host.progressReports == 1, "no report after the stop (%d)", host.progressReports);
    Check(stopped.size == 782 && whole.size >= 780 &&
              memcmp(stopped.bytes, whole.bytes, 780) == 0 &&
              memcmp(stopped.bytes + 780, "\x80\x00", 2) == 0,
          "the stopped file is the first 780 bytes and the end record (%ld bytes)", stopped.size);
    free(whole.bytes);
    free(stopped.bytes);
    UnloadFilter(&f);
}

/* Both handles start where the host left them: the metafile after bytes of
 * its own, the SCODL file after a header of the host's, its colour table
 * rewritten in place there. */
static void CheckOffsets(const char* in, const char* expectedPath) {
    static const char kJunk[] = "host data before the metafile\r\n";
    static const char kPrefix[] = "host header before the SCODL file";
    const Bytes source = ReadFileBytes(in);
    const Bytes expected = ReadFileBytes(expectedPath);
    if (!Check(source.size > 0 && expected.size > 0, "read %s and %s", in, expectedPath)) return;
    Filter f;
    if (!LoadFilter(&f)) return;
    CheckInitialize(&f);

    const long junk = (long)strlen(kJunk), prefix = (long)strlen(kPrefix);
    char* shifted = malloc((size_t)(junk + source.size));
    memcpy(shifted, kJunk, (size_t)junk);
    memcpy(shifted + junk, source.bytes, (size_t)source.size);
    WriteFileBytes(ScratchPath("shifted.mf"), shifted, junk + source.size);
    HFILE input = _lopen(ScratchPath("shifted.mf"), OF_READ);
    _llseek(input, junk, FILE_BEGIN);
    HFILE output = _lcreat(ScratchPath("shifted.scodl"), 0);
    _lwrite(output, kPrefix, (UINT)prefix);

    Check(Process(&f, input, output) == 1, "%s at offset %ld: FILTERPROCESS returns 1", in, junk);
    const Bytes out = ReadFileBytes(ScratchPath("shifted.scodl"));
    Check(out.size == prefix + expected.size && memcmp(out.bytes, kPrefix, (size_t)prefix) == 0 &&
              memcmp(out.bytes + prefix, expected.bytes, (size_t)expected.size) == 0,
          "the output after the host's %ld bytes is %s (%ld bytes)", prefix, expectedPath,
          out.size);
    free(shifted);
    free(out.bytes);
    free(source.bytes);
    free(expected.bytes);
    UnloadFilter(&f);
}

/* ---- the kinds of handle ---- */

static const char kHostBytes[] = "the host's own bytes";

static HFILE ReadOnly(const char* path) {
    return _lopen(path, OF_READ);
}
static HFILE WriteOnly(const char* path) {
    return _lopen(path, OF_WRITE);
}
static HFILE ReadWrite(const char* path) {
    return _lopen(path, OF_READWRITE);
}
/* Every write would land at the end of the file. */
static HFILE AppendOnly(const char* path) {
    HANDLE h = CreateFileA(path, FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ, NULL,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    return h == INVALID_HANDLE_VALUE ? HFILE_ERROR : (HFILE)(INT_PTR)h;
}
/* Read and write, after the host's bytes. */
static HFILE AtOffset(const char* path) {
    HFILE h = _lopen(path, OF_READWRITE);
    if (h != HFILE_ERROR) _llseek(h, (LONG)strlen(kHostBytes), FILE_BEGIN);
    return h;
}

/* Each kind of handle a host may pass, as the Linux library takes its
 * descriptors: an input that may be read and an output that may be written
 * and sought convert, the output from its handle's position; any other
 * pair gets no stream: 0 before the input is read, no report, both handles
 * with the host and the output file as it was. The output file holds the
 * host's bytes before the conversion. */
static void CheckHandleKinds(void) {
    typedef HFILE (*OpenFn)(const char* path);
    static const struct {
        const char* name;
        OpenFn input, output;
        int converts;
    } kKinds[] = {
        {"output read-only", ReadOnly, ReadOnly, 0},
        {"output write-only", ReadOnly, WriteOnly, 1},
        {"output read-write", ReadOnly, ReadWrite, 1},
        {"output append-only", ReadOnly, AppendOnly, 0},
        {"output at an offset", ReadOnly, AtOffset, 1},
        {"input write-only", WriteOnly, ReadWrite, 0},
    };
    WriteFileBytes(ScratchPath("triangle.mf"), kTriangle, (long)strlen(kTriangle));
    Bytes triangle;
    {
        Filter f;
        if (!LoadFilter(&f)) return;
        CheckInitialize(&f);
        Check(Convert(&f, ScratchPath("triangle.mf"), "triangle.scodl", 0, &triangle) == 1 &&
                  triangle.size == 802,
              "the triangle converts to 802 bytes (%ld)", triangle.size);
        UnloadFilter(&f);
    }
    const long hostBytes = (long)strlen(kHostBytes);
    for (size_t k = 0; k < sizeof kKinds / sizeof kKinds[0]; ++k) {
        const char* name = kKinds[k].name;
        WriteFileBytes(ScratchPath("kinds.scodl"), kHostBytes, hostBytes);
        /* A fresh load each: the colour table of one would carry over. */
        Filter f;
        if (!LoadFilter(&f)) break;
        CheckInitialize(&f);
        HFILE in = kKinds[k].input(ScratchPath("triangle.mf"));
        HFILE out = kKinds[k].output(ScratchPath("kinds.scodl"));
        if (!Check(in != HFILE_ERROR && out != HFILE_ERROR, "%s: open both files", name)) {
            UnloadFilter(&f);
            continue;
        }
        const LONG inputAt = _llseek(in, 0, FILE_CURRENT);
        ResetHost(0);
        const uint16_t result = Process(&f, in, out);
        const int inOpen = HandleOpen(in), outOpen = HandleOpen(out);
        const LONG inputLeft = inOpen ? _llseek(in, 0, FILE_CURRENT) : -1;
        if (inOpen) _lclose(in);
        if (outOpen) _lclose(out);
        const Bytes got = ReadFileBytes(ScratchPath("kinds.scodl"));
        if (kKinds[k].converts) {
            /* The output from its handle's position on; one at 0 overwrites
             * the host's bytes. */
            const long at = kKinds[k].output == AtOffset ? hostBytes : 0;
            Check(result == 1 && !inOpen && !outOpen && TriangleReports() &&
                      got.size == at + triangle.size &&
                      memcmp(got.bytes, kHostBytes, (size_t)at) == 0 &&
                      memcmp(got.bytes + at, triangle.bytes, (size_t)triangle.size) == 0,
                  "%s: converts from the handles' positions (result %u, %ld bytes)", name, result,
                  got.size);
        } else {
            Check(result == 0 && inOpen && outOpen && host.count == 0 && inputLeft == inputAt &&
                      got.size == hostBytes &&
                      memcmp(got.bytes, kHostBytes, (size_t)hostBytes) == 0,
                  "%s: 0 before the input is read (result %u, %d reports, %ld bytes)", name, result,
                  host.progressReports, got.size);
        }
        free(got.bytes);
        UnloadFilter(&f);
    }
    free(triangle.bytes);
}

/* A write the system refuses, in the middle of a drawing larger than the
 * output buffer: the output is a handle for overlapped I/O, which WriteFile
 * without an OVERLAPPED refuses. The filter shows its write error (the real
 * MessageBoxA, which returns at once without a display), returns 0 and
 * leaves both handles with the host. */
static void CheckFailingOutput(void) {
    static const char kKept[] = "not to be overwritten";
    static const char kPolygon[] = "@m 0 0 @l 100 0 @l 100 100 @cl @p\n";
    const int polygons = 20000; /* about 400 KB of records */
    const size_t header = strlen(kTriangle) - 2;
    char* big = malloc(header + polygons * strlen(kPolygon) + 4);
    size_t n = 0;
    memcpy(big, kTriangle, header); /* everything before the closing brace */
    n += header;
    for (int i = 0; i < polygons; ++i) {
        memcpy(big + n, kPolygon, strlen(kPolygon));
        n += strlen(kPolygon);
    }
    memcpy(big + n, "}\n", 2);
    n += 2;
    WriteFileBytes(ScratchPath("big.mf"), big, (long)n);
    WriteFileBytes(ScratchPath("refusing.scodl"), kKept, (long)strlen(kKept));
    free(big);

    Filter f;
    if (!LoadFilter(&f)) return;
    CheckInitialize(&f);
    HFILE input = _lopen(ScratchPath("big.mf"), OF_READ);
    HANDLE refusing = CreateFileA(ScratchPath("refusing.scodl"), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, NULL);
    HFILE output = (HFILE)(INT_PTR)refusing;
    ResetHost(0);
    const DWORD start = GetTickCount();
    Check(Process(&f, input, output) == 0, "a refused write: FILTERPROCESS returns 0");
    Check(GetTickCount() - start < 60000, "the write error box did not wait for a user");
    Check(HandleOpen(input) && HandleOpen(output), "both handles stay with the host");
    Check(host.progressReports > 0, "the conversion ran until the write failed");
    _lclose(input);
    CloseHandle(refusing);
    const Bytes kept = ReadFileBytes(ScratchPath("refusing.scodl"));
    Check(kept.size == (long)strlen(kKept) && memcmp(kept.bytes, kKept, strlen(kKept)) == 0,
          "the file is unchanged");
    free(kept.bytes);

    /* No stream on a handle that is none: 0 at once, the input untouched. */
    input = _lopen(ScratchPath("big.mf"), OF_READ);
    ResetHost(0);
    Check(Process(&f, input, HFILE_ERROR) == 0 && host.progressReports == 0 &&
              _llseek(input, 0, FILE_CURRENT) == 0,
          "no output handle: FILTERPROCESS returns 0 without reading the input");
    _lclose(input);
    UnloadFilter(&f);
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr,
                "usage: %s DLL SCRATCH [control-word=0xWORD] [fresh IN=EXPECTED ...] "
                "[one-load IN=EXPECTED ...]\n",
                argv[0]);
        return 2;
    }
    dllPath = argv[1];
    snprintf(scratch, sizeof scratch, "%s", argv[2]);
    /* A box the filter shows must never wait for a user. */
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);

    Filter f;
    if (!LoadFilter(&f)) return 1;
    CheckVersionResource();
    CheckExports(&f);
    CheckInformation(&f);
    CheckInitialize(&f);
    f.wep(0);
    Check(f.stub() == 0, "___EXPORTEDSTUB returns 0");
    UnloadFilter(&f);

    const char* firstIn = NULL;
    const char* firstExpected = NULL;
    int oneLoad = 0;
    Filter shared;
    int sharedLoaded = 0;
    for (int i = 3; i < argc; ++i) {
        if (strncmp(argv[i], "control-word=", 13) == 0) {
            controlWord = (unsigned short)strtoul(argv[i] + 13, NULL, 16);
            printf("every conversion with the x87 control word 0x%x\n", controlWord);
            continue;
        }
        if (strcmp(argv[i], "fresh") == 0 || strcmp(argv[i], "one-load") == 0) {
            oneLoad = strcmp(argv[i], "one-load") == 0;
            continue;
        }
        char* eq = strchr(argv[i], '=');
        if (!Check(eq != NULL, "argument %s is IN=EXPECTED", argv[i])) continue;
        *eq = '\0';
        const char* in = argv[i];
        const char* expected = eq + 1;
        if (!oneLoad) {
            if (firstIn == NULL) {
                firstIn = in;
                firstExpected = expected;
            }
            Filter fresh;
            if (!LoadFilter(&fresh)) continue;
            CheckInitialize(&fresh);
            CheckConversion(&fresh, in, expected);
            UnloadFilter(&fresh);
            continue;
        }
        if (!sharedLoaded) {
            sharedLoaded = LoadFilter(&shared);
            if (!sharedLoaded) continue;
            CheckInitialize(&shared);
        }
        CheckConversion(&shared, in, expected);
    }
    if (sharedLoaded) UnloadFilter(&shared);

    CheckStop();
    if (firstIn != NULL) CheckOffsets(firstIn, firstExpected);
    CheckHandleKinds();
    CheckFailingOutput();

    printf("scodl_host_test: %d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
