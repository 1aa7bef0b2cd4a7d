// Draws one record of the preview at a level of detail, and tells before it
// draws what each level would cost.
#pragma once

#include <cairo.h>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "budget.h"
#include "cost_model.h"
#include "draw_rules.h"
#include "glyphs.h"
#include "reader.h"
#include "render_state.h"
#include "shape.h"

namespace scodl::inspect {

// From SCODL units to device pixels.
cairo_matrix_t ViewMatrix(const View& view);
// The text's frame (TextFrame) as cairo's matrix.
cairo_matrix_t TextMatrix(const RenderState& st);

class Painter {
  public:
    // recordMemory: the bytes that drawing one record may take; costs: what
    // the surface's drawing costs; reduce: the geometry is reduced to what
    // the device shows (else handed over as the records hold it, for
    // comparison).
    Painter(cairo_t* cr, const View& view, GlyphSource& glyphs, uint64_t recordMemory,
            const PainterCosts& costs, bool reduce);

    // A drawing record's cost at each level, with the state the records
    // before it left.
    RecordCost Cost(const Record& r, const RenderState& st);
    void Draw(const Record& r, const RenderState& st, Level level);

    // Each walk over the records begins here: the texts are laid out, or
    // not, alike in both.
    void BeginWalk() {
        textIndex_ = 0;
        polygons_.BeginWalk();
    }
    // Laying out texts may take this much work in all; texts beyond it are
    // drawn as boxes of an estimated extent.
    void SetLayoutLimit(uint64_t work) { layoutLimit_ = work; }
    // Reading and reducing the polygons may take this much work in all;
    // polygons beyond it are measured for their extent alone, and drawn
    // as boxes.
    void SetReadLimit(uint64_t work) { polygons_.SetReadLimit(work); }
    // A drawing record passed over in the walk that draws.
    void Pass(const Record& r) { polygons_.Pass(r); }
    // The work that laying out the texts takes in both walks.
    uint64_t LayoutWork() const { return layoutWork_; }
    // The work of reading and reducing the polygons' points in both walks.
    uint64_t ReadWork() const { return polygons_.ReadWork(); }

  private:
    struct TextLayout {
        TextBox extent;  // of the whole text, kEm units
        double emX = 0;  // device pixels of an em along the baseline
        double emY = 0;  // and across it
        double boxX = 0; // device pixels across and down of an em square's box, turned
        double boxY = 0;
        bool turned = false; // the baseline lies off the device's axes
    };

    const Shape& ShapeOf(const Record& r, const PolygonRecord& p, const RenderState& st);
    RecordCost TextCost(const Record& r, const RenderState& st);
    uint64_t ImageCap() const;
    const TextLayout& Lay(const Record& r, const RenderState& st);
    TextLayout Estimate(const Record& r, const RenderState& st) const;

    void Polygon(const Shape& s, const PolygonRecord& p, const RenderState& st);
    void MaskedFill(const Shape& s, Rgb colour);
    void StrokeInRuns(const Shape& s, double width, bool round, bool hairline, Rgb colour);
    void FillRectangle(const std::array<Vertex, 4>& corners, Rgb colour);
    void Hairline(const Shape& s, Rgb colour);
    void PolygonBox(const Shape& s, Rgb colour);
    void Image(const ImageDataRecord& img, const RenderState& st);
    void ImageRectangle(const ImageDataRecord& img, const RenderState& st);
    void Text(const Record& r, const RenderState& st);
    void TextBoxOutline(const Record& r, const RenderState& st);
    void StrokeHairline(Rgb colour);
    void BoxOutline(double x0, double y0, double x1, double y1, Rgb colour);

    cairo_t* cr_;
    View view_;
    GlyphSource& glyphs_;
    uint64_t recordMemory_;
    PainterCosts costs_;
    bool reduce_;
    PolygonWalk polygons_;
    // The last text laid out, for its cost and then its drawing.
    size_t laidOffset_ = SIZE_MAX;
    std::vector<cairo_glyph_t> laid_;
    std::vector<TextBox> boxes_;
    std::vector<cairo_glyph_t> visible_;
    // The visible glyphs in runs whose device box is no larger than
    // kGlyphRunPixels: the first glyph of each.
    std::vector<size_t> runs_;
    TextLayout layout_;
    // Which texts are laid out, in file order, decided in the first walk.
    std::vector<bool> laidOut_;
    size_t textIndex_ = 0;
    bool lastLaidOut_ = true;
    uint64_t layoutLimit_ = UINT64_MAX;
    uint64_t layoutWork_ = 0;
};

} // namespace scodl::inspect
