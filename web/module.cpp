// The web page's module: the filter, the SCODL reader, its listing and
// check, and the drawing list, behind a few C functions that the page's
// worker calls. Files pass through the module's own file system (/in,
// /out); texts come back as NUL-ended UTF-8 that stays valid until the
// next call of the same kind.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <emscripten.h>
#include <fcntl.h>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <unistd.h>

#include "inspect/draw_list.h"
#include "inspect/dump.h"
#include "scodl/library.hpp"
#include "tools/file_kind.h"

namespace {

using scodl::inspect::Bytes;

// The worker's side of a progress report: the bar, and the Stop button's
// answer (0 to stop).
EM_JS(int, ReportToPage, (int percent),
      { return Module.onProgress ? Module.onProgress(percent) : 1; });

// The filter reports after every item it reads; the page hears of each new
// percent and, between them, of every 4096th report, so that a Stop is
// answered soon whatever the size of the items.
struct Progress {
    uint16_t last = 0xFFFF;
    uint32_t quiet = 0;

    static uint16_t Report(void* ctx, uint16_t request, void* data) {
        if (request != SCODL_REQUEST_PROGRESS) return 1;
        auto* p = static_cast<Progress*>(ctx);
        const uint16_t percent = *static_cast<uint16_t*>(data);
        if (percent == p->last && ++p->quiet < 4096) return 1;
        p->last = percent;
        p->quiet = 0;
        return ReportToPage(percent) != 0 ? 1 : 0;
    }
};

// The filter's boxes as the tool prints them: "NAME: CAPTION: TEXT".
class LineSink final : public scodl::MessageSink {
  public:
    LineSink(std::string& lines, const std::string& name) : lines_(lines), name_(name) {}
    void MessageBox(scodl::WindowHandle, const char* text, const char* caption, uint16_t) override {
        lines_ += name_ + ": " + caption + ": " + text + "\n";
    }

  private:
    std::string& lines_;
    const std::string& name_;
};

std::string g_lines;
std::string g_text;
scodl::inspect::DrawList g_list;

// A stream buffer that takes at most `limit` bytes and then fails, so that
// the listing of a huge file stops at a size the page can show.
class Capped final : public std::streambuf {
  public:
    Capped(std::string& out, size_t limit) : out_(out), limit_(limit) {}
    bool Full() const { return full_; }

  protected:
    int_type overflow(int_type c) override {
        if (c == traits_type::eof()) return traits_type::not_eof(c);
        const char ch = static_cast<char>(c);
        return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        if (out_.size() + static_cast<size_t>(n) > limit_) {
            full_ = true;
            return 0;
        }
        out_.append(s, static_cast<size_t>(n));
        return n;
    }

  private:
    std::string& out_;
    size_t limit_;
    bool full_ = false;
};

} // namespace

extern "C" {

// Converts /in to /out in a load of its own. Returns 0 when converted, 1
// when not converted (the reason in the lines), 2 when stopped; the lines
// are what the tool prints for the input: message boxes, "NAME: not
// converted: REASON", and the losses in the tool's lines (LossLines).
EMSCRIPTEN_KEEPALIVE int scodl_convert(const char* name, int verbose) {
    g_lines.clear();
    const std::string shown = name;
    const int in = ::open("/in", O_RDONLY);
    // Not truncated: the worker makes /out empty, with room set aside.
    const int out = ::open("/out", O_WRONLY | O_CREAT, 0644);
    if (in < 0 || out < 0) {
        g_lines = shown + ": not converted: the page's file system failed\n";
        if (in >= 0) ::close(in);
        if (out >= 0) ::close(out);
        return 1;
    }
    scodl::Library lib;
    LineSink sink(g_lines, shown);
    Progress progress;
    lib.SetMessageSink(&sink);
    (void)lib.Initialize(&Progress::Report, &progress); // always 1
    const uint16_t result = lib.Process(in, out);
    lib.SetMessageSink(nullptr);
    if (!lib.DescriptorsClosed()) {
        ::close(in);
        ::close(out);
    }
    const auto tell = [&](bool partial) {
        for (const std::string& line :
             scodl::LossLines(shown, lib.LastLosses(), verbose != 0, partial))
            g_lines += line + "\n";
    };
    const scodl::Outcome outcome = lib.LastOutcome();
    if (result != 1 || outcome == scodl::Outcome::Stopped) {
        g_lines += shown + ": not converted: " + lib.LastReason() + "\n";
        tell(true);
        return outcome == scodl::Outcome::Stopped ? 2 : 1;
    }
    tell(false);
    return 0;
}

EMSCRIPTEN_KEEPALIVE const char* scodl_lines() {
    return g_lines.c_str();
}

// 0 a metafile, 1 a SCODL file, 2 neither (the line that says so in
// scodl_text).
EMSCRIPTEN_KEEPALIVE int scodl_kind(const char* name, const uint8_t* data, size_t size) {
    const Bytes bytes(data, size);
    switch (scodl::tool::KindOf(name, bytes)) {
    case scodl::tool::FileKind::Metafile:
        return 0;
    case scodl::tool::FileKind::Scodl:
        return 1;
    case scodl::tool::FileKind::Neither:
        g_text = scodl::tool::NeitherLine(name, bytes);
        return 2;
    }
    return 2;
}

// The listing of the records, at most `limit` bytes of it; returns whether
// it was cut there. The text is in scodl_text.
EMSCRIPTEN_KEEPALIVE int scodl_dump(const uint8_t* data, size_t size, size_t limit) {
    g_text.clear();
    Capped buffer(g_text, limit);
    std::ostream out(&buffer);
    (void)scodl::inspect::DumpRecords(Bytes(data, size), {}, out);
    return buffer.Full() ? 1 : 0;
}

// "NAME: offset N: reason" for the first fault, empty for a well-formed
// file; then a line of the summary. Both in scodl_text.
EMSCRIPTEN_KEEPALIVE void scodl_check(const char* name, const uint8_t* data, size_t size) {
    const Bytes bytes(data, size);
    const scodl::inspect::Problem p = scodl::inspect::CheckRecords(bytes);
    g_text = p.fault == scodl::inspect::Fault::None ? "" : scodl::inspect::FaultLine(name, p);
    g_text += "\n" + scodl::inspect::SummaryLine(name, bytes);
}

EMSCRIPTEN_KEEPALIVE const char* scodl_text() {
    return g_text.c_str();
}

// The drawing list of a picture `size` pixels square; its parts by the
// functions below. Returns the number of numbers in the list.
EMSCRIPTEN_KEEPALIVE size_t scodl_picture(const uint8_t* data, size_t size, int side) {
    scodl::inspect::DrawListOptions options;
    options.size = side;
    g_list = scodl::inspect::MakeDrawList(Bytes(data, size), options);
    g_text = scodl::inspect::Describe(g_list.simplified);
    return g_list.ops.size();
}

EMSCRIPTEN_KEEPALIVE const double* scodl_picture_ops() {
    return g_list.ops.data();
}
EMSCRIPTEN_KEEPALIVE const uint8_t* scodl_picture_bytes() {
    return g_list.bytes.data();
}
EMSCRIPTEN_KEEPALIVE size_t scodl_picture_byte_count() {
    return g_list.bytes.size();
}
EMSCRIPTEN_KEEPALIVE double scodl_picture_work() {
    return static_cast<double>(g_list.work);
}
// Gives back the list's memory once the page has copied it.
EMSCRIPTEN_KEEPALIVE void scodl_picture_free() {
    g_list = {};
}

EMSCRIPTEN_KEEPALIVE void* scodl_alloc(size_t size) {
    return std::malloc(size == 0 ? 1 : size);
}
EMSCRIPTEN_KEEPALIVE void scodl_free(void* p) {
    std::free(p);
}

} // extern "C"
