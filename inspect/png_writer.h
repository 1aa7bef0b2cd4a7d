// A picture written as PNG in time bounded by its pixels, whatever they
// show: each row filtered by its left neighbour and deflated at zlib's
// fastest, and bands of rows that hardly compress stored as they are, so
// that noise costs no more to write than a plain picture.
#pragma once

#include <cstddef>
#include <cstdint>

namespace scodl::inspect {

// Takes the next bytes of the written picture; false when they could not
// be written (the writer knows why).
using WriteFunc = bool (*)(void* ctx, const unsigned char* data, size_t size);

// The work of writing a picture of that many pixels, in units of about a
// nanosecond, at most.
uint64_t PngWork(int width, int height);

// Writes the pixels (premultiplied ARGB, 32 bits each in the machine's
// order, `stride` bytes a row) as PNG: RGB when `opaque`, else RGBA with
// the colours unpremultiplied. False when write refused bytes, or zlib
// could not be started.
bool WritePng(const uint8_t* pixels, int width, int height, int stride, bool opaque,
              WriteFunc write, void* ctx);

} // namespace scodl::inspect
