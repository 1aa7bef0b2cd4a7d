// The frame of a SCODL file: the colour table record and the opening
// attribute records at the start, the end record and the colour table
// rewritten in place at the end.
#include "writer.h"

namespace scodl {

Status BeginImage(ScodlWriter& w, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    w.ScaleFactor = ComputeScaleFactor(x1, y1, x2, y2);
    w.report.losses.boxCentred = int32_t{x1} + x2 == 0 && int32_t{y1} + y2 == 0;
    if (!WriteColourTable(w, 1)) {
        ResetPath(w);
        return 0;
    }
    // Their failures show their own box; the loop sees the stream's error
    // after the header and ends the conversion.
    (void)NoOutline(w);
    (void)NoFill(w);
    (void)SetLineWidth(w, 1);
    w.path.CurrentPoint = PathPoint{0, 0};
    return 1;
}

Status FinishImage(ScodlWriter& w) {
    uint16_t result = 1;
    w.out.RecordScratch[0] = 0;
    if (!WriteRecord(w, Opcode::End, w.out.RecordScratch, PayloadLength(Opcode::End), nullptr, 0))
        result = 0;
    if (!WriteColourTable(w, 0)) result = 0;
    ResetPath(w);
    // The last write-out happens here; a failure is a write failure like any other.
    if (!w.out.stream.Close()) {
        ReportWriteError(w);
        result = 0;
    }
    return result;
}

void AbandonOutput(ScodlWriter& w) {
    ResetPath(w);
    // A write-out that fails here is still a write failure the user hears of,
    // unless this conversion showed it already.
    if (!w.out.stream.Release()) ReportWriteError(w);
}

} // namespace scodl
