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
// of it changes the result or the message boxes.
enum class LossKind : uint8_t {
    UnknownWord,       // a word that begins with "@" and is no command
    MalformedNumber,   // a number text without digits, with a sign inside, cut at 10
                       // characters, or run into the character after it (which is lost)
    NumberPast16Bits,  // a number outside -32,768 to 32,767, kept as its low 16 bits
    MissingArgument,   // a command dropped: a number or string it needs is not there
    UnfinishedPath,    // a path with points but no "@p" when the input ends
    StringCutShort,    // a string that the end of the input cut off
    HexBlockShort,     // a pattern or palette whose hex block stops short
    MissingBrace,      // a "{" before the header that no "}" closes
    ImageRunCut,       // a packed image run cut at the end of its row
    TextCut,           // a string longer than its command takes, cut to that length
    PatternTooLarge,   // a bitmap fill pattern of 64 KB or more, dropped
    ClampedCoordinate, // a polygon coordinate clamped to the edge of the SCODL frame
    PathAtPointLimit,  // a path dropped when its point buffer could not grow
    PathWithoutMemory, // a path dropped for want of memory
};
constexpr int kLossKinds = 14;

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
        case LossKind::ClampedCoordinate:
            return clampedCoordinates;
        case LossKind::PathAtPointLimit:
            return pathsAtPointLimit;
        case LossKind::PathWithoutMemory:
            return pathsWithoutMemory;
        default:
            return counts[static_cast<int>(k)];
        }
    }
    bool Any() const {
        for (int k = 0; k < kLossKinds; ++k)
            if (Count(static_cast<LossKind>(k)) != 0) return true;
        return false;
    }
    // Counts one loss (the writer counts the last three kinds in their own
    // fields) and keeps its place while there is room.
    void Note(LossKind k, int16_t command, int64_t offset, uint64_t count = 1) {
        if (k != LossKind::ClampedCoordinate && k != LossKind::PathAtPointLimit &&
            k != LossKind::PathWithoutMemory)
            counts[static_cast<int>(k)] += count;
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
