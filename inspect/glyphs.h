// Texts laid out in one font for every character size and angle: the
// sans-serif face at an em of kEm units, unhinted, so that its glyph
// positions, extents and outlines scale to any size and turn to any angle.
// A text's own frame is then scaled from kEm units to its character size.
#pragma once

#include <cairo.h>
#include <string>
#include <vector>

#include "draw_rules.h"

namespace scodl::inspect {

// A box in the text's frame, in kEm units: x along the baseline from the
// text's position, y down through the glyphs.
struct TextBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

class GlyphSource {
  public:
    GlyphSource();
    ~GlyphSource();
    GlyphSource(const GlyphSource&) = delete;
    GlyphSource& operator=(const GlyphSource&) = delete;

    // The glyphs of utf8 from the origin along x, and the box of each (its
    // advance and the face's height, with a margin for overhangs).
    void Layout(const std::string& utf8, std::vector<cairo_glyph_t>& glyphs,
                std::vector<TextBox>& boxes);
    // The ink and the advance of glyphs laid out from the origin.
    TextBox Extent(const std::vector<cairo_glyph_t>& glyphs);
    // Adds the outlines of the glyphs to cr's path, in cr's user space
    // taken as kEm units.
    void AppendOutlines(cairo_t* cr, const cairo_glyph_t* glyphs, int count);

  private:
    cairo_surface_t* scratch_ = nullptr;
    cairo_t* cr_ = nullptr;
    cairo_scaled_font_t* font_ = nullptr;
    cairo_font_extents_t extents_{};
};

// The sans-serif face, for texts drawn through the glyph cache.
void SelectTextFace(cairo_t* cr);

} // namespace scodl::inspect
