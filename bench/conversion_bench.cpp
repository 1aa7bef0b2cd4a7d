// Conversion throughput in megabytes of metafile per second, on generated
// drawings of several megabytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "memory_file.h"
#include "metafile/lexer.h"
#include "scodl/library.hpp"

namespace {

using scodl::bench::MemoryFile;
using scodl::bench::ReadAgain;

// Paths of lines and curves, a few colours, about `megabytes` MB.
std::string PathDrawing(size_t megabytes) {
    std::string mf = "{ @TavixMF 0 -10000 10000 10000 -10000\n";
    unsigned seed = 12345;
    // The fixed seed and the unsigned wrap give the same sequence on every run. Dropping the low
    // eight bits avoids the weakest ones of such a generator, and the result runs from -10000 to
    // 9999, inside the header's box and the range of int16_t.
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % 20000) - 10000;
    };
    char line[160];
    int shape = 0;
    // The size is tested only between whole shapes, so the text ends a little past the target and
    // no path is cut short.
    while (mf.size() < megabytes * 1024 * 1024) {
        std::snprintf(line, sizeof line, "@uF %d %d %d 0\n@m %d %d\n", shape % 256,
                      (shape * 7) % 256, (shape * 13) % 256, next(), next());
        mf += line;
        for (int i = 0; i < 40; ++i) {
            // Of the 40 segments, i = 0, 4, ..., 36 give 10 curves and the other 30 are lines.
            if (i % 4 == 0)
                std::snprintf(line, sizeof line, "@c %d %d %d %d %d %d\n", next(), next(), next(),
                              next(), next(), next());
            else
                std::snprintf(line, sizeof line, "@l %d %d\n", next(), next());
            mf += line;
        }
        mf += "@cl\n@p\n";
        ++shape;
    }
    mf += "}\n";
    return mf;
}

void BM_ConvertPaths(benchmark::State& state) {
    const std::string mf = PathDrawing(static_cast<size_t>(state.range(0)));
    const int source = MemoryFile(mf);
    for (auto _ : state) {
        scodl::Library lib;
        // The duplicate shares its file offset with source, so the rewind must come before each
        // round and rounds cannot overlap.
        int in = ReadAgain(source);
        int out = memfd_create("bench-out", 0);
        if (lib.Process(in, out) != 1) state.SkipWithError("conversion failed");
    }
    close(source);
    // Counts input bytes, not output, so the rate is in metafile read.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(mf.size()));
}
BENCHMARK(BM_ConvertPaths)->Arg(8)->Unit(benchmark::kMillisecond);

// The lexer alone: command words and their integers, no writer.
void BM_LexPaths(benchmark::State& state) {
    const std::string mf = PathDrawing(8);
    const int source = MemoryFile(mf);
    for (auto _ : state) {
        scodl::InputStream in;
        in.Open(ReadAgain(source));
        int16_t v;
        long tokens = 0;
        // The inner loop takes integers until one cannot be read, then the outer one seeks the
        // next command: "@l 5 6" adds 2, "@p" adds 0.
        while (scodl::NextCommand(in) != scodl::Token::EndOfInput)
            while (scodl::ReadInt(in, &v))
                ++tokens;
        benchmark::DoNotOptimize(tokens);
        in.Close();
    }
    close(source);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(mf.size()));
}
BENCHMARK(BM_LexPaths)->Unit(benchmark::kMillisecond);

} // namespace
