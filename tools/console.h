// The tool's stderr: whole message lines from any thread, and on a terminal
// the progress of a single conversion (a bar with the rate and the time
// left) or of a batch (files done and the share of all bytes read). The
// tool's lines on standard output go through it too.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

namespace scodl::tool {

// The figures of a batch that its workers update.
struct BatchMeter {
    size_t files = 0;
    uint64_t bytes = 0; // of all inputs whose length is known
    std::atomic<size_t> done{0};
    std::atomic<uint64_t> read{0};
};

// How progress is shown on stderr: not at all (-q, or stderr is no
// terminal), redrawn in place, or on a terminal that cannot move its cursor
// (TERM dumb or unset) as a plain line at each quarter, once a run has
// taken a second.
enum class ProgressStyle { None, Redrawn, Lines };

// The style for this stderr and TERM; None when `quiet`.
ProgressStyle ProgressFor(bool quiet);

class Console {
  public:
    explicit Console(ProgressStyle style) : style_(style) {}

    // Whether progress is shown at all.
    bool ShowsProgress() const { return style_ != ProgressStyle::None; }
    // One line on stderr; the progress line is cleared first.
    void Line(const std::string& text);
    // One line on standard output, whole, from any thread. The first write
    // that fails is told once and fails the run (OutFailed); nothing more is
    // written then. A reader that went away is told nothing: the tool stops.
    void Out(const std::string& text);
    bool OutFailed() const { return outFailed_; }
    // Shows the progress of one conversion of `bytes` bytes for `name` when
    // its figure changes.
    void Progress(const std::string& name, uint16_t percent, uint64_t bytes);
    // Shows the batch's figures "[12/200] 37%" when they change.
    void Batch(const BatchMeter& meter);
    // Clears the progress line; the next conversion starts afresh.
    void EndProgress();

  private:
    void ClearLocked();
    void ShowLocked(const std::string& line, uint64_t percent);
    void StartLocked(std::chrono::steady_clock::time_point now);

    std::mutex mutex_;
    ProgressStyle style_;
    std::atomic<bool> outFailed_{false};
    bool drawn_ = false;
    std::string last_;
    std::chrono::steady_clock::time_point start_{};
    bool started_ = false;
    uint64_t quarter_ = 0; // of plain lines: the last quarter told
    size_t shownDone_ = 0; // of a batch: the figures last shown
    uint64_t shownPercent_ = 0;
};

} // namespace scodl::tool
