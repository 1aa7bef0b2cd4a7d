// The conversion loop: reads the host metafile one command at a time, hands
// each command's arguments to the SCODL writer and reports progress to the
// host after every item.
#pragma once

#include <cstdint>

#include "../platform/platform.h"
#include "../scodl/writer.h"
#include "lexer.h"

namespace scodl {

constexpr int ColourNameChars = 29;
constexpr int FontNameChars = 99;
constexpr int TextChars = 399;
constexpr int MaxDashValues = 10;
// A bitmap fill pattern of this many bytes or more is dropped.
constexpr int32_t PatternLimit = 65536;

// Where the loop reports the share of the metafile read: the host's
// procedure, called with the progress request and the percentage. A null
// procedure makes no reports.
struct ProgressLink {
    // Returns 0 when the host asks to stop.
    uint16_t (*report)(void* ctx, uint16_t request, void* data) = nullptr;
    void* ctx = nullptr;
};

// The percentage of the input read, kept with the span of positions that
// give it, so that most reports need no division.
struct PercentSpan {
    int64_t from = 0; // the positions from..to-1 give percent
    int64_t to = 0;
    uint16_t percent = 0;
};

// A command that brought points past the frame's reach, and how many of
// their coordinates lie there.
struct ClampSource {
    int16_t command = -1;
    int64_t offset = 0; // just after the command, as losses are placed
    uint64_t coordinates = 0;
};

// The commands that brought the points of the path being built that lie
// past the frame's reach: when the path is written and those coordinates
// are clamped, each is noted as a loss at the command that brought it,
// not at the "@p" that wrote it.
struct ClampSources {
    static constexpr int kMost = 64; // past these, the writing command takes the rest
    int32_t reach = 32768;           // UnclampedReach of the conversion's ScaleFactor
    // The largest magnitude of a coordinate within the reach, and of one a
    // unit inside it (-1: none), at most 32,767: a command whose numbers are
    // no larger brings no point past them.
    int32_t within = 32767;
    int32_t near = 32767;
    ClampSource pending[kMost];
    int count = 0;
    // The command that set the current point, while that lies past the
    // reach: a line that starts a path stores the current point first.
    ClampSource current;
};

struct MetafileReader {
    InputStream in;
    int64_t inputLength = -1;      // -1: the input has no length (a pipe)
    GlobalHandle PatternBlock = 0; // the pattern of the last bitmap fill
    PercentSpan progress;
    // Where what the reading passes over is noted: the writer's losses.
    LossLog log;
    // The "{" before the header, and the "}" met since: a drawing whose
    // braces do not close was cut off.
    int32_t openBraces = 0;
    int32_t closeBraces = 0;
    uint64_t clampsNoted = 0; // clamped coordinates already noted where they were met
    ClampSources clamps;
};

[[nodiscard]] Status RunConversion(MetafileReader& r, ScodlWriter& w, const ProgressLink& progress,
                                   int fd);
[[nodiscard]] Status ReadHeader(MetafileReader& r, ScodlWriter& w);
// The percentage of the input read, for the progress report.
uint16_t PercentRead(int64_t position, int64_t length);
// The span moved to the position, and its percentage.
uint16_t PercentSpanAt(PercentSpan& span, int64_t position, int64_t length);
// PercentRead, with the division only when the position leaves the span:
// inline, for the report after every item.
inline uint16_t PercentRead(PercentSpan& span, int64_t position, int64_t length) {
    if (position >= span.from && position < span.to) return span.percent;
    return PercentSpanAt(span, position, length);
}
// After a failed conversion: releases the pattern and forgets the input
// stream; the host's descriptor stays open.
void AbandonInput(MetafileReader& r, MemoryBlocks& memory);

} // namespace scodl
