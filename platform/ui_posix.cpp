// The user interface on POSIX: boxes as lines on stderr, and the string
// table compiled into the library.
#include "ui.h"

namespace scodl {

MessageSink& DefaultMessageSink() {
    static StderrMessageSink sink; // stateless
    return sink;
}

int LoadString(const StringTable& table, uint16_t id, char* buf, int size) {
    if (buf == nullptr || size < 1) return 0;
    for (uint16_t i = 0; i < table.count; ++i) {
        if (table.entries[i].id != id) continue;
        const char* s = table.entries[i].text;
        int n = 0;
        while (n < size - 1 && s[n] != '\0') {
            buf[n] = s[n];
            ++n;
        }
        buf[n] = '\0';
        return n;
    }
    return 0;
}

} // namespace scodl
