// A picture as a flat list of drawing operations in SCODL units, for a
// painter other than cairo (the web page's canvas and its SVG writer): the
// records before the first fault, each at the level of detail that the
// preview's budget allows, by the drawing rules of draw_rules.h.
#pragma once

#include <cstdint>
#include <vector>

#include "budget.h"
#include "draw_rules.h"
#include "reader.h"

namespace scodl::inspect {

// Each operation is a run of numbers in `ops`, its code first. Colours are
// 0xRRGGBB; points are x, y pairs as the records hold them; `bytes` holds
// the images' pixels (R, G, B, A, a row after another) and the texts.
enum class DrawOp : uint8_t {
    // fill colour, outline colour, line width, round ends, n, n points: the
    // polygon filled even-odd, then stroked when the line width is above 0.
    Fill = 1,
    // colour, line width, round ends, closed, n, n points: stroked at least
    // one device pixel wide.
    Stroke = 2,
    // colour, closed, n, n points: one device pixel wide, bevelled joins.
    Hairline = 3,
    // colour, x0, y0, x1, y1: the box's outline one device pixel wide.
    Box = 4,
    // left, top, cell width, cell height, columns, rows, byte offset,
    // enlarged: the sampled pixels with sample (0, 0) at the rectangle's
    // left and top corner; sharp when enlarged, filtered otherwise.
    Image = 5,
    // colour, the text frame's six numbers (Affine), byte offset, length:
    // the Latin-1 text in the sans-serif face at an em of kEm, from the
    // frame's origin along its x axis.
    Text = 6,
    // colour, the text frame's six numbers, x0, y0, x1, y1: the box (in em
    // units of the frame) of a text drawn as a hairline box.
    TextBox = 7,
};

struct DrawList {
    View view;
    std::vector<double> ops;
    std::vector<uint8_t> bytes;
    Problem problem; // the first fault: the records before it are listed
    Simplified simplified;
    uint64_t work = 0; // the work units the list is planned to take
};

struct DrawListOptions {
    int size = 1024;          // the picture's side in pixels
    uint64_t workLimit = 0;   // 0: DefaultWorkLimit(size)
    uint64_t memoryLimit = 0; // bytes the list may hold; 0: DefaultMemoryLimit(size)
};

// The drawing list of the bytes in the whole frame of SCODL coordinates.
DrawList MakeDrawList(Bytes bytes, const DrawListOptions& options);

} // namespace scodl::inspect
