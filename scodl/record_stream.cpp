// The record stream: every record leaves the writer through WriteRecord.
#include "../filter/messages.h"
#include "../filter/string_table.h"
#include "writer.h"

namespace scodl {

// Clears the state left by an earlier conversion before opening, so that a refused open is noted
// in a fresh report.
Status OpenOutput(ScodlWriter& w, int fd) {
    w.out.errorShown = false;
    w.report = ConversionReport{};
    if (w.out.stream.Open(fd, &w.platform->faults)) return 1;
    w.report.Fail(w.out.stream.OpenFailure() == OpenFault::Appending ? Outcome::OutputAppending
                                                                     : Outcome::OutputNotWritable);
    return 0;
}

void ReportWriteError(ScodlWriter& w) {
    // Noted on every call, ahead of the early return: a repeated failure still updates the report,
    // while the message is shown once per OpenOutput.
    w.report.Fail(Outcome::WriteFailed, w.out.stream.Error());
    if (w.out.errorShown) return;
    w.out.errorShown = true;
    ShowFileError(*w.platform, FileErrorWriting, "SCODL");
}

bool OutputFailed(ScodlWriter& w) {
    return w.out.stream.Failed();
}

// Writes the opcode, then payload, then extra, and stops at the first failure; bytes already put
// stay in the stream.
Status WriteRecordInTurn(ScodlWriter& w, Opcode opcode, const uint8_t* payload, int16_t length,
                         const uint8_t* extra, int32_t extraLength) {
    OutputStream& s = w.out.stream;
    if (!s.Put(Byte(opcode))) {
        ReportWriteError(w);
        return 0;
    }
    // The total is a signed 32-bit sum; one that wraps is too large.
    const int32_t total = Wrap32(int64_t{length} + int64_t{extraLength});
    // For example, length 3 with extraLength 2147483647 wraps to -2147483646 and is refused.
    if (total < 0) {
        w.report.Fail(Outcome::RecordTooLarge);
        ShowFilterError(*w.platform, IDS_RECORD_TOO_LARGE);
        return 0;
    }
    if (total == 0) return 1;
    if (length > 0 && !s.Write(payload, static_cast<size_t>(length))) {
        ReportWriteError(w);
        return 0;
    }
    // A null extra writes nothing, though its extraLength has still counted towards the total.
    if (extra != nullptr && extraLength > 0) {
        for (int32_t i = 0; i < extraLength; ++i) {
            if (!s.Put(extra[i])) {
                ReportWriteError(w);
                return 0;
            }
        }
    }
    return 1;
}

} // namespace scodl
