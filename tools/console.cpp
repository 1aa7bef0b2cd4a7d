// The tool's stderr: message lines and the progress on a terminal.
#include "console.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/ioctl.h>
#include <unistd.h>

#include "file_io.h"
#include "standard_output.h"

namespace scodl::tool {

namespace {

// Sizes both the bar's buffer and the scaling of a percentage to filled cells.
constexpr int kBarWidth = 30;

// Returns 0 when the width is unknown; Progress then computes a negative room, and FitName leaves
// the name whole.
int TerminalColumns() {
    winsize ws{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0) return 0;
    return ws.ws_col;
}

// A line wider than the terminal wraps, and every redraw then starts a new
// line: a long name keeps its end.
std::string FitName(const std::string& name, int room) {
    if (room <= 0 || static_cast<int>(name.size()) <= room) return name;
    if (room <= 3) return "";
    // With room 10, a 14-byte name becomes "..." and its last 7 bytes. Lengths are counted in
    // bytes.
    return "..." + name.substr(name.size() - static_cast<size_t>(room - 3));
}

// Units are decimal: 2500000 gives "2.5 MB/s", 640000 gives "640 kB/s".
std::string Rate(double bytesPerSecond) {
    char buf[32];
    if (bytesPerSecond >= 1e6)
        std::snprintf(buf, sizeof buf, "%.1f MB/s", bytesPerSecond / 1e6);
    else
        std::snprintf(buf, sizeof buf, "%.0f kB/s", bytesPerSecond / 1e3);
    return buf;
}

// Rounds to the nearest second before splitting: 3725.4 gives "1:02:05", 75 gives "1:15".
std::string Duration(double seconds) {
    const long s = static_cast<long>(seconds + 0.5);
    char buf[32];
    if (s >= 3600)
        std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
    return buf;
}

} // namespace

ProgressStyle ProgressFor(bool quiet) {
    if (quiet || !::isatty(STDERR_FILENO)) return ProgressStyle::None;
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0)
        return ProgressStyle::Lines;
    return ProgressStyle::Redrawn;
}

// The caller holds mutex_. Only the redrawn style sets drawn_, so plain-line output never receives
// these escape codes.
void Console::ClearLocked() {
    if (!drawn_) return;
    std::fputs("\r\033[K", stderr);
    drawn_ = false;
    // Forgetting the text lets ShowLocked draw the same line again after a message has displaced
    // it.
    last_.clear();
}

// The first report of a run fixes its start time; later ones leave it alone until EndProgress
// resets started_.
void Console::StartLocked(std::chrono::steady_clock::time_point now) {
    if (started_) return;
    start_ = now;
    started_ = true;
    quarter_ = 0;
}

void Console::ShowLocked(const std::string& line, uint64_t percent) {
    if (style_ == ProgressStyle::Lines) {
        // A line at each quarter passed, once the run has taken a second:
        // a short one shows nothing.
        const uint64_t quarter = std::min<uint64_t>(percent, 99) / 25;
        const auto now = std::chrono::steady_clock::now();
        // A quarter reached in the first second isn't recorded, so a later report still tells it.
        // A jump from 10% to 60% prints one line, and the cap at 99 means 100% adds none after the
        // 75% quarter.
        if (quarter <= quarter_ || now - start_ < std::chrono::seconds(1)) return;
        quarter_ = quarter;
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
        return;
    }
    if (line == last_) return;
    last_ = line;
    // The new text overwrites the old, and the erase after it removes what a longer line left
    // behind.
    std::fprintf(stderr, "\r%s\033[K", line.c_str());
    std::fflush(stderr);
    drawn_ = true;
}

void Console::Out(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (outFailed_) return;
    // The newline joins the text first, so one WriteAll call under the lock carries the whole
    // line.
    std::string line = text + '\n';
    if (WriteAll(STDOUT_FILENO, line.data(), line.size())) return;
    outFailed_ = true;
    // Saved at once, because the terminal output in ClearLocked may change errno.
    const int error = errno;
    ClearLocked();
    (void)CannotWriteStandardOutput(error);
}

void Console::Line(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    ClearLocked();
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

void Console::Progress(const std::string& name, uint16_t percent, uint64_t bytes) {
    if (style_ == ProgressStyle::None) return;
    std::lock_guard<std::mutex> lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    StartLocked(now);
    // The clamp keeps the filled cells within the bar and the figure within its buffer.
    const int p = percent > 100 ? 100 : percent;
    if (style_ == ProgressStyle::Lines) {
        ShowLocked(name + ": " + std::to_string(p) + "%", static_cast<uint64_t>(p));
        return;
    }
    char bar[kBarWidth + 1];
    // Integer division rounds down: 50% fills 15 cells and 99% fills 29, so only 100% fills the
    // bar.
    const int filled = p * kBarWidth / 100;
    for (int i = 0; i < kBarWidth; ++i)
        bar[i] = i < filled ? '#' : '.';
    bar[kBarWidth] = '\0';
    char figure[8];
    std::snprintf(figure, sizeof figure, "%3d%%", p);
    std::string tail = std::string(" [") + bar + "] " + figure;
    // The rate and the time left, once there is enough of the file behind.
    const double seconds = std::chrono::duration<double>(now - start_).count();
    // A positive share of a non-empty input keeps the rate above zero, which the division for the
    // time left needs.
    if (seconds >= 1.0 && p > 0 && bytes > 0) {
        // For 200 MB at 25% after 5 seconds, 50 MB are done, the rate is 10 MB/s and "0:15" is
        // left.
        const double done = static_cast<double>(bytes) * p / 100;
        const double rate = done / seconds;
        tail += "  " + Rate(rate) + ", " + Duration((static_cast<double>(bytes) - done) / rate) +
                " left";
    }
    const int columns = TerminalColumns();
    // One column stays free so the line doesn't wrap. On 80 columns, a 38-character tail without
    // rate leaves 41 for the name.
    ShowLocked(FitName(name, columns - 1 - static_cast<int>(tail.size())) + tail,
               static_cast<uint64_t>(p));
}

void Console::Batch(const BatchMeter& meter) {
    if (style_ == ProgressStyle::None) return;
    std::lock_guard<std::mutex> lock(mutex_);
    StartLocked(std::chrono::steady_clock::now());
    // Workers update the figures in any order: the line shows the most of
    // each that was seen, so that it only moves forward.
    const uint64_t read = meter.read.load();
    // Reading at least the known total gives 100, and an unknown total of 0 gives 0 instead of a
    // division by zero.
    const uint64_t percent =
        meter.bytes > 0 ? (read >= meter.bytes ? 100 : read * 100 / meter.bytes) : 0;
    shownDone_ = std::max(shownDone_, meter.done.load());
    shownPercent_ = std::max(shownPercent_, percent);
    char line[64];
    std::snprintf(line, sizeof line, "[%zu/%zu] %llu%%", shownDone_, meter.files,
                  static_cast<unsigned long long>(shownPercent_));
    ShowLocked(line, shownPercent_);
}

// Resetting started_ makes the next report take a new start time and count its quarters from zero.
void Console::EndProgress() {
    std::lock_guard<std::mutex> lock(mutex_);
    ClearLocked();
    started_ = false;
    std::fflush(stderr);
}

} // namespace scodl::tool
