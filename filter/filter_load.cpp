// One load of the filter: FILTERINFORMATION, FILTERINITIALIZE and FILTERPROCESS on its state.
#include "filter_load.h"

#include <cstring>

#include "string_table.h"

namespace scodl {

namespace {

constexpr int kInfoBuffer = 128;

uint16_t CopyString(FilterLoad& f, uint16_t id, void* buffer) {
    char text[kInfoBuffer] = "";
    LoadString(f.platform.strings, id, text, kInfoBuffer);
    std::memcpy(buffer, text, std::strlen(text) + 1);
    return 1;
}

uint16_t Store16(void* buffer, uint16_t v) {
    auto* b = static_cast<uint8_t*>(buffer);
    b[0] = Low8(v);
    b[1] = High8(v);
    return 1;
}

uint16_t Store32(void* buffer, uint32_t v) {
    auto* b = static_cast<uint8_t*>(buffer);
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<uint8_t>(v >> (8 * i));
    return 1;
}

// The progress reports of a host that stored the plain C callback.
uint16_t CallCallback(void* ctx, uint16_t request, void* data) {
    return static_cast<const HostLink*>(ctx)->callback(request, data);
}

} // namespace

FilterLoad::FilterLoad() : writer(platform) {
    platform.strings = FilterStrings();
}

Status FilterInformation(FilterLoad& f, uint16_t code, void* buffer) {
    // A host that passes no buffer gets no answer rather than a crash.
    if (buffer == nullptr) return 0;
    switch (code) {
    case 0:
        return CopyString(f, IDS_FILTER_NAME, buffer);
    case 1:
        return Store16(buffer, 0x8002);
    case 2:
        return CopyString(f, IDS_VERSION, buffer);
    case 3:
        return Store16(buffer, 100);
    case 4:
        return CopyString(f, IDS_COPYRIGHT, buffer);
    case 5:
        return CopyString(f, IDS_MAKER, buffer);
    case 17:
        return Store32(buffer, 10);
    case 18:
    case 19:
        return Store32(buffer, 0);
    default:
        return 0;
    }
}

Status FilterInitialize(FilterLoad& f, const HostLink& host) {
    f.host = host;
    if (!f.host.Stored()) return 1;
    uint8_t byteAnswer = 0;
    f.host.Call(SCODL_REQUEST_ASK_BYTE, &byteAnswer);
    uint16_t wordAnswer = 1;
    f.host.Call(SCODL_REQUEST_ASK_WORD, &wordAnswer);
    return 1;
}

Status FilterProcess(FilterLoad& f, int input_fd, int output_fd) {
    f.finished = false;
    if (!OpenOutput(f.writer, output_fd)) return 0;
    ProgressLink progress;
    // A host with a context is called straight: the reports come after
    // every item.
    if (f.host.proc != nullptr)
        progress = ProgressLink{f.host.proc, f.host.ctx};
    else if (f.host.callback != nullptr)
        progress = ProgressLink{CallCallback, &f.host};
    if (!RunConversion(f.reader, f.writer, progress, input_fd)) {
        // Both descriptors stay with the host; what was put so far reaches the file.
        AbandonInput(f.reader, f.platform.memory);
        AbandonOutput(f.writer);
        return 0;
    }
    f.finished = true;
    return FinishImage(f.writer);
}

} // namespace scodl
