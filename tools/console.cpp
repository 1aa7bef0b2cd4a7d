#include "console.h"

#include <cstdio>

namespace scodl::tool {

namespace {
constexpr int kBarWidth = 30;
}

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
    std::fprintf(stderr, "\r%s [%s] %3d%%", name.c_str(), bar, p);
    std::fflush(stderr);
    drawn_ = true;
}

void Console::EndProgress() {
    std::lock_guard<std::mutex> lock(mutex_);
    ClearLocked();
    std::fflush(stderr);
}

} // namespace scodl::tool
