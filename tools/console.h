// The tool's stderr: whole message lines from any thread, and on a terminal
// the progress of a single conversion (a bar with the rate and the time
// left) or of a batch (files done and the share of all bytes read).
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

class Console {
  public:
    explicit Console(bool progress) : progress_(progress) {}

    // Whether progress is drawn at all (a terminal, and not -q).
    bool ShowsProgress() const { return progress_; }
    // One line on stderr; the progress line is cleared first.
    void Line(const std::string& text);
    // One line on standard output, whole, from any thread.
    void Out(const std::string& text);
    // Redraws the bar of one conversion of `bytes` bytes for `name` when its
    // figure changes.
    void Progress(const std::string& name, uint16_t percent, uint64_t bytes);
    // Redraws the batch line "[12/200] 37%" when its figures change.
    void Batch(const BatchMeter& meter);
    // Clears the progress line.
    void EndProgress();

  private:
    void ClearLocked();
    void DrawLocked(const std::string& line);

    std::mutex mutex_;
    bool progress_;
    bool drawn_ = false;
    std::string last_;
    std::chrono::steady_clock::time_point start_{};
    bool started_ = false;
    size_t shownDone_ = 0; // of a batch: the figures last drawn
    uint64_t shownPercent_ = 0;
};

} // namespace scodl::tool
