#include "filter_load.h"

namespace scodl {

Library::Library() : load_(std::make_unique<FilterLoad>()) {}
Library::~Library() = default;

uint16_t Library::Information(uint16_t code, void* buffer) {
    return FilterInformation(*load_, code, buffer);
}

uint16_t Library::Initialize(HostCallback callback) {
    HostLink host;
    host.callback = callback;
    return FilterInitialize(*load_, host);
}

uint16_t Library::Initialize(HostProc proc, void* ctx) {
    HostLink host;
    host.proc = proc;
    host.ctx = ctx;
    return FilterInitialize(*load_, host);
}

uint16_t Library::Process(int input_fd, int output_fd) {
    return FilterProcess(*load_, input_fd, output_fd);
}

bool Library::DescriptorsClosed() const {
    return load_->finished;
}

uint16_t Library::Shutdown() {
    return 1;
}

void Library::SetMessageSink(MessageSink* sink) {
    load_->platform.sink = sink;
}

} // namespace scodl
