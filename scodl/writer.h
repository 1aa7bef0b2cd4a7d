// The SCODL writer's state for one load of the library, and the record
// stream and file frame through which every byte of the SCODL file goes.
#pragma once

#include <cstdint>
#include <cstring>

#include "../platform/platform.h"
#include "attributes.h"
#include "bitmap.h"
#include "orientation.h"
#include "path.h"
#include "records.h"
#include "report.h"
#include "scaling.h"
#include "scodllut/colour_table.h"
#include "text.h"

namespace scodl {

constexpr int RecordScratchBytes = 9;

struct RecordStream {
    OutputStream stream;
    int64_t colourTablePos = 0;
    uint8_t RecordScratch[RecordScratchBytes] = {};
    // The write error of this conversion has been shown; later failures of
    // the same stream show no further box.
    bool errorShown = false;
};

struct ScodlWriter {
    explicit ScodlWriter(Platform& p) : platform(&p) {}
    ScodlWriter(const ScodlWriter&) = delete;
    ScodlWriter& operator=(const ScodlWriter&) = delete;

    Platform* platform;
    RecordStream out;
    double ScaleFactor = 0.0;
    CoordScale scale; // ScaleFactor taken apart (CurrentScale)
    DrawState draw;
    LineWidthMemo widths;
    PathBuffer path;
    ColourTable colours = InitialColourTable();
    uint8_t PaletteMap[PaletteEntries] = {};
    RememberedPalettes palettes{};
    DegreeOrientations orientations;
    ConversionReport report; // of the conversion under way, or the last one

    MemoryBlocks& memory() { return platform->memory; }
};

// Makes the output stream on the host's descriptor (mode "wb+"); no message.
[[nodiscard]] Status OpenOutput(ScodlWriter& w, int fd);
// Shows "Error writing SCODL file." unless this conversion showed it already.
void ReportWriteError(ScodlWriter& w);

// Writes a record: the opcode, the payload and the data behind it, each
// put or written in turn; shows the error of a failed write.
[[nodiscard]] Status WriteRecordInTurn(ScodlWriter& w, Opcode opcode, const uint8_t* payload,
                                       int16_t length, const uint8_t* extra, int32_t extraLength);
// The same record; inline, for the records of every command: one without
// data behind it that fits the buffer as it stands is copied in whole,
// which is what the puts and writes would do.
[[nodiscard]] inline Status WriteRecord(ScodlWriter& w, Opcode opcode, const uint8_t* payload,
                                        int16_t length, const uint8_t* extra, int32_t extraLength) {
    OutputStream& s = w.out.stream;
    if (extraLength == 0 && length >= 0 && static_cast<size_t>(length) < s.Room()) {
        uint8_t* t = s.Tail();
        t[0] = Byte(opcode);
        if (length > 0) std::memcpy(t + 1, payload, static_cast<size_t>(length));
        s.Commit(static_cast<size_t>(length) + 1);
        return 1;
    }
    return WriteRecordInTurn(w, opcode, payload, length, extra, extraLength);
}
// Puts one byte of data written behind a record; shows the write error on
// failure.
[[nodiscard]] inline Status PutByte(ScodlWriter& w, uint8_t b) {
    if (w.out.stream.Put(b)) return 1;
    ReportWriteError(w);
    return 0;
}
// True once the output stream has failed; the conversion ends with 0.
bool OutputFailed(ScodlWriter& w);

[[nodiscard]] Status BeginImage(ScodlWriter& w, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
[[nodiscard]] Status FinishImage(ScodlWriter& w);
// After a failed conversion: writes out what was put, drops the path and
// forgets the stream; the host's descriptor stays open.
void AbandonOutput(ScodlWriter& w);

} // namespace scodl
