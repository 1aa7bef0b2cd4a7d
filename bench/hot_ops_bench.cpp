// The hot operations of a conversion, each on its own: the colour look-up
// on a full table, number reading, path commands read whole, and the
// points of polygon records.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <random>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "memory_file.h"
#include "metafile/lexer.h"
#include "metafile/lexer_inline.h"
#include "scodl/writer.h"

namespace {

using scodl::bench::MemoryFile;
using scodl::bench::ReadAgain;

// A table whose entries 1 to 254 hold colours of earlier look-ups, and
// colours to look up that are mostly not in it.
void BM_FindColourFullTable(benchmark::State& state) {
    scodl::ColourTable table = scodl::InitialColourTable();
    std::mt19937 rng(1);
    auto level = [&rng] { return static_cast<int16_t>(rng() % 256); };
    for (int i = 0; i < 400; ++i)
        scodl::FindColour(table, level(), level(), level(), 0);
    std::vector<int16_t> inks(3 * 4096);
    for (int16_t& v : inks)
        v = level();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scodl::FindColour(table, inks[i], inks[i + 1], inks[i + 2], 0));
        i = (i + 3) % inks.size();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_FindColourFullTable);

// Numbers of one to four digits, some signed, six to a line, as the
// arguments of curves; read six at a time.
void BM_ReadNumbers(benchmark::State& state) {
    std::string text;
    std::mt19937 rng(2);
    while (text.size() < 4 * 1024 * 1024) {
        for (int i = 0; i < 6; ++i)
            text += std::to_string(static_cast<int>(rng() % 2001) - 1000) + (i < 5 ? " " : "\n");
    }
    const int source = MemoryFile(text);
    for (auto _ : state) {
        scodl::InputStream in;
        in.Open(ReadAgain(source));
        int16_t v[6];
        long numbers = 0;
        while (scodl::ReadInts(in, v, 6) == 6)
            numbers += 6;
        benchmark::DoNotOptimize(numbers);
        in.Close();
    }
    close(source);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadNumbers)->Unit(benchmark::kMillisecond);

// Lines and curves as a drawing's paths have them, each read whole in
// place with its numbers.
void BM_ReadCommandsInPlace(benchmark::State& state) {
    std::string text;
    std::mt19937 rng(3);
    auto number = [&rng] { return std::to_string(static_cast<int>(rng() % 2001) - 1000); };
    while (text.size() < 4 * 1024 * 1024) {
        const int count = rng() % 6 == 0 ? 6 : 2;
        text += count == 6 ? "@c" : "@l";
        for (int i = 0; i < count; ++i) {
            text += ' ';
            text += number();
        }
        text += "\n";
    }
    const int source = MemoryFile(text);
    for (auto _ : state) {
        scodl::InputStream in;
        in.Open(ReadAgain(source));
        int16_t v[scodl::MostLeadingNumbers];
        long commands = 0;
        for (;;) {
            scodl::Token path;
            if (scodl::ReadCommandInPlace(in, v, &path, nullptr)) {
                ++commands;
                continue;
            }
            // The last bytes of each buffer go the long way.
            const scodl::Token code = scodl::NextCommand(in);
            if (code == scodl::Token::EndOfInput) break;
            commands += scodl::ReadInts(in, v, scodl::LeadingNumbers(code)) > 0;
        }
        benchmark::DoNotOptimize(commands);
        in.Close();
    }
    close(source);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadCommandsInPlace)->Unit(benchmark::kMillisecond);

// A polygon of 1,000 points written again and again to /dev/null.
void BM_PutPoints(benchmark::State& state) {
    scodl::Platform platform;
    scodl::ScodlWriter w(platform);
    const int fd = open("/dev/null", O_WRONLY);
    if (!scodl::OpenOutput(w, fd)) {
        state.SkipWithError("no stream on /dev/null");
        return;
    }
    w.ScaleFactor = scodl::ComputeScaleFactor(-1000, 1000, 1000, -1000);
    std::vector<scodl::PathPoint> points(1000);
    std::mt19937 rng(3);
    for (scodl::PathPoint& p : points)
        p = scodl::PathPoint{static_cast<int16_t>(rng() % 2001 - 1000),
                             static_cast<int16_t>(rng() % 2001 - 1000)};
    for (auto _ : state)
        benchmark::DoNotOptimize(
            scodl::PutPoints(w, points.data(), static_cast<int16_t>(points.size())));
    w.out.stream.Close();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(points.size()));
}
BENCHMARK(BM_PutPoints);

} // namespace
