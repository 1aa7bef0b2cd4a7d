// How a conversion ended, and what drawing a conversion that succeeded still
// lost: what the filter knows and its message boxes do not always say.
#pragma once

#include <cstdint>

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
};

} // namespace scodl
