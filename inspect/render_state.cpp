// What the records read so far imply for the next drawing record.
#include "render_state.h"

#include <algorithm>
#include <numbers>

#include "scodl/scodllut/colour_table.h"

namespace scodl::inspect {

RenderState::RenderState() {
    const ColourTable initial = InitialColourTable();
    std::copy(std::begin(initial.planes), std::end(initial.planes), planes.begin());
}

void RenderState::Apply(const Record& r) {
    if (auto* t = std::get_if<ColourTableRecord>(&r.body)) {
        std::copy(t->planes.begin(), t->planes.end(), planes.begin());
    } else if (auto* la = std::get_if<LineAttributesRecord>(&r.body)) {
        lineEnd = la->lineEnd;
        lineWidth = la->width;
    } else if (auto* cp = std::get_if<ColourPairRecord>(&r.body)) {
        outline = cp->outline;
        fill = cp->fill;
    } else if (auto* ir = std::get_if<ImageRectangleRecord>(&r.body)) {
        haveImageRectangle = true;
        imageRectangle = *ir;
    } else if (auto* o = std::get_if<TextOrientationRecord>(&r.body)) {
        orientation = *o;
    } else if (auto* cs = std::get_if<CharacterSizeRecord>(&r.body)) {
        characterSize = *cs;
    } else if (auto* tp = std::get_if<TextPositionRecord>(&r.body)) {
        textPosition = *tp;
    }
}

double RenderState::TextRadians() const {
    return orientation.Degrees() * std::numbers::pi / 180.0;
}

} // namespace scodl::inspect
