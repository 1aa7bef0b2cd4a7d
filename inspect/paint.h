// Draws one record of the preview at a level of detail, and tells before it
// draws what each level would cost.
#pragma once

#include <cairo.h>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "budget.h"
#include "draw_rules.h"
#include "glyphs.h"
#include "reader.h"
#include "render_state.h"

namespace scodl::inspect {

// From SCODL units to device pixels.
cairo_matrix_t ViewMatrix(const View& view);
// The text's frame (TextFrame) as cairo's matrix.
cairo_matrix_t TextMatrix(const RenderState& st);

class Painter {
  public:
    // recordMemory: the bytes that drawing one record may take; vector: the
    // picture keeps everything drawn until it is written.
    Painter(cairo_t* cr, const View& view, GlyphSource& glyphs, uint64_t recordMemory, bool vector);

    // A drawing record's cost at each level, with the state the records
    // before it left.
    RecordCost Cost(const Record& r, const RenderState& st);
    void Draw(const Record& r, const RenderState& st, Level level);

    // Each walk over the records begins here: the texts are laid out, or
    // not, alike in both.
    void BeginWalk() { textIndex_ = 0; }
    // Laying out texts may take this much work in all; texts beyond it are
    // drawn as boxes of an estimated extent.
    void SetLayoutLimit(uint64_t work) { layoutLimit_ = work; }
    // The work that laying out the texts takes in both walks.
    uint64_t LayoutWork() const { return layoutWork_; }

  private:
    struct Outline;
    struct TextLayout {
        TextBox extent;  // of the whole text, kEm units
        double emX = 0;  // device pixels of an em along the baseline
        double emY = 0;  // and across it
        double boxX = 0; // device pixels across and down of an em square's box, turned
        double boxY = 0;
        bool turned = false; // the baseline lies off the device's axes
    };

    Outline Measure(const PolygonRecord& p, double pad) const;
    inspect::Cost VectorCost(double edges) const;
    RecordCost BoxCost(double deviceRows) const;
    RecordCost PolygonCost(const PolygonRecord& p, const RenderState& st) const;
    RecordCost ImageCost(const ImageDataRecord& img, const RenderState& st) const;
    RecordCost TextCost(const Record& r, const RenderState& st);
    uint64_t ImageCap() const;
    const TextLayout& Lay(const Record& r, const RenderState& st);
    TextLayout Estimate(const Record& r, const RenderState& st) const;

    void Polygon(const PolygonRecord& p, const RenderState& st);
    void HairlineOutline(const PolygonRecord& p, Rgb colour);
    void PolygonBox(const PolygonRecord& p, Rgb colour);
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
    bool vector_;
    // The last text laid out, for its cost and then its drawing.
    size_t laidOffset_ = SIZE_MAX;
    std::vector<cairo_glyph_t> laid_;
    std::vector<TextBox> boxes_;
    std::vector<cairo_glyph_t> visible_;
    TextLayout layout_;
    // Which texts are laid out, in file order, decided in the first walk.
    std::vector<bool> laidOut_;
    size_t textIndex_ = 0;
    bool lastLaidOut_ = true;
    uint64_t layoutLimit_ = UINT64_MAX;
    uint64_t layoutWork_ = 0;
};

} // namespace scodl::inspect
