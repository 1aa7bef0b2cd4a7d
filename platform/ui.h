// The user-interface calls of the filter: message boxes, the beep and the
// active window, all routed to a message sink that the host installs, and
// LoadString over a string table.
#pragma once

#include <cstdint>

#include "../include/scodl/message_sink.hpp"

namespace scodl {

constexpr uint16_t MB_OK = 0x0000;
constexpr uint16_t MB_ICONEXCLAMATION = 0x0030;
constexpr uint16_t MB_SYSTEMMODAL = 0x1000;

// The default sink: one line "CAPTION: TEXT" on stderr per box.
class StderrMessageSink final : public MessageSink {
  public:
    void MessageBox(WindowHandle owner, const char* text, const char* caption,
                    uint16_t style) override;
};

// The sink used when the host installed none. It keeps no state.
MessageSink& DefaultMessageSink();

struct StringResource {
    uint16_t id;
    const char* text;
};

struct StringTable {
    const StringResource* entries;
    uint16_t count;
};

// Copies string id into buf, at most size - 1 characters and a terminating
// 0; returns the number of characters copied. A missing id copies nothing
// (and leaves buf as it was), a size below 1 too.
int LoadString(const StringTable& table, uint16_t id, char* buf, int size);

} // namespace scodl
