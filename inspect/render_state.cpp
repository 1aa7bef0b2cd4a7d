// What the records read so far imply for the next drawing record.
#include "render_state.h"

#include <algorithm>
#include <numbers>

#include "scodl/scodllut/colour_table.h"

namespace scodl::inspect {

// Starts from the initial colour table, so that a drawing record read before any colour table
// record still finds colours for its indices.
RenderState::RenderState() {
    const ColourTable initial = InitialColourTable();
    std::copy(std::begin(initial.planes), std::end(initial.planes), planes.begin());
}

// Records must be applied in file order, as each setting replaces the last one of its kind. The
// visitor has no catch-all, so a new alternative in the record body needs a handler here, even an
// empty one.
void RenderState::Apply(const Record& r) {
    std::visit(Overloaded{[&](const ColourTableRecord& t) {
                              // Replaces the planes one after another as Colour reads them: index
                              // 5 takes its bytes from 5, 261 and 517.
                              std::copy(t.planes.begin(), t.planes.end(), planes.begin());
                          },
                          [&](const LineAttributesRecord& la) {
                              lineEnd = la.lineEnd;
                              lineWidth = la.width;
                          },
                          [&](const ColourPairRecord& cp) {
                              outline = cp.outline;
                              fill = cp.fill;
                          },
                          [&](const ImageRectangleRecord& ir) {
                              // Tells a rectangle that was read from the default one; Apply never
                              // clears it.
                              haveImageRectangle = true;
                              imageRectangle = ir;
                          },
                          [&](const TextOrientationRecord& o) { orientation = o; },
                          [&](const CharacterSizeRecord& cs) { characterSize = cs; },
                          [&](const TextPositionRecord& tp) { textPosition = tp; },
                          // The attribute record draws nothing the preview shows;
                          // the drawing records and the end leave the state.
                          [](const TextAttributeRecord&) {}, [](const EndRecord&) {},
                          [](const PolygonRecord&) {}, [](const ImageDataRecord&) {},
                          [](const TextStringRecord&) {}},
               r.body);
}

double RenderState::TextRadians() const {
    // Worked out from the current orientation at each call, so no stored angle can go stale: 90
    // degrees gives about 1.571.
    return orientation.Degrees() * std::numbers::pi / 180.0;
}

} // namespace scodl::inspect
