/* The SCODL export filter's entry points, as a host application loads them
 * from libscodlfilter.so or, on Windows, from scodlfilter.dll (by name or by
 * ordinal: 1 WEP, 2 ___EXPORTEDSTUB, 3 FILTERINFORMATION, 4 FILTERINITIALIZE,
 * 5 FILTERPROCESS, 6 FILTERSHUTDOWN). Call order: FILTERINFORMATION at any
 * time, FILTERINITIALIZE once, FILTERPROCESS once per file, FILTERSHUTDOWN.
 *
 * Threads: the entry points share one load of the filter (its colour table,
 * its callback, its state between conversions), as the original's one data
 * segment did. Call them from one thread at a time; a host that converts on
 * several threads at once uses the C++ API, where every scodl::Library is a
 * load of its own. */
#ifndef SCODL_FILTER_H
#define SCODL_FILTER_H

#include <stdint.h>

/* The calling convention of the entry points and of the host's callback:
 * on Windows that of exported procedures and callbacks (WINAPI and CALLBACK
 * of <windows.h>), which only 32-bit code tells apart from the default. */
#if defined(_WIN32)
#define SCODL_API __stdcall
#define SCODL_CALLBACK __stdcall
#else
#define SCODL_API
#define SCODL_CALLBACK
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Requests the filter makes of the host. */
#define SCODL_REQUEST_ASK_BYTE 3      /* data: one byte, set to 0 */
#define SCODL_REQUEST_ASK_WORD 16     /* data: a 16-bit word, set to 1 */
#define SCODL_REQUEST_PROGRESS 0x2000 /* data: uint16_t percent read; return 0 to stop */

typedef uint16_t(SCODL_CALLBACK* ScodlHostCallback)(uint16_t request, void* data);
/* The name of earlier releases, kept for hosts that use it. */
typedef ScodlHostCallback HostCallback;

/* The two file handles of FILTERPROCESS. On POSIX, file descriptors. On
 * Windows, HFILE handles (an int: what _lopen, _lcreat and OpenFile return),
 * that is Win32 file handles, read and written with ReadFile and WriteFile
 * and closed with CloseHandle; not C runtime descriptors (_open, _fileno),
 * which a host built with another C runtime could not share with the filter. */
typedef int ScodlFileHandle;

/* Unload; does nothing. */
void SCODL_API WEP(int16_t exit_code);
/* Not part of the host protocol; returns 0. */
uint16_t SCODL_API ___EXPORTEDSTUB(void);
/* Stores the answer to `code` at the start of `buffer`; 1 for a known code,
 * 0 otherwise (the buffer is then untouched):
 *   0  the filter's name, "Tavix SCODL Export Filter"    a string with its NUL
 *   2  its version, "Version 3.00 Rev B"                  a string with its NUL
 *   4  its maker's copyright notice                       a string with its NUL
 *   5  its maker, "Tavix Corporation"                     a string with its NUL
 *   1  0x8002 (2 with bit 15 set)                         2 bytes, little-endian
 *   3  100                                                2 bytes, little-endian
 *   17 10; 18 0; 19 0                                     4 bytes each, little-endian
 * A string never takes more than 128 bytes: a buffer of 128 holds every
 * answer. The numbers are the fixed answers of the original filter; what a
 * host makes of them is its own. */
uint16_t SCODL_API FILTERINFORMATION(uint16_t code, void* buffer);
/* Stores the callback and asks it requests 3 and 16; returns 1. */
uint16_t SCODL_API FILTERINITIALIZE(ScodlHostCallback callback);
/* Converts the metafile on `input` (from the handle's position to its end)
 * into a SCODL file on `output` (from its position; nothing is truncated; the
 * output must be seekable and not open for appending, since the colour table
 * at the start of the file is rewritten in place at the end).
 *
 * Who closes the handles: after a success (1) the filter has closed both.
 * After a failure (0) both are still open and the caller's, except when the
 * failure came to light in the finishing writes (a disk that fills when the
 * last buffered bytes go out): the filter has closed both then too, and the
 * result alone does not tell the two apart. So pass duplicates (dup; on
 * Windows DuplicateHandle) and keep your own handles; after a 0, close each
 * duplicate that is still open (fcntl(fd, F_GETFD) != -1; on Windows
 * GetHandleInformation succeeds), before the process opens anything else. */
uint16_t SCODL_API FILTERPROCESS(ScodlFileHandle input, ScodlFileHandle output);
/* Returns 1; releases nothing. */
uint16_t SCODL_API FILTERSHUTDOWN(void);

#ifdef __cplusplus
}
#endif

#endif
