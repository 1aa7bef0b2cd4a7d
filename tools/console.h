// The tool's stderr: whole message lines from any thread, and the progress
// bar of a single conversion on a terminal.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

namespace scodl::tool {

class Console {
  public:
    explicit Console(bool progressBar) : progressBar_(progressBar) {}

    // One line on stderr; the progress bar is cleared first.
    void Line(const std::string& text);
    // Redraws the bar for `name` when the figure changes.
    void Progress(const std::string& name, uint16_t percent);
    // Clears the bar.
    void EndProgress();

  private:
    void ClearLocked();

    std::mutex mutex_;
    bool progressBar_;
    bool drawn_ = false;
    int lastPercent_ = -1;
};

} // namespace scodl::tool
