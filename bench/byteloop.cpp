// The yardstick of the throughput benchmark: the least work that a
// one-pass, byte-at-a-time reader of a host metafile must do. It reads
// every byte through a 64 KB buffer, splits tokens at whitespace and
// accumulates decimal numbers. A conversion does all of this and more; its
// speed is quoted as this program's time over the conversion's, on the
// same file, measured in the same run.
//   scodl_byteloop drawing.mf
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::FILE* f = std::fopen(argv[1], "rb");
    if (f == nullptr) return 2;
    static unsigned char buf[1 << 16];
    size_t n;
    long words = 0;
    long long acc = 0, sum = 0;
    int inword = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        for (size_t i = 0; i < n; i++) {
            unsigned c = buf[i];
            if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
                if (inword) {
                    sum += acc;
                    acc = 0;
                }
                inword = 0;
                continue;
            }
            if (!inword) {
                words++;
                inword = 1;
            }
            if (c - '0' < 10u) acc = acc * 10 + (c - '0');
        }
    }
    std::printf("%ld %lld\n", words, sum);
    return 0;
}
