/* The SCODL export filter's entry points, as a host application loads them
 * from libscodlfilter.so. Call order: FILTERINFORMATION at any time,
 * FILTERINITIALIZE once, FILTERPROCESS once per file, FILTERSHUTDOWN. */
#ifndef SCODL_FILTER_H
#define SCODL_FILTER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Requests the filter makes of the host. */
#define SCODL_REQUEST_ASK_BYTE 3      /* data: one byte, set to 0 */
#define SCODL_REQUEST_ASK_WORD 16     /* data: a 16-bit word, set to 1 */
#define SCODL_REQUEST_PROGRESS 0x2000 /* data: uint16_t percent read; return 0 to stop */

typedef uint16_t (*HostCallback)(uint16_t request, void* data);

/* Unload; does nothing. */
void WEP(int16_t exit_code);
/* Not part of the host protocol; returns 0. */
uint16_t ___EXPORTEDSTUB(void);
/* Stores the answer to `code` at the start of `buffer` (strings with their NUL,
 * numbers little-endian); 1 for a known code, 0 otherwise. */
uint16_t FILTERINFORMATION(uint16_t code, void* buffer);
/* Stores the callback and asks it requests 3 and 16; returns 1. */
uint16_t FILTERINITIALIZE(HostCallback callback);
/* Converts the metafile on input_fd (from its position to its end) into a SCODL
 * file on output_fd (from its position; the output must be seekable and not
 * open for appending, since the colour table at the start of the file is
 * rewritten in place at the end).
 *
 * Who closes the descriptors: after a success (1) the filter has closed both.
 * After a failure (0) both are still open and the caller's, except when the
 * failure came to light in the finishing writes (a disk that fills when the
 * last buffered bytes go out): the filter has closed both then too, and the
 * result alone does not tell the two apart. So pass duplicates (dup) and keep
 * your own descriptors; after a 0, close each duplicate that is still open
 * (fcntl(fd, F_GETFD) != -1), before the process opens anything else. */
uint16_t FILTERPROCESS(int input_fd, int output_fd);
/* Returns 1; releases nothing. */
uint16_t FILTERSHUTDOWN(void);

#ifdef __cplusplus
}
#endif

#endif
