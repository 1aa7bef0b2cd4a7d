// How a conversion ended, and what drawing a conversion that succeeded still
// lost: what the filter knows and its message boxes do not always say.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace scodl {

enum class Outcome : uint8_t {
    Converted,         // read to the end of the metafile (result 1)
    Stopped,           // the host answered 0 to a progress report (result 1)
    InputNotReadable,  // the input descriptor is not open for reading
    OutputNotWritable, // the output descriptor is not open for writing
    OutputAppending,   // the output is open for appending: the colour table can't be rewritten
    NoHeader,          // the metafile does not begin with its header command
    HeaderIncomplete,  // the header command lacks some of its five numbers
    UnsupportedDepth,  // an image of another depth than 8 bits per pixel
    NoPixelsWide,      // an image less than one pixel wide
    ImageDataShort,    // an image's rows end early or are not hex data
    WriteFailed,       // a write to the output failed
    PositionFailed,    // the output's position could not be taken or restored
    RecordTooLarge,    // a record larger than the largest SCODL record
    PathPointLimit,    // out of memory: a path beyond the largest point buffer
    PathMemory,        // out of memory: the point buffer of a path
    RowMemory,         // out of memory: the row buffer of an image
};

// What the filter passed over or repaired in a conversion that went on:
// input it could not use, and drawing it had to change or leave out. None
// of it changes the result or the message boxes. The one list of the kinds,
// in their order: COUNTED(Kind) for a kind that Losses counts in `counts`,
// FIELD(Kind, field) for one that the writer counts in a field of its own.
// The enum, the count of kinds and Losses::Count follow from it, and the
// words of each kind (filter/loss_texts.cpp) are checked against it.
#define SCODL_LOSS_KINDS(COUNTED, FIELD)                                                           \
    /* a word that begins with "@" and is no command */                                            \
    COUNTED(UnknownWord)                                                                           \
    /* a number text without digits, with a sign inside, cut at 10 characters, or run into the */  \
    /* character after it (which is lost) */                                                       \
    COUNTED(MalformedNumber)                                                                       \
    /* a number outside -32,768 to 32,767, kept as its low 16 bits */                              \
    COUNTED(NumberPast16Bits)                                                                      \
    /* a command dropped: a number or string it needs is not there */                              \
    COUNTED(MissingArgument)                                                                       \
    /* a path with points but no "@p" when the input ends */                                       \
    COUNTED(UnfinishedPath)                                                                        \
    /* a string that the end of the input cut off */                                               \
    COUNTED(StringCutShort)                                                                        \
    /* a pattern or palette whose hex block stops short */                                         \
    COUNTED(HexBlockShort)                                                                         \
    /* a "{" before the header that no "}" closes */                                               \
    COUNTED(MissingBrace)                                                                          \
    /* a packed image run cut at the end of its row */                                             \
    COUNTED(ImageRunCut)                                                                           \
    /* a string longer than its command takes, cut to that length */                               \
    COUNTED(TextCut)                                                                               \
    /* a bitmap fill pattern of 64 KB or more, dropped */                                          \
    COUNTED(PatternTooLarge)                                                                       \
    /* a polygon coordinate clamped to the edge of the SCODL frame */                              \
    FIELD(ClampedCoordinate, clampedCoordinates)                                                   \
    /* a path dropped when its point buffer could not grow */                                      \
    FIELD(PathAtPointLimit, pathsAtPointLimit)                                                     \
    /* a path dropped for want of memory */                                                        \
    FIELD(PathWithoutMemory, pathsWithoutMemory)

#define SCODL_LOSS_ENUMERATOR(kind, ...) kind,
enum class LossKind : uint8_t { SCODL_LOSS_KINDS(SCODL_LOSS_ENUMERATOR, SCODL_LOSS_ENUMERATOR) };
#undef SCODL_LOSS_ENUMERATOR
#define SCODL_LOSS_ONE(...) +1
constexpr int kLossKinds = 0 SCODL_LOSS_KINDS(SCODL_LOSS_ONE, SCODL_LOSS_ONE);
#undef SCODL_LOSS_ONE

// One loss where it was met: the byte offset in the input just after what
// was lost, and the command that was being read (-1 for none: a word, a
// brace, the end of the input).
struct LossEvent {
    LossKind kind = LossKind::UnknownWord;
    int16_t command = -1;
    int64_t offset = 0;
    uint64_t count = 1; // the coordinates of one polygon clamped at once
};

// Drawing that a conversion lost although it went on.
struct Losses {
    // Paths dropped when their point buffer could not grow (a closing line
    // or a rectangle: the conversion goes on after their box).
    uint32_t pathsAtPointLimit = 0;
    uint32_t pathsWithoutMemory = 0;
    // Polygon coordinates clamped to the edge of the SCODL frame.
    uint64_t clampedCoordinates = 0;
    // Whether the header's box is centred on the origin; a box that is not
    // pushes part of the drawing past the frame's edge.
    bool boxCentred = true;

    // Every other kind, counted, and the first losses of all kinds in the
    // order they were met.
    static constexpr int kKeptEvents = 64;
    uint64_t counts[kLossKinds] = {};
    LossEvent events[kKeptEvents] = {};
    uint32_t eventsKept = 0;
    uint64_t eventsMet = 0;

    uint64_t Count(LossKind k) const {
        switch (k) {
#define SCODL_LOSS_COUNTED(kind)                                                                   \
    case LossKind::kind:                                                                           \
        return counts[static_cast<int>(LossKind::kind)];
#define SCODL_LOSS_FIELD(kind, field)                                                              \
    case LossKind::kind:                                                                           \
        return field;
            SCODL_LOSS_KINDS(SCODL_LOSS_COUNTED, SCODL_LOSS_FIELD)
#undef SCODL_LOSS_COUNTED
#undef SCODL_LOSS_FIELD
        }
        return 0; // not reached: the switch has every kind
    }
    // Whether `counts` holds the kind, rather than a field of the writer's.
    static constexpr bool CountedHere(LossKind k) {
        switch (k) {
#define SCODL_LOSS_COUNTED(kind)                                                                   \
    case LossKind::kind:                                                                           \
        return true;
#define SCODL_LOSS_FIELD(kind, field)                                                              \
    case LossKind::kind:                                                                           \
        return false;
            SCODL_LOSS_KINDS(SCODL_LOSS_COUNTED, SCODL_LOSS_FIELD)
#undef SCODL_LOSS_COUNTED
#undef SCODL_LOSS_FIELD
        }
        return false; // not reached
    }
    bool Any() const {
        for (int k = 0; k < kLossKinds; ++k)
            if (Count(static_cast<LossKind>(k)) != 0) return true;
        return false;
    }
    // Counts one loss (the writer counts its kinds in their own fields) and
    // keeps its place while there is room.
    void Note(LossKind k, int16_t command, int64_t offset, uint64_t count = 1) {
        if (CountedHere(k)) counts[static_cast<int>(k)] += count;
        ++eventsMet;
        if (eventsKept < kKeptEvents) events[eventsKept++] = LossEvent{k, command, offset, count};
    }
};

// The losses in a user's words: each kind with its count, "3 unknown
// command words, 1 path left unfinished at the end of the input"; empty
// when there are none.
std::string DescribeLosses(const Losses& lost);
// One loss where it was met: "byte 1,234, @l: 1 command dropped for a
// missing argument".
std::string DescribeLoss(const LossEvent& e);
// A kind's name for scripts: "unknown_word", "clamped_coordinate".
const char* LossKindName(LossKind k);

// The most losses that LossLines lists one a line; the rest are counted.
constexpr int kLossesListed = 20;

// The lines that tell a conversion's losses, each "NAME: ...": one warning
// line that counts each kind ("NAME: warning: 2 unknown command words") and,
// with `verbose`, the first kLossesListed losses where they were met and a
// line that counts the others. A conversion that failed part way
// (`partial`) is told by its reason alone: its counts are those of the part
// read, and come only with `verbose`, as "NAME: before the failure: ...".
// None when nothing was lost.
std::vector<std::string> LossLines(const std::string& name, const Losses& lost, bool verbose,
                                   bool partial = false);

} // namespace scodl
