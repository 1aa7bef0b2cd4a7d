// Glyphs too large for a glyph cache, filled as outlines.
#include "glyphs.h"

#include <algorithm>

namespace scodl::inspect {

// Shared by the measuring context here and by the painter's context for cached text, so glyph
// indices from Layout mean the same face in both.
void SelectTextFace(cairo_t* cr) {
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
}

GlyphSource::GlyphSource() {
    // Nothing is painted on this surface; it only gives cr_ a target to hold the font and build
    // paths.
    scratch_ = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cr_ = cairo_create(scratch_);
    SelectTextFace(cr_);
    cairo_font_options_t* options = cairo_font_options_create();
    // Unhinted metrics and outlines: what is laid out here scales linearly.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr_, options);
    cairo_font_options_destroy(options);
    cairo_set_font_size(cr_, kEm);
    // Taken last, because the scaled font is fixed from the face, options and size set above. The
    // getter only lends it, hence the reference that the destructor drops.
    font_ = cairo_scaled_font_reference(cairo_get_scaled_font(cr_));
    cairo_scaled_font_extents(font_, &extents_);
}

GlyphSource::~GlyphSource() {
    cairo_scaled_font_destroy(font_);
    cairo_destroy(cr_);
    cairo_surface_destroy(scratch_);
}

void GlyphSource::Layout(const std::string& utf8, std::vector<cairo_glyph_t>& glyphs,
                         std::vector<TextBox>& boxes) {
    // Cleared first, so a failed layout leaves both empty; otherwise boxes[i] belongs to
    // glyphs[i].
    glyphs.clear();
    boxes.clear();
    cairo_glyph_t* laid = nullptr;
    int count = 0;
    if (cairo_scaled_font_text_to_glyphs(font_, 0, 0, utf8.data(), static_cast<int>(utf8.size()),
                                         &laid, &count, nullptr, nullptr,
                                         nullptr) != CAIRO_STATUS_SUCCESS) {
        return;
    }
    glyphs.assign(laid, laid + count);
    cairo_glyph_free(laid);
    // Half an em on every side covers accents, descenders and overhangs.
    const double margin = kEm / 2;
    for (int i = 0; i < count; ++i) {
        double end = 0;
        // A glyph ends where the next begins; the last has no successor and uses its own advance.
        // With neighbours at 10 and 16, the box runs from 10 - margin to 16 + margin.
        if (i + 1 < count) {
            end = glyphs[static_cast<size_t>(i) + 1].x;
        } else {
            cairo_text_extents_t e;
            cairo_scaled_font_glyph_extents(font_, &glyphs[static_cast<size_t>(i)], 1, &e);
            end = glyphs[static_cast<size_t>(i)].x + e.x_advance;
        }
        const double x = glyphs[static_cast<size_t>(i)].x;
        boxes.push_back({std::min(x, end) - margin, -extents_.ascent - margin,
                         std::max(x, end) + margin, extents_.descent + margin});
    }
}

TextBox GlyphSource::Extent(const std::vector<cairo_glyph_t>& glyphs) {
    if (glyphs.empty()) return {};
    cairo_text_extents_t e;
    cairo_scaled_font_glyph_extents(font_, glyphs.data(), static_cast<int>(glyphs.size()), &e);
    // Covers both ink and advance: bearing -2, width 30 and advance 25 give x from -2 to 28, while
    // trailing blanks still count through the advance.
    return {std::min(0.0, e.x_bearing), e.y_bearing, std::max(e.x_advance, e.x_bearing + e.width),
            e.y_bearing + e.height};
}

void GlyphSource::AppendOutlines(cairo_t* cr, const cairo_glyph_t* glyphs, int count) {
    cairo_new_path(cr_);
    cairo_glyph_path(cr_, glyphs, count);
    cairo_path_t* path = cairo_copy_path(cr_);
    // Appended to whatever path cr already has, so the caller starts a new one and sets the text's
    // transform beforehand.
    cairo_append_path(cr, path);
    cairo_path_destroy(path);
    cairo_new_path(cr_);
}

} // namespace scodl::inspect
