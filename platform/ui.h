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

// One line "CAPTION: TEXT" on stderr per box: the default sink on POSIX.
class StderrMessageSink final : public MessageSink {
  public:
    void MessageBox(WindowHandle owner, const char* text, const char* caption,
                    uint16_t style) override;
};

// The sink used when the host installed none: the StderrMessageSink on
// POSIX; on Windows the system's MessageBeep, GetActiveWindow and
// MessageBoxA.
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
// (and leaves buf as it was; LoadStringA empties it), a size below 1 too.
// On Windows the text is LoadStringA's from the module's string-table
// resource, which is made from the same texts as the table.
int LoadString(const StringTable& table, uint16_t id, char* buf, int size);

#if defined(_WIN32)
// The library's module instance, recorded when the library is loaded; its
// string-table resource is the one LoadString reads.
void RecordModuleInstance(void* instance);
#endif

} // namespace scodl
