// The preview of the drawings that cost it most, under its default budget:
// each takes at most the time its limits promise (a work unit of about a
// nanosecond), at every size. "promised" is the time that promise allows,
// "ratio" the processor time taken (user and system) over it; "simplified"
// counts the records drawn with less.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "hostile_drawings.h"
#include "inspect/render.h"
#include "worst_drawings.h"

namespace {

using scodl::hostile::Bytes;
using scodl::hostile::Drawing;
using scodl::hostile::Word;

// The generator is seeded with 1 on each call, so equal arguments give the same bytes in every run
// and results stay comparable.
std::string RandomPolygon(int n, bool filled) {
    std::string s = filled ? Bytes({4, 15, 0, 40}) : Bytes({6, 15});
    unsigned seed = 1;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // The shift drops the low eight bits, the least random ones of such a generator. The
        // result lies in -32000 to 31999 and fits a 16-bit word: the first seed, 1103527590, gives
        // 4310654, then 22654, then x = -9346.
        return static_cast<int>((seed >> 8) % 64000) - 32000;
    };
    for (int i = 0; i < n; ++i) {
        // x is drawn in a statement of its own: with both calls in one expression, the compiler
        // could choose which coordinate takes which number.
        const int x = next();
        // The lowest bit of y is the end flag: 101 is written as 100 inside the polygon and as 101
        // on its last point.
        s += Word(x) + Word((next() & ~1) | (i + 1 == n ? 1 : 0));
    }
    return s;
}

std::string Repeated(const std::string& record, int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += record;
    return s;
}

const std::string kFullFrameImage =
    Bytes({220, 0}) + Word(-32767) + Word(32767) + Word(32767) + Word(-32767);
// Pairs of run length and colour: a row of 40 and 15, then a row of 15 and 40. 0, 0 closes a row
// and 0, 255 the image.
const std::string kTinyImage = Bytes({219, 0, 1, 40, 1, 15, 0, 0, 1, 15, 1, 40, 0, 0, 0, 255});

bool Discard(void*, const unsigned char*, size_t) {
    return true;
}

// Processor time of the process so far, user and system, in seconds.
double ProcessorSeconds() {
    // RUSAGE_SELF covers all threads of the process, so work spread over several threads counts in
    // full.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

void PreviewFile(benchmark::State& state, const std::string& file, int size,
                 scodl::inspect::Format format) {
    const scodl::inspect::Bytes bytes(reinterpret_cast<const uint8_t*>(file.data()), file.size());
    scodl::inspect::RenderOptions options;
    options.size = size;
    uint64_t simplified = 0;
    double seconds = 0;
    for (auto _ : state) {
        // Result and error are new in each iteration, so no counts carry over.
        scodl::inspect::RenderResult result;
        std::string error;
        const double start = ProcessorSeconds();
        if (!scodl::inspect::RenderToStream(bytes, options, format, &Discard, nullptr, result,
                                            error))
            state.SkipWithError(error.c_str());
        seconds = ProcessorSeconds() - start;
        const scodl::inspect::Simplified& s = result.simplified;
        // The same six counts that worst_search.cpp adds up, so the figures can be compared.
        simplified = s.fillsAsOutlines + s.outlinesAsHairlines + s.polygonsAsBoxes +
                     s.textsAsBoxes + s.imagesAsRectangles + s.notDrawn;
    }
    // With a limit of 500000000 units the promise is 0.5 s, and a preview taking 0.4 s has a ratio
    // of 0.8.
    const double promised = static_cast<double>(scodl::inspect::DefaultWorkLimit(size)) * 1e-9;
    state.counters["simplified"] = static_cast<double>(simplified);
    state.counters["bytes"] = static_cast<double>(file.size());
    state.counters["promised"] = promised;
    state.counters["ratio"] = seconds / promised;
}

void Preview(benchmark::State& state, const std::string& body, int size) {
    PreviewFile(state, Drawing(body), size, scodl::inspect::Format::Png);
}

// One iteration, as a single preview can be long; PreviewFile keeps only the last iteration's time
// anyway.
#define PREVIEW(name, body, size)                                                                  \
    BENCHMARK_CAPTURE(Preview, name, body, size)->Unit(benchmark::kMillisecond)->Iterations(1)

PREVIEW(FilledPolygon100k_1024, RandomPolygon(100000, true), 1024);
PREVIEW(FilledPolygon1M_1024, RandomPolygon(1000000, true), 1024);
// Record 216 sets round ends and a width of 8000, about an eighth of the frame, so it must precede
// the polygon it applies to.
PREVIEW(WideRoundStroke100k_1024, Bytes({216, 3}) + Word(8000) + RandomPolygon(100000, false),
        1024);
PREVIEW(FullFrameImages10k_8192, kFullFrameImage + Repeated(kTinyImage, 10000), 8192);
PREVIEW(FullFrameRectangles10k_8192, scodl::hostile::FullFrameRectangles(10000), 8192);
PREVIEW(LongTexts20_4096, scodl::hostile::Texts(20, 4096, 0, false), 4096);
PREVIEW(LongTexts20_8192, scodl::hostile::Texts(20, 4096, 0, false), 8192);
PREVIEW(LongTexts60_8192, scodl::hostile::Texts(60, 4096, 0, false), 8192);
PREVIEW(TinyGlyphs3000_8192, scodl::hostile::Texts(3000, 1, 17, false), 8192);
// The same bytes as FilledPolygon100k_1024, so only the size differs between the two.
PREVIEW(FilledPolygon100k_8192, RandomPolygon(100000, true), 8192);
PREVIEW(WideRoundStroke100k_8192, Bytes({216, 3}) + Word(8000) + RandomPolygon(100000, false),
        8192);

// The hostile cases, in each format or in their own.
const bool kHostile = [] {
    // Runs during static initialization, so the cases are registered before main starts; the
    // returned value only gives the constant something to hold.
    for (const scodl::hostile::Case& c : scodl::hostile::Cases())
        for (const auto& [suffix, format] : {std::pair{"_png", scodl::inspect::Format::Png},
                                             std::pair{"_svg", scodl::inspect::Format::Svg},
                                             std::pair{"_pdf", scodl::inspect::Format::Pdf}}) {
            // A null format registers the case in all three; "svg" matches only "_svg".
            if (c.format != nullptr && std::string("_") + c.format != suffix) continue;
            const std::string file = c.file;
            const int size = c.size;
            // A plain copy, because C++17 lambdas cannot capture a structured binding.
            const auto f = format;
            benchmark::RegisterBenchmark(
                (std::string("Hostile/") + c.name + suffix).c_str(),
                [file, size, f](benchmark::State& st) { PreviewFile(st, file, size, f); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
        }
    return true;
}();

// The worst drawing of each family the search found, where it was found.
const bool kWorst = [] {
    for (const scodl::families::Worst& w : scodl::families::WorstDrawings()) {
        const scodl::families::Family* f = scodl::families::FindFamily(w.family);
        scodl::inspect::Format format{};
        // An entry with an unknown family or format is left out without a message.
        if (f == nullptr || !scodl::inspect::FormatFromName(w.format, format)) continue;
        // The values must stay in the order of the family's params. Count still caps them: the
        // rings entry asks for 21068 polygons of 1290 points and gets 12403, to stay within 16
        // million points.
        const std::string file = Drawing(f->make(w.values, w.seed));
        const int size = w.size;
        benchmark::RegisterBenchmark(
            (std::string("Worst/") + w.family + "_" + std::to_string(size) + "_" + w.format)
                .c_str(),
            [file, size, format](benchmark::State& st) { PreviewFile(st, file, size, format); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    return true;
}();
} // namespace
