// Writes a large host metafile of lines, curves, moves, paints and fill
// colours for the throughput benchmark: one command a line, in the mix of a
// drawing program's output (70 % lines, 15 % curves, 5 % each of moves,
// paints and named fill colours), coordinates in a box of 2,000 units.
//   scodl_make_drawing BYTES FILE
#include <cstdio>
#include <cstdlib>
#include <random>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: scodl_make_drawing BYTES FILE\n");
        return 2;
    }
    const long long size = std::atoll(argv[1]);
    std::FILE* f = std::fopen(argv[2], "wb");
    if (f == nullptr) return 2;
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> share(0.0, 1.0);
    std::uniform_int_distribution<int> coord(-1000, 1000);
    std::uniform_int_distribution<int> level(0, 255);
    std::fputs("{ @TavixMF 0 -1000 1000 1000 -1000\n", f);
    long long total = 0;
    while (total < size) {
        const double x = share(rng);
        int n;
        if (x < 0.05) {
            const int c = level(rng), m = level(rng), y = level(rng);
            n = std::fprintf(f, "@uF %d %d %d %d \"Red\" 100\n", c, m, y, 0);
        } else if (x < 0.1) {
            const int a = coord(rng), b = coord(rng);
            n = std::fprintf(f, "@m %d %d\n", a, b);
        } else if (x < 0.15) {
            n = std::fprintf(f, "@p\n");
        } else if (x < 0.3) {
            int v[6];
            for (int& c : v)
                c = coord(rng);
            n = std::fprintf(f, "@c %d %d %d %d %d %d\n", v[0], v[1], v[2], v[3], v[4], v[5]);
        } else {
            const int a = coord(rng), b = coord(rng);
            n = std::fprintf(f, "@l %d %d\n", a, b);
        }
        if (n < 0) return 1;
        total += n;
    }
    std::fputs("}\n", f);
    return std::fclose(f) == 0 ? 0 : 1;
}
