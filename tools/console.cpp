#include "console.h"

#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace scodl::tool {

namespace {

constexpr int kBarWidth = 30;
constexpr int kBarTail = kBarWidth + 8; // " [" bar "] 100%"

// A bar wider than the terminal wraps, and every redraw starts a new line:
// a long name keeps its end.
std::string FitName(const std::string& name) {
    winsize ws{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0) return name;
    const int room = static_cast<int>(ws.ws_col) - 1 - kBarTail;
    if (static_cast<int>(name.size()) <= room) return name;
    if (room <= 3) return "";
    return "..." + name.substr(name.size() - static_cast<size_t>(room - 3));
}

} // namespace

void Console::ClearLocked() {
    if (!drawn_) return;
    std::fputs("\r\033[K", stderr);
    drawn_ = false;
    lastPercent_ = -1;
}

void Console::Line(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    ClearLocked();
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

void Console::Progress(const std::string& name, uint16_t percent) {
    if (!progressBar_) return;
    std::lock_guard<std::mutex> lock(mutex_);
    const int p = percent > 100 ? 100 : percent;
    if (p == lastPercent_) return;
    lastPercent_ = p;
    char bar[kBarWidth + 1];
    const int filled = p * kBarWidth / 100;
    for (int i = 0; i < kBarWidth; ++i)
        bar[i] = i < filled ? '#' : '.';
    bar[kBarWidth] = '\0';
    std::fprintf(stderr, "\r%s [%s] %3d%%", FitName(name).c_str(), bar, p);
    std::fflush(stderr);
    drawn_ = true;
}

void Console::EndProgress() {
    std::lock_guard<std::mutex> lock(mutex_);
    ClearLocked();
    std::fflush(stderr);
}

} // namespace scodl::tool
