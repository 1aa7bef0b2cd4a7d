// The filter's three message boxes, their texts from the string table.
#include "messages.h"

#include <cstdio>

#include "string_table.h"

namespace scodl {

namespace {

constexpr int kTextBuffer = 128;
// Larger than the other buffers because the format, the verb and the file name are joined in it;
// snprintf cuts what does not fit.
constexpr int kFileErrorText = 256;
constexpr int kConditionBuffer = 40;

void ShowBox(Platform& p, const char* text, const char* caption) {
    MessageSink& sink = p.Sink();
    sink.MessageBox(sink.GetActiveWindow(), text, caption, MessageBoxStyle);
}

// The texts and formats all come from the library's own string table.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
// The size is not passed: out must hold kFileErrorText bytes, and the format must take two
// strings, verb first.
void FormatFileError(char* out, const char* format, const char* verb, const char* name) {
    std::snprintf(out, kFileErrorText, format, verb, name);
}
// Here out must hold kConditionBuffer bytes, and the format must take a number, a string and a
// number in this order.
void FormatCondition(char* out, const char* format, int condition, const char* name, int place) {
    std::snprintf(out, kConditionBuffer, format, condition, name, place);
}
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

} // namespace

void ShowFilterError(Platform& p, uint16_t id) {
    char text[kTextBuffer];
    char caption[kTextBuffer] = "";
    text[0] = '\0';
    p.Sink().MessageBeep(0);
    LoadString(p.strings, id, text, kTextBuffer);
    LoadString(p.strings, IDS_ERROR_CAPTION, caption, kTextBuffer);
    ShowBox(p, text, caption);
}

// Only FileErrorWriting has a verb. For another kind it stays empty, and the format prints nothing
// in its place.
void ShowFileError(Platform& p, uint16_t kind, const char* name) {
    char caption[kTextBuffer] = "";
    char format[kTextBuffer] = "";
    char verb[kTextBuffer] = "";
    char text[kFileErrorText] = "";
    LoadString(p.strings, IDS_ERROR_CAPTION, caption, kTextBuffer);
    LoadString(p.strings, IDS_FILE_ERROR_FORMAT, format, kTextBuffer);
    if (kind == FileErrorWriting) LoadString(p.strings, IDS_WRITING, verb, kTextBuffer);
    FormatFileError(text, format, verb, name);
    p.Sink().MessageBeep(0);
    ShowBox(p, text, caption);
}

// The condition, name and place go into the caption, while the text is the fixed out-of-memory
// message. The name must not be null, since it is read at once.
void ShowOutOfMemory(Platform& p, uint16_t condition, const char* name, uint16_t place) {
    // A file name is shown without its extension.
    char stem[kConditionBuffer];
    int n = 0;
    // Stops at the first dot, not the last, so "plan.v2.txt" becomes "plan", and a name starting
    // with a dot becomes empty. At most 39 characters are taken, leaving room for the terminator.
    while (n < kConditionBuffer - 1 && name[n] != '\0' && name[n] != '.') {
        stem[n] = name[n];
        ++n;
    }
    stem[n] = '\0';
    char format[kConditionBuffer] = "";
    char caption[kConditionBuffer] = "";
    char text[kTextBuffer] = "";
    LoadString(p.strings, IDS_CONDITION_FORMAT, format, kConditionBuffer);
    FormatCondition(caption, format, condition, stem, place);
    LoadString(p.strings, IDS_OUT_OF_MEMORY, text, kTextBuffer);
    p.Sink().MessageBeep(0);
    ShowBox(p, text, caption);
}

} // namespace scodl
