// The message sink that writes each box as one line on stderr.
#include "ui.h"

#include <cstdio>

namespace scodl {

void StderrMessageSink::MessageBox(WindowHandle, const char* text, const char* caption, uint16_t) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
}

} // namespace scodl
