// A writer that notes every operation the conversion loop calls, with its
// values and its result, and every image row and progress report in
// between, then makes the call on the writer itself: two loops that drive
// it on the same metafile can be compared event by event.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "metafile/conversion_loop.h"

namespace scodl::test {

// One operation, image row or progress report.
struct WriterEvent {
    std::string what;
    std::vector<int32_t> values;
    std::string bytes; // a text, a name, a pattern, a palette or a row
    int32_t result = 0;

    bool operator==(const WriterEvent&) const = default;
};

// "SetFillColour(0, 255, 255, 0) = 1", with the bytes' length and first few.
inline std::string Describe(const WriterEvent& e) {
    // Appended piece by piece: g++ 12 warns (-Wrestrict) of a false overlap
    // in "literal" + std::string temporaries.
    std::string s = e.what;
    s += '(';
    for (size_t i = 0; i < e.values.size(); ++i) {
        if (i > 0) s += ", ";
        s += std::to_string(e.values[i]);
    }
    if (!e.bytes.empty()) {
        if (!e.values.empty()) s += ", ";
        s += std::to_string(e.bytes.size());
        s += " bytes:";
        for (size_t i = 0; i < e.bytes.size() && i < 12; ++i) {
            s += ' ';
            s += std::to_string(static_cast<uint8_t>(e.bytes[i]));
        }
    }
    s += ") = ";
    s += std::to_string(e.result);
    return s;
}

// Where the events of the conversion under way go: one log at a time.
struct EventLog {
    std::vector<WriterEvent> events;

    static EventLog*& Current() {
        static thread_local EventLog* current = nullptr;
        return current;
    }
    int32_t Note(const char* what, std::vector<int32_t> values, std::string bytes, int32_t result) {
        events.push_back(WriterEvent{what, std::move(values), std::move(bytes), result});
        return result;
    }
};

// The progress report as a host sees it, with the place of the stream that
// gave it.
inline void NoteReport(uint16_t percent, int64_t position, uint16_t answer) {
    EventLog::Current()->Note("report", {percent, static_cast<int32_t>(position)}, "", answer);
}

// The writer operations of WriterOps, each noted with what it was given.
struct RecordingOps {
    static Status Noted(const char* what, std::vector<int32_t> values, Status result,
                        std::string bytes = "") {
        EventLog::Current()->Note(what, std::move(values), std::move(bytes), result);
        return result;
    }
    static std::vector<int32_t> Values(const int16_t* v, int n) {
        return std::vector<int32_t>(v, v + n);
    }
    static std::string Text(const char* s) { return s; }

    static Status BeginImage(ScodlWriter& w, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
        return Noted("BeginImage", {x1, y1, x2, y2}, WriterOps::BeginImage(w, x1, y1, x2, y2));
    }
    static Status NoFill(ScodlWriter& w) { return Noted("NoFill", {}, WriterOps::NoFill(w)); }
    static Status SetFillColour(ScodlWriter& w, int16_t c, int16_t m, int16_t y, int16_t k) {
        return Noted("SetFillColour", {c, m, y, k}, WriterOps::SetFillColour(w, c, m, y, k));
    }
    static Status SetBitmapFill(ScodlWriter& w, const int16_t* v, const uint8_t* pattern,
                                int32_t bytes) {
        std::vector<int32_t> values = Values(v, 16);
        values.push_back(pattern != nullptr ? bytes : -1);
        std::string held = pattern != nullptr ? std::string(reinterpret_cast<const char*>(pattern),
                                                            static_cast<size_t>(bytes))
                                              : "";
        return Noted("SetBitmapFill", values, WriterOps::SetBitmapFill(w, v, pattern, bytes), held);
    }
    static Status NoOutline(ScodlWriter& w) {
        return Noted("NoOutline", {}, WriterOps::NoOutline(w));
    }
    static Status SetOutline(ScodlWriter& w, int16_t c, int16_t m, int16_t y, int16_t k) {
        return Noted("SetOutline", {c, m, y, k}, WriterOps::SetOutline(w, c, m, y, k));
    }
    static Status SetLineEnd(ScodlWriter& w, int16_t cap) {
        return Noted("SetLineEnd", {cap}, WriterOps::SetLineEnd(w, cap));
    }
    static Status SetLineWidth(ScodlWriter& w, int16_t width) {
        return Noted("SetLineWidth", {width}, WriterOps::SetLineWidth(w, width));
    }
    static Status AddRectangle(ScodlWriter& w, int16_t cx, int16_t cy, int16_t width,
                               int16_t height) {
        return Noted("AddRectangle", {cx, cy, width, height},
                     WriterOps::AddRectangle(w, cx, cy, width, height));
    }
    static Status AddEllipse(ScodlWriter& w) {
        return Noted("AddEllipse", {}, WriterOps::AddEllipse(w));
    }
    static Status MoveTo(ScodlWriter& w, int16_t x, int16_t y) {
        return Noted("MoveTo", {x, y}, WriterOps::MoveTo(w, x, y));
    }
    static Status LineTo(ScodlWriter& w, int16_t x, int16_t y) {
        return Noted("LineTo", {x, y}, WriterOps::LineTo(w, x, y));
    }
    static Status CurveTo(ScodlWriter& w, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                          int16_t x3, int16_t y3) {
        return Noted("CurveTo", {x1, y1, x2, y2, x3, y3},
                     WriterOps::CurveTo(w, x1, y1, x2, y2, x3, y3));
    }
    static Status ClosePath(ScodlWriter& w) {
        return Noted("ClosePath", {}, WriterOps::ClosePath(w));
    }
    static Status PaintPath(ScodlWriter& w) {
        return Noted("PaintPath", {}, WriterOps::PaintPath(w));
    }

    // The rows the writer reads through the loop's reader, each noted.
    struct Rows {
        const HexRowReader* rows;
        static Status Read(void* ctx, uint8_t* buffer, uint16_t bytes, bool first,
                           uint16_t packed) {
            const HexRowReader& r = *static_cast<Rows*>(ctx)->rows;
            const Status ok = r.read(r.ctx, buffer, bytes, first, packed);
            // A row that failed holds what was decoded before the fault; the
            // file written from it is compared in whole.
            const std::string row =
                ok ? std::string(reinterpret_cast<const char*>(buffer), bytes) : "";
            return Noted("row", {bytes, first ? 1 : 0, packed}, ok, row);
        }
    };
    static Status WriteBitmap(ScodlWriter& w, const HexRowReader& rows, int16_t bits,
                              const int16_t* v, const uint8_t* palette) {
        Rows noted{&rows};
        const HexRowReader reader{Rows::Read, &noted};
        EventLog::Current()->Note("WriteBitmap", {}, "", 0);
        const size_t at = EventLog::Current()->events.size() - 1;
        const Status ok = WriterOps::WriteBitmap(w, reader, bits, v, palette);
        // The call is noted where it began, before its rows.
        WriterEvent& e = EventLog::Current()->events[at];
        e.values = Values(v, 7);
        e.values.insert(e.values.begin(), bits);
        e.bytes.assign(reinterpret_cast<const char*>(palette), PaletteBytes);
        e.result = ok;
        return ok;
    }
    static Status SetFont(ScodlWriter& w, const char* name, int16_t a, int16_t b, int16_t c) {
        return Noted("SetFont", {a, b, c}, WriterOps::SetFont(w, name, a, b, c), Text(name));
    }
    static Status WriteText(ScodlWriter& w, const int16_t* v, const char* text) {
        return Noted("WriteText", Values(v, 8), WriterOps::WriteText(w, v, text), Text(text));
    }
    static Status WriteBaselineText(ScodlWriter& w, const int16_t* v, const char* text) {
        return Noted("WriteBaselineText", Values(v, 8), WriterOps::WriteBaselineText(w, v, text),
                     Text(text));
    }
    static Status WriteChar(ScodlWriter& w, const int16_t* v) {
        return Noted("WriteChar", Values(v, 5), WriterOps::WriteChar(w, v));
    }
};

} // namespace scodl::test
