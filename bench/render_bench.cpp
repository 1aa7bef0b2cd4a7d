// The preview of the drawings that cost it most, under its default budget:
// each must stay near 2 s at the default size and near 10 s at 8192. The
// drawings are made here; "simplified" counts the records drawn with less.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "inspect/render.h"

namespace {

std::string Word(int v) {
    return {static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
}

std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

// The frame of a converted drawing around body: the initial colour table
// from the drawing kept with the tests, the line attributes and colours.
std::string Drawing(const std::string& body) {
    std::ifstream in(SCODL_TEST_DATA "/triangle.scodl", std::ios::binary);
    std::string table(770, '\0');
    in.read(table.data(), static_cast<std::streamsize>(table.size()));
    return table + Bytes({216, 0, 0, 0, 242, 0, 0}) + body + Bytes({128, 0});
}

std::string RandomPolygon(int n, bool filled) {
    std::string s = filled ? Bytes({4, 15, 0, 40}) : Bytes({6, 15});
    unsigned seed = 1;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % 64000) - 32000;
    };
    for (int i = 0; i < n; ++i) {
        const int x = next();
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

// n texts at the largest character size, each at another angle: of
// `length` bytes from the centre, or of one byte each at spread positions.
std::string Texts(int n, int length) {
    std::string s = Bytes({242, 15, 15, 244}) + Word(32767) + Word(32767);
    for (int i = 0; i < n; ++i) {
        const double a = 2 * 3.14159265358979 * i / n;
        const bool spread = length == 1;
        s += Bytes({232}) + Word(static_cast<int>(32766 * std::cos(a))) +
             Word(static_cast<int>(32766 * std::sin(a))) + Bytes({243}) +
             Word(spread ? -16000 + i * 37 % 32000 : 0) +
             Word(spread ? -16000 + i * 91 % 32000 : 0) + Bytes({234});
        for (int j = 0; j < length; ++j)
            s.push_back(static_cast<char>('A' + (i + j) % 26));
        s += Bytes({255});
    }
    return s;
}

const std::string kFullFrameRectangle = Bytes({4, 40, 0, 40}) + Word(-32767) + Word(-32766) +
                                        Word(32767) + Word(-32766) + Word(32767) + Word(32766) +
                                        Word(-32767) + Word(32767);
const std::string kFullFrameImage =
    Bytes({220, 0}) + Word(-32767) + Word(32767) + Word(32767) + Word(-32767);
const std::string kTinyImage = Bytes({219, 0, 1, 40, 1, 15, 0, 0, 1, 15, 1, 40, 0, 0, 0, 255});

bool Discard(void*, const unsigned char*, size_t) {
    return true;
}

void Preview(benchmark::State& state, const std::string& body, int size) {
    const std::string file = Drawing(body);
    const scodl::inspect::Bytes bytes(reinterpret_cast<const uint8_t*>(file.data()), file.size());
    scodl::inspect::RenderOptions options;
    options.size = size;
    uint64_t simplified = 0;
    for (auto _ : state) {
        scodl::inspect::RenderResult result;
        std::string error;
        if (!scodl::inspect::RenderToStream(bytes, options, scodl::inspect::Format::Png, &Discard,
                                            nullptr, result, error))
            state.SkipWithError(error.c_str());
        const scodl::inspect::Simplified& s = result.simplified;
        simplified = s.fillsAsOutlines + s.outlinesAsHairlines + s.polygonsAsBoxes +
                     s.textsAsBoxes + s.imagesAsRectangles + s.notDrawn;
    }
    state.counters["simplified"] = static_cast<double>(simplified);
    state.counters["bytes"] = static_cast<double>(file.size());
}

#define PREVIEW(name, body, size)                                                                  \
    BENCHMARK_CAPTURE(Preview, name, body, size)->Unit(benchmark::kMillisecond)->Iterations(1)

PREVIEW(FilledPolygon100k_1024, RandomPolygon(100000, true), 1024);
PREVIEW(FilledPolygon1M_1024, RandomPolygon(1000000, true), 1024);
PREVIEW(WideRoundStroke100k_1024, Bytes({216, 3}) + Word(8000) + RandomPolygon(100000, false),
        1024);
PREVIEW(FullFrameImages10k_8192, kFullFrameImage + Repeated(kTinyImage, 10000), 8192);
PREVIEW(FullFrameRectangles10k_8192, Repeated(kFullFrameRectangle, 10000), 8192);
PREVIEW(LongTexts20_4096, Texts(20, 4096), 4096);
PREVIEW(LongTexts20_8192, Texts(20, 4096), 8192);
PREVIEW(LongTexts60_8192, Texts(60, 4096), 8192);
PREVIEW(TinyGlyphs3000_8192, Texts(3000, 1), 8192);
PREVIEW(FilledPolygon100k_8192, RandomPolygon(100000, true), 8192);
PREVIEW(WideRoundStroke100k_8192, Bytes({216, 3}) + Word(8000) + RandomPolygon(100000, false),
        8192);

} // namespace
