/* A host of the SCODL export filter, as a drawing application is one: it
 * asks the filter about itself, initialises it with its callback, converts one
 * metafile with progress reports (stopping early when asked to), and shuts the
 * filter down.
 *
 *   host [-s PERCENT] METAFILE OUTPUT
 *
 * With -s the host answers "stop" to the first progress report at or past
 * PERCENT: the filter then finishes the file with what it has converted. */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <scodl/filter.h>

static int stopAt = 101; /* never */
static int lastShown = -1;

static uint16_t HostProcedure(uint16_t request, void* data) {
    switch (request) {
    case SCODL_REQUEST_ASK_BYTE:
    case SCODL_REQUEST_ASK_WORD:
        return 1; /* the filter asks these at initialisation and uses no answer */
    case SCODL_REQUEST_PROGRESS: {
        const int percent = *(uint16_t*)data;
        if (percent != lastShown) {
            fprintf(stderr, "\r%3d%%", percent);
            lastShown = percent;
        }
        return percent >= stopAt ? 0 : 1; /* 0: stop, and finish the file */
    }
    default:
        return 1;
    }
}

static void ShowInformation(void) {
    static const uint16_t texts[] = {0, 2, 4, 5};
    char text[128];
    for (size_t i = 0; i < sizeof texts / sizeof texts[0]; ++i)
        if (FILTERINFORMATION(texts[i], text)) printf("%u: %s\n", texts[i], text);
    /* Numbers are stored little-endian at the start of the buffer. */
    unsigned char number[4];
    if (FILTERINFORMATION(1, number)) printf("1: 0x%04X\n", number[0] | number[1] << 8);
    if (FILTERINFORMATION(17, number))
        printf("17: %lu\n", (unsigned long)number[0] | (unsigned long)number[1] << 8 |
                                (unsigned long)number[2] << 16 | (unsigned long)number[3] << 24);
}

static int StillOpen(int fd) {
    return fcntl(fd, F_GETFD) != -1;
}

int main(int argc, char** argv) {
    int arg = 1;
    if (argc > 2 && strcmp(argv[1], "-s") == 0) {
        stopAt = atoi(argv[2]);
        arg = 3;
    }
    if (argc - arg != 2) {
        fprintf(stderr, "usage: host [-s PERCENT] METAFILE OUTPUT\n");
        return 2;
    }
    ShowInformation();
    FILTERINITIALIZE(HostProcedure);

    const int in = open(argv[arg], O_RDONLY);
    if (in < 0) {
        perror(argv[arg]);
        return 2;
    }
    const int out = open(argv[arg + 1], O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (out < 0) {
        perror(argv[arg + 1]);
        close(in);
        return 2;
    }
    /* The filter closes the descriptors it is given when it finishes, and
     * also when the finishing writes fail: it gets duplicates, and ours stay
     * ours whatever happens. */
    const int inCopy = dup(in);
    const int outCopy = dup(out);
    const uint16_t result = FILTERPROCESS(inCopy, outCopy);
    if (lastShown >= 0) fputc('\n', stderr);
    if (result != 1) {
        if (StillOpen(inCopy)) close(inCopy);
        if (StillOpen(outCopy)) close(outCopy);
        fprintf(stderr, "%s: not converted (the filter's message says why)\n", argv[arg]);
    }
    close(in);
    close(out);
    FILTERSHUTDOWN();
    return result == 1 ? 0 : 1;
}
