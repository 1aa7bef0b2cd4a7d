// Where the filter's message boxes go. A host installs its own sink; without
// one, each box is one line "CAPTION: TEXT" on stderr (on Windows, the
// system's own message box).
#pragma once

#include <cstdint>

namespace scodl {

using WindowHandle = uint16_t; // 0 = no window

class MessageSink {
  public:
    virtual ~MessageSink() = default;
    // The beep that comes before every box.
    virtual void MessageBeep(uint16_t type) { (void)type; }
    // The owner of the next box; 0 when no window is active.
    virtual WindowHandle GetActiveWindow() { return 0; }
    // One box: returns when the user has closed it. style is always 0x1030
    // (OK button, exclamation icon, system-modal).
    virtual void MessageBox(WindowHandle owner, const char* text, const char* caption,
                            uint16_t style) = 0;
};

} // namespace scodl
