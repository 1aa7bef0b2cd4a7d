// The conversion loop over the writer operations it calls, as a template:
// the filter runs it on the writer's own operations (WriterOps), the tests
// on a writer that records each call before it makes it.
#pragma once

#include <cstdint>

#include "../include/scodl/filter.h"
#include "conversion.h"
#include "hexdata.h"
#include "lexer.h"
#include "lexer_inline.h"

namespace scodl {

// The writer operations of the command table, each as the loop calls it.
struct WriterOps {
    static Status BeginImage(ScodlWriter& w, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
        return scodl::BeginImage(w, x1, y1, x2, y2);
    }
    static Status NoFill(ScodlWriter& w) { return scodl::NoFill(w); }
    static Status SetFillColour(ScodlWriter& w, int16_t c, int16_t m, int16_t y, int16_t k) {
        return scodl::SetFillColour(w, c, m, y, k);
    }
    static Status SetBitmapFill(ScodlWriter& w, const int16_t* values, const uint8_t* pattern,
                                int32_t /*patternBytes*/) {
        return scodl::SetBitmapFill(w, values, pattern);
    }
    static Status NoOutline(ScodlWriter& w) { return scodl::NoOutline(w); }
    static Status SetOutline(ScodlWriter& w, int16_t c, int16_t m, int16_t y, int16_t k) {
        return scodl::SetOutline(w, c, m, y, k);
    }
    static Status SetLineEnd(ScodlWriter& w, int16_t cap) { return scodl::SetLineEnd(w, cap); }
    static Status SetLineWidth(ScodlWriter& w, int16_t width) {
        return scodl::SetLineWidth(w, width);
    }
    static Status AddRectangle(ScodlWriter& w, int16_t cx, int16_t cy, int16_t width,
                               int16_t height) {
        return scodl::AddRectangle(w, cx, cy, width, height);
    }
    static Status AddEllipse(ScodlWriter& w) { return scodl::AddEllipse(w); }
    static Status MoveTo(ScodlWriter& w, int16_t x, int16_t y) {
        return scodl::MoveTo(w.path, x, y);
    }
    static Status LineTo(ScodlWriter& w, int16_t x, int16_t y) {
        return LineToInPlace(w, w.path, x, y);
    }
    static Status CurveTo(ScodlWriter& w, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                          int16_t x3, int16_t y3) {
        return scodl::CurveTo(w, x1, y1, x2, y2, x3, y3);
    }
    static Status ClosePath(ScodlWriter& w) { return scodl::ClosePath(w); }
    static Status PaintPath(ScodlWriter& w) { return scodl::PaintPath(w); }
    static Status WriteBitmap(ScodlWriter& w, const HexRowReader& rows, int16_t bits,
                              const int16_t* v, const uint8_t* palette) {
        return scodl::WriteBitmap(w, rows, bits, v[0], v[1], v[2], v[3], v[4], v[5], v[6], palette);
    }
    static Status SetFont(ScodlWriter& w, const char* name, int16_t a, int16_t b, int16_t c) {
        return scodl::SetFont(w, name, a, b, c);
    }
    static Status WriteText(ScodlWriter& w, const int16_t* v, const char* text) {
        return scodl::WriteText(w, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], text);
    }
    static Status WriteBaselineText(ScodlWriter& w, const int16_t* v, const char* text) {
        return scodl::WriteBaselineText(w, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], text);
    }
    static Status WriteChar(ScodlWriter& w, const int16_t* v) {
        return scodl::WriteChar(w, v[0], v[1], v[2], v[3], v[4]);
    }
};

namespace loop {

// Reads n integers into v; false as soon as one is missing.
inline bool ReadAllInts(MetafileReader& r, int16_t* v, int n) {
    return ReadIntsInPlace(r.in, v, n, r.log) == n;
}

// A command dropped for an argument that is not there: the loop goes on.
inline Status Dropped(MetafileReader& r) {
    r.log.Note(LossKind::MissingArgument, r.in);
    return kCarryOn;
}

inline void ReleasePattern(MetafileReader& r, MemoryBlocks& memory) {
    if (r.PatternBlock != 0) memory.GlobalFree(r.PatternBlock);
    r.PatternBlock = 0;
}

// One row of an image: the first opens its hex block; no row reads the
// closing ">", which the command reader later skips.
inline Status ReadImageRow(void* ctx, uint8_t* buffer, uint16_t bytes, bool first,
                           uint16_t packed) {
    MetafileReader& r = *static_cast<MetafileReader*>(ctx);
    return ReadHexBlock(r.in, buffer, bytes, first ? HexBlockStart : HexBlockGoesOn, packed, r.log);
}

// "@uF" and "@uO", after their four levels: an optional colour name and,
// after the name, an optional tint; neither reaches the file.
inline void SkipColourName(MetafileReader& r) {
    char name[ColourNameChars + 1];
    int16_t tint = 100;
    if (ReadString(r.in, name, sizeof name, r.log)) (void)ReadIntsInPlace(r.in, &tint, 1, r.log);
}

// "@mbF", after its sixteen numbers: a pattern of 1-bit rows padded to 32
// bits. Returns 0 only when the writer fails; a dropped command carries on.
template <class Ops> Status BitmapFill(MetafileReader& r, ScodlWriter& w, const int16_t* v) {
    const int32_t width = v[14];
    const int32_t height = v[15];
    const int32_t size = (width + 31) / 32 * height * 4;
    if (size < 0 || size >= PatternLimit) {
        r.log.Note(LossKind::PatternTooLarge, r.in);
        return kCarryOn;
    }
    MemoryBlocks& memory = w.memory();
    ReleasePattern(r, memory);
    r.PatternBlock = memory.GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<uint32_t>(size));
    uint8_t* pattern = nullptr;
    if (r.PatternBlock != 0) {
        pattern = static_cast<uint8_t*>(memory.GlobalLock(r.PatternBlock));
        if (pattern == nullptr) ReleasePattern(r, memory);
    }
    // Without memory the hex block stays in the input for the lexer to skip;
    // a pattern that stops short is no failure.
    if (pattern != nullptr &&
        !ReadHexBlock(r.in, pattern, static_cast<uint16_t>(size), HexBlockWhole, 0, r.log))
        r.log.Note(LossKind::HexBlockShort, r.in);
    const Status ok = Ops::SetBitmapFill(w, v, pattern, size);
    if (pattern != nullptr) memory.GlobalUnlock(r.PatternBlock);
    return ok;
}

// "@b1", "@b8" and "@b24", after their seven numbers.
template <class Ops>
Status Bitmap(MetafileReader& r, ScodlWriter& w, int16_t bits, const int16_t* v) {
    // Entries that a short palette does not supply are black.
    uint8_t palette[PaletteBytes] = {};
    // A palette that stops short is no failure.
    if (bits == 8 && !ReadHexBlock(r.in, palette, PaletteBytes, HexBlockWhole, 0, r.log))
        r.log.Note(LossKind::HexBlockShort, r.in);
    const HexRowReader rows{ReadImageRow, &r};
    return Ops::WriteBitmap(w, rows, bits, v, palette);
}

// Where clamped coordinates came from. A polygon record clamps the
// coordinates of its points that lie past the reach of the frame; each
// clamp is noted at the command that brought its point, once the record
// is written. A path's first point is the current point, which the command
// that set it brought: it is counted as soon as it is set, for the path
// that will start there.

// How many of the point's coordinates lie past the reach.
inline int PastReach(int32_t reach, int16_t x, int16_t y) {
    const auto span = static_cast<uint32_t>(2 * reach);
    return int{static_cast<uint32_t>(x + reach) > span} +
           int{static_cast<uint32_t>(y + reach) > span};
}

// A command's numbers read otherwise than in the short way: their largest
// is not known, and the tests below look at every coordinate.
constexpr int32_t kLargestUnknown = INT32_MAX;

// Whether a line's point (v[0], v[1]) lies past the reach, `largest` being
// the largest of the two without its sign.
inline bool LinePastReach(const ClampSources& c, const int16_t* v, int32_t largest) {
    return largest > c.within && PastReach(c.reach, v[0], v[1]) != 0;
}

// Whether any point of a curve from `start` through the controls v[0] to
// v[5] may lie past the reach: its points lie within one unit (a
// truncation, a mark) of the box of its four controls.
inline bool CurveMayPassReach(const ClampSources& c, PathPoint start, const int16_t* v,
                              int32_t largest) {
    const int32_t near = c.reach - 1;
    if (near < 0) return true;
    if (PastReach(near, start.x, start.y) != 0) return true;
    return largest > c.near && (PastReach(near, v[0], v[1]) | PastReach(near, v[2], v[3]) |
                                PastReach(near, v[4], v[5])) != 0;
}

inline ClampSource Here(const MetafileReader& r, Token command) {
    return ClampSource{Number(command), r.in.Tell(), 0};
}

// Adds a command's coordinates past the reach to the path's sources; the
// points of one command make one source.
inline void Brought(ClampSources& c, const ClampSource& source, uint64_t coordinates) {
    if (c.count > 0 && c.pending[c.count - 1].offset == source.offset &&
        c.pending[c.count - 1].command == source.command) {
        c.pending[c.count - 1].coordinates += coordinates;
        return;
    }
    if (c.count == ClampSources::kMost) return; // the writing command takes them
    c.pending[c.count] = source;
    c.pending[c.count].coordinates = coordinates;
    ++c.count;
}

// A new path, which begins at the current point unless a curve or a
// rectangle begins it.
inline void Restart(ClampSources& c, const PathBuffer& p) {
    c.count = 0;
    if (const int n = PastReach(c.reach, p.CurrentPoint.x, p.CurrentPoint.y))
        Brought(c, c.current, static_cast<uint64_t>(n));
}

// Sets the current point to a point past the reach, brought by `command`.
__attribute__((noinline)) inline void PastCurrentPoint(MetafileReader& r, Token command, int n) {
    ClampSources& c = r.clamps;
    c.current = Here(r, command);
    Brought(c, c.current, static_cast<uint64_t>(n));
}

// A line that ends past the reach.
template <class Ops>
__attribute__((noinline)) Status LineNoted(MetafileReader& r, ScodlWriter& w, Token command,
                                           const int16_t* v) {
    if (!Ops::LineTo(w, v[0], v[1])) return 0;
    PastCurrentPoint(r, command, PastReach(r.clamps.reach, v[0], v[1]));
    return 1;
}

// A curve that may reach past the frame; its ten points, the marked first
// one included, are its own.
template <class Ops>
__attribute__((noinline)) Status CurveNoted(MetafileReader& r, ScodlWriter& w, Token command,
                                            const int16_t* v) {
    ClampSources& c = r.clamps;
    const PathBuffer& p = w.path;
    const int16_t before = p.Count;
    if (before == 0) c.count = 0; // the current point is not stored unmarked
    if (!Ops::CurveTo(w, v[0], v[1], v[2], v[3], v[4], v[5])) return 0;
    uint64_t past = 0;
    for (int i = before; i < p.Count; ++i)
        past += static_cast<uint64_t>(PastReach(c.reach, p.points[i].x, p.points[i].y));
    const ClampSource here = Here(r, command);
    if (past != 0) Brought(c, here, past);
    if (PastReach(c.reach, v[4], v[5]) != 0) c.current = here;
    return 1;
}

// "@cl" may add the first point again, as its own.
template <class Ops> Status CloseNoted(MetafileReader& r, ScodlWriter& w, Token command) {
    ClampSources& c = r.clamps;
    const PathBuffer& p = w.path;
    const int16_t before = p.Count;
    const Status ok = Ops::ClosePath(w);
    if (p.Count == 0) {
        Restart(c, p); // the closing line found no room: the path is dropped
    } else if (p.Count > before) {
        const PathPoint closing = p.points[p.Count - 1];
        if (const int n = PastReach(c.reach, closing.x, closing.y)) PastCurrentPoint(r, command, n);
    }
    return ok;
}

// "@r" writes the pending path, then its own, whose clamps are its own.
template <class Ops>
Status RectangleNoted(MetafileReader& r, ScodlWriter& w, Token command, const int16_t* v) {
    if (w.path.Count == 0) r.clamps.count = 0; // no path pending: its first point is not written
    const Status ok = Ops::AddRectangle(w, v[0], v[1], v[2], v[3]);
    const PathPoint at = w.path.CurrentPoint;
    if (PastReach(r.clamps.reach, at.x, at.y) != 0) r.clamps.current = Here(r, command);
    return ok;
}

// Every token but the end of the input and the path commands, its leading
// numbers read into v: 0 only when a writer operation failed. A missing
// argument drops the command; an unknown word is a loss, braces are
// counted, a later header is passed over.
template <class Ops>
__attribute__((noinline)) Status RunOtherCommand(MetafileReader& r, ScodlWriter& w, Token command,
                                                 const int16_t* v) {
    using enum Token;
    InputStream& in = r.in;
    r.log.command = Number(command);
    // Colours, which drawings change most often, before the switch.
    if (command == CmdFill) {
        SkipColourName(r);
        return Ops::SetFillColour(w, v[0], v[1], v[2], v[3]);
    }
    if (command == CmdOutline) {
        SkipColourName(r);
        return Ops::SetOutline(w, v[0], v[1], v[2], v[3]);
    }
    switch (command) {
    case CmdFO:
    case CmdMp:
    case CmdLineJoin:
    case CmdClip:
    case CmdMl:
    case CmdU:
    case CmdUAlt:
        return kCarryOn; // read and dropped: no output
    case CmdNoFill:
        return Ops::NoFill(w);
    case CmdBitmapFill:
        return BitmapFill<Ops>(r, w, v);
    case CmdNoOutline:
        return Ops::NoOutline(w);
    case CmdDash: {
        const int16_t count = v[0];
        int16_t dashes[MaxDashValues];
        const int n = count > MaxDashValues ? MaxDashValues : (count < 0 ? 0 : count);
        return ReadAllInts(r, dashes, n) ? kCarryOn : Dropped(r);
    }
    case CmdRect:
        return RectangleNoted<Ops>(r, w, command, v);
    case CmdEllipse:
        return Ops::AddEllipse(w);
    case CmdClose:
        return CloseNoted<Ops>(r, w, command);
    case CmdBitmap1:
        return Bitmap<Ops>(r, w, 1, v);
    case CmdBitmap8:
        return Bitmap<Ops>(r, w, 8, v);
    case CmdBitmap24:
        return Bitmap<Ops>(r, w, 24, v);
    case CmdFont: {
        char name[FontNameChars + 1];
        int16_t f[3];
        if (!ReadString(in, name, sizeof name, r.log) || !ReadAllInts(r, f, 3)) return Dropped(r);
        return Ops::SetFont(w, name, f[0], f[1], f[2]);
    }
    case CmdText:
    case CmdBaselineText: {
        char text[TextChars + 1];
        if (!ReadString(in, text, sizeof text, r.log)) return Dropped(r);
        if (command == CmdText) return Ops::WriteText(w, v, text);
        return Ops::WriteBaselineText(w, v, text);
    }
    case CmdChar:
        return Ops::WriteChar(w, v);
    case UnknownCommand:
        r.log.command = -1;
        r.log.Note(LossKind::UnknownWord, r.in);
        return kCarryOn;
    case OpenBrace:
        ++r.openBraces;
        return kCarryOn;
    case CloseBrace:
        ++r.closeBraces;
        return kCarryOn;
    case CmdHeader:  // a later header: its numbers are skipped as any text
    case EndOfInput: // ends the loop before it gets here
    case CommandEnd: // no token
        return kCarryOn;
    case CmdFill: // run above
    case CmdOutline:
    case CmdLineCap: // run by RunReadCommand, as the path commands are
    case CmdLineWidth:
    case CmdLine:
    case CmdLineAlt:
    case CmdCurve:
    case CmdCurveAlt:
    case CmdMove:
    case CmdPaint:
        return kCarryOn;
    }
    return kCarryOn; // not reached: every token has its case
}

// Runs a path command whose arguments are read: the six of the list,
// which a comparison or two tell apart. A line that ends past the reach, a
// curve and a move go the ways that note where points past the reach came
// from. Inline in the loop: called, the second dispatch and the call cost
// more than the tests of the reach.
static_assert(detail::kPathCommands == ((uint64_t{1} << Number(Token::CmdLine)) |
                                        (uint64_t{1} << Number(Token::CmdLineAlt)) |
                                        (uint64_t{1} << Number(Token::CmdCurve)) |
                                        (uint64_t{1} << Number(Token::CmdCurveAlt)) |
                                        (uint64_t{1} << Number(Token::CmdMove)) |
                                        (uint64_t{1} << Number(Token::CmdPaint))),
              "RunPathCommand runs each path command of the list");
template <class Ops>
__attribute__((always_inline)) inline Status RunPathCommand(MetafileReader& r, ScodlWriter& w,
                                                            Token command, const int16_t* v,
                                                            int32_t largest) {
    if (command == Token::CmdLine || command == Token::CmdLineAlt) {
        if (LinePastReach(r.clamps, v, largest)) return LineNoted<Ops>(r, w, command, v);
        return Ops::LineTo(w, v[0], v[1]);
    }
    if (command == Token::CmdCurve || command == Token::CmdCurveAlt) {
        if (CurveMayPassReach(r.clamps, w.path.CurrentPoint, v, largest))
            return CurveNoted<Ops>(r, w, command, v);
        return Ops::CurveTo(w, v[0], v[1], v[2], v[3], v[4], v[5]);
    }
    if (command == Token::CmdMove) {
        // A move abandons the path: what it brought is never written.
        r.clamps.count = 0;
        if (LinePastReach(r.clamps, v, largest))
            PastCurrentPoint(r, command, PastReach(r.clamps.reach, v[0], v[1]));
        return Ops::MoveTo(w, v[0], v[1]);
    }
    return Ops::PaintPath(w);
}

// Runs one token whose leading numbers are read, `largest` the largest of
// them without its sign where the short way read them; 0 only when its
// writer operation failed.
template <class Ops>
inline Status RunReadCommand(MetafileReader& r, ScodlWriter& w, Token command, const int16_t* v,
                             int32_t largest) {
    if (IsPathCommand(command)) return RunPathCommand<Ops>(r, w, command, v, largest);
    // The widths and line ends that drawings set between their shapes,
    // before the switch of the rest; they note no loss.
    if (command == Token::CmdLineWidth) return Ops::SetLineWidth(w, v[0]);
    if (command == Token::CmdLineCap) return Ops::SetLineEnd(w, v[0]);
    return RunOtherCommand<Ops>(r, w, command, v);
}

// Runs one token, reading its leading numbers first; 0 only when its
// writer operation failed.
template <class Ops> Status RunCommand(MetafileReader& r, ScodlWriter& w, Token command) {
    r.log.command = Number(command);
    int16_t v[MostLeadingNumbers];
    if (!ReadAllInts(r, v, LeadingNumbers(command))) return Dropped(r);
    return RunReadCommand<Ops>(r, w, command, v, kLargestUnknown);
}

// Keeps the losses kept in the order of their places in the input: a clamp
// is noted when its polygon is written, after what was met since its point.
inline void NoteInOrder(Losses& lost, const LossEvent& e) {
    ++lost.eventsMet;
    uint32_t at = lost.eventsKept;
    while (at > 0 && lost.events[at - 1].offset > e.offset)
        --at;
    if (at == Losses::kKeptEvents) return;
    const uint32_t last =
        lost.eventsKept < Losses::kKeptEvents ? lost.eventsKept : Losses::kKeptEvents - 1;
    for (uint32_t i = last; i > at; --i)
        lost.events[i] = lost.events[i - 1];
    lost.events[at] = e;
    if (lost.eventsKept < Losses::kKeptEvents) ++lost.eventsKept;
}

// Coordinates clamped in the polygon records the last command wrote: a loss
// at each command that brought their points, with their count; what no
// source accounts for (a rectangle's own points, sources past the most
// kept) at the command that wrote them.
__attribute__((noinline)) inline void NoteClamps(MetafileReader& r, const ScodlWriter& w,
                                                 Token command) {
    ClampSources& c = r.clamps;
    const uint64_t clamped = w.report.losses.clampedCoordinates;
    uint64_t left = clamped - r.clampsNoted;
    for (int i = 0; i < c.count && left > 0; ++i) {
        const ClampSource& s = c.pending[i];
        const uint64_t n = s.coordinates < left ? s.coordinates : left;
        NoteInOrder(*r.log.lost, LossEvent{LossKind::ClampedCoordinate, s.command, s.offset, n});
        left -= n;
    }
    if (left > 0)
        NoteInOrder(*r.log.lost,
                    LossEvent{LossKind::ClampedCoordinate, Number(command), r.in.Tell(), left});
    r.clampsNoted = clamped;
    Restart(c, w.path);
}

// What the end of the input leaves unfinished: a path not painted, braces
// not closed.
inline void NoteTheEnd(MetafileReader& r, const ScodlWriter& w) {
    r.log.command = -1;
    if (w.path.Count > 0) r.log.Note(LossKind::UnfinishedPath, r.in);
    if (r.openBraces > r.closeBraces)
        r.log.lost->Note(LossKind::MissingBrace, -1, r.in.Tell(),
                         static_cast<uint64_t>(r.openBraces - r.closeBraces));
}

} // namespace loop

template <class Ops> Status ReadHeaderWith(MetafileReader& r, ScodlWriter& w) {
    Token code;
    r.openBraces = 0;
    while ((code = NextCommand(r.in)) == Token::OpenBrace)
        ++r.openBraces;
    if (code != Token::CmdHeader) {
        w.report.Fail(Outcome::NoHeader);
        return 0;
    }
    int16_t v[5];
    r.log.command = Number(Token::CmdHeader);
    if (!loop::ReadAllInts(r, v, 5)) {
        w.report.Fail(Outcome::HeaderIncomplete);
        return 0;
    }
    if (!Ops::BeginImage(w, v[1], v[2], v[3], v[4])) return 0;
    r.clamps = ClampSources{};
    const int32_t reach = UnclampedReach(w);
    r.clamps.reach = reach;
    // Within the reach, and one unit inside it (none at all when the reach
    // is 0).
    r.clamps.within = reach < 32768 ? reach : 32767;
    r.clamps.near = reach - 1;
    return 1;
}

template <class Ops>
Status RunConversionWith(MetafileReader& r, ScodlWriter& w, const ProgressLink& progress, int fd) {
    r.inputLength = InputStream::FileLength(fd);
    r.log = LossLog{&w.report.losses, -1};
    r.closeBraces = 0;
    r.clampsNoted = 0;
    if (!r.in.Open(fd)) {
        w.report.Fail(Outcome::InputNotReadable);
        return 0;
    }
    if (!ReadHeaderWith<Ops>(r, w)) return 0;
    // A write that failed in the opening records ends the conversion here.
    if (OutputFailed(w)) {
        ReportWriteError(w);
        return 0;
    }
    r.PatternBlock = 0;
    r.progress = PercentSpan{};
    // The host's procedure in registers: the writer's stores may not change it.
    const ProgressLink host = progress;
    for (;;) {
        // Most commands are read whole in the short way, paths most of all.
        int16_t v[MostLeadingNumbers];
        Token code;
        int32_t largest;
        if (ReadCommandInPlace(r.in, v, &code, r.log.lost, &largest)) {
            if (!loop::RunReadCommand<Ops>(r, w, code, v, largest)) return 0;
        } else {
            code = NextCommandInPlace(r.in);
            if (code == Token::EndOfInput) {
                // Failures that the conversion went on after are losses now.
                w.report.outcome = Outcome::Converted;
                loop::NoteTheEnd(r, w);
                break;
            }
            if (!loop::RunCommand<Ops>(r, w, code)) return 0;
        }
        if (w.report.losses.clampedCoordinates != r.clampsNoted) loop::NoteClamps(r, w, code);
        // Steps that go on after a failed write (a rectangle) end it here.
        if (w.out.stream.Failed()) {
            ReportWriteError(w);
            return 0;
        }
        if (host.report != nullptr) {
            uint16_t percent = PercentRead(r.progress, r.in.Tell(), r.inputLength);
            if (host.report(host.ctx, SCODL_REQUEST_PROGRESS, &percent) == 0) {
                w.report.outcome = Outcome::Stopped;
                break;
            }
        }
    }
    loop::ReleasePattern(r, w.memory());
    r.in.Close();
    return 1;
}

} // namespace scodl
